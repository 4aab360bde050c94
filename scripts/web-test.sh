#!/usr/bin/env bash
# Builds the browser version and plays it in Debian's Chromium (tests/web). Installs what is
# missing: Chromium from Debian, playwright-core from the lock file (it downloads no browser).
# Extra environment: as for scripts/web.sh (SKERRIT_ICON_TOOL, SKERRIT_WEB_CMAKE).
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v chromium >/dev/null || ! command -v npm >/dev/null; then
  echo "Installing: chromium npm"
  if [ "$(id -u)" -eq 0 ]; then SUDO=(); elif command -v sudo >/dev/null; then SUDO=(sudo); else
    echo "error: chromium is missing and neither root nor sudo is available" >&2; exit 1; fi
  "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  missing=(chromium)
  command -v npm >/dev/null || missing+=(npm)
  "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
bash scripts/web.sh --build-only
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
cd tests/web && node --test
