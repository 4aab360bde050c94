#!/usr/bin/env bash
# Installs the Debian packages the build needs, if any are missing. A script that needs more
# names them as arguments.
set -euo pipefail
PKGS=(g++ cmake make pkg-config libsdl2-dev libsdl2-ttf-dev fonts-dejavu-core libpng-dev zlib1g-dev
      nlohmann-json3-dev libcli11-dev libgtest-dev libbenchmark-dev "$@")
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  if [ "$(id -u)" -eq 0 ]; then SUDO=(); elif command -v sudo >/dev/null; then SUDO=(sudo); else
    echo "error: missing packages (${missing[*]}) and neither root nor sudo is available" >&2; exit 1; fi
  "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
