#!/usr/bin/env bash
# Builds the browser version and plays it in Debian's Chromium (tests/web). Installs what is
# missing: Chromium from Debian, playwright-core from the lock file (it downloads no browser).
# Extra environment: as for scripts/web.sh (SKERRIT_ICON_TOOL, SKERRIT_WEB_CMAKE, JOBS).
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
# The rate prompt shows only where the page has a store page: the test's leads nowhere (the test
# catches the page's window.open), and the test reads it from here.
export SKERRIT_STORE_URL=${SKERRIT_STORE_URL:-https://rate.invalid/skerrit}
bash scripts/web.sh --build-only
# The page's replays are played back by the native game: the one next to the icon tool, or one
# built here.
if [ -n "${SKERRIT_ICON_TOOL:-}" ] && [ -x "$(dirname "$SKERRIT_ICON_TOOL")/skerrit" ]; then
  SKERRIT_NATIVE=${SKERRIT_NATIVE:-$(realpath "$(dirname "$SKERRIT_ICON_TOOL")/skerrit")}
else
  cmake -S . -B build-web/native -DCMAKE_BUILD_TYPE=Release -DSKERRIT_TESTS=OFF -DSKERRIT_BENCH=OFF \
    -DSKERRIT_DESKTOP=OFF >/dev/null
  cmake --build build-web/native --target skerrit -j"${JOBS:-$(nproc)}"
  SKERRIT_NATIVE=${SKERRIT_NATIVE:-$PWD/build-web/native/skerrit}
fi
export SKERRIT_NATIVE
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
cd tests/web && node --test
