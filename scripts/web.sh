#!/usr/bin/env bash
# Builds the browser version into build-web/site and serves it on the loopback address.
#   bash scripts/web.sh [--build-only] [--port N]
# Installs what is missing first (the build's Debian packages, Emscripten and brotli).
# JOBS=N: build jobs (default: every core). SKERRIT_STORE_URL: the store page "rate now" opens.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_ONLY=0
PORT=${PORT:-8000}
while (($#)); do
  case "$1" in
    --build-only) BUILD_ONLY=1 ;;
    --port) PORT=$2; shift ;;
    -h|--help) sed -n '2,5p' "$0"; exit 0 ;;
    *) echo "web.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

bash scripts/setup.sh
if ! command -v em++ >/dev/null || ! command -v python3 >/dev/null || ! command -v brotli >/dev/null; then
  echo "Installing: emscripten python3 brotli"
  if [ "$(id -u)" -eq 0 ]; then SUDO=(); elif command -v sudo >/dev/null; then SUDO=(sudo); else
    echo "error: emscripten is missing and neither root nor sudo is available" >&2; exit 1; fi
  "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends emscripten python3 brotli
fi
# Debian's emscripten finds its JavaScript tools (acorn) among Debian's node modules.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
JOBS=${JOBS:-$(nproc)}
OUT=build-web

# Two native tools run at build time: the home-screen icons are drawn by the game's art, and
# the numbers the script shares with the C++ side come from its headers (SKERRIT_ICON_TOOL
# names an icon tool already built, as CI's native build has; the other is beside it).
ICONS=${SKERRIT_ICON_TOOL:-}
if [ -z "$ICONS" ]; then
  cmake -S . -B "$OUT/native" -DCMAKE_BUILD_TYPE=Release -DSKERRIT_TESTS=OFF -DSKERRIT_BENCH=OFF \
    -DSKERRIT_DESKTOP=OFF >/dev/null
  cmake --build "$OUT/native" --target skerrit_icons skerrit_page_numbers -j"$JOBS"
  ICONS=$OUT/native/skerrit_icons
fi
NUMBERS=$(dirname "$ICONS")/skerrit_page_numbers
[ -x "$NUMBERS" ] || { echo "error: $NUMBERS is not built (cmake --build DIR --target skerrit_page_numbers)" >&2; exit 1; }
shared=()
while IFS='=' read -r name value; do shared+=(-e "s/@$name@/$value/g"); done < <("$NUMBERS")

# The same build definition as the native one, under Emscripten. Extra arguments for it (say
# -DSKERRIT_WERROR=ON) come in SKERRIT_WEB_CMAKE.
# A folder configured from the page's old build definition (web/) starts afresh.
[ ! -f "$OUT/wasm/CMakeCache.txt" ] || grep -qxF "CMAKE_HOME_DIRECTORY:INTERNAL=$PWD" "$OUT/wasm/CMakeCache.txt" ||
  rm -rf "$OUT/wasm"
# The store page behind "rate now" is SKERRIT_STORE_URL's (none: no prompt), given every time so
# that the browser test's never stays behind in the cache; SKERRIT_WEB_CMAKE may set it too.
# shellcheck disable=SC2086  # word splitting is the point
emcmake cmake -S . -B "$OUT/wasm" "-DSKERRIT_STORE_URL=${SKERRIT_STORE_URL:-}" ${SKERRIT_WEB_CMAKE:-} >/dev/null
cmake --build "$OUT/wasm" --target skerrit-core -j"$JOBS"

SITE=$OUT/site
rm -rf "$SITE"
mkdir -p "$SITE/icons"
cp web/index.html web/manifest.webmanifest "$OUT/wasm/skerrit-core.js" "$OUT/wasm/skerrit-core.wasm" "$SITE/"
sed "${shared[@]}" web/sound.js >"$SITE/sound.js"
sed "${shared[@]}" web/draw.js >"$SITE/draw.js"
sed "${shared[@]}" web/skerrit.js >"$SITE/skerrit.js.in"
"$ICONS" "$SITE/icons"
# The offline copy is renewed whenever any file of the page changes.
VERSION=$(cd "$SITE" && find . -type f | LC_ALL=C sort | xargs sha256sum | sha256sum | cut -c1-16)
wasm=$(stat -c %s "$SITE/skerrit-core.wasm")
sed -e "s/@VERSION@/$VERSION/" -e "s/@WASM_BYTES@/$wasm/" "$SITE/skerrit.js.in" >"$SITE/skerrit.js"
rm "$SITE/skerrit.js.in"
sed "s/@VERSION@/$VERSION/" web/sw.js >"$SITE/sw.js"
if grep -Hno '@[A-Z_]*@' "$SITE/skerrit.js" "$SITE/sound.js" "$SITE/draw.js" "$SITE/sw.js"; then
  echo "error: the page's scripts name numbers the build does not give (above)" >&2
  exit 1
fi

# Packed copies beside each file, for servers that send them as they are (web/serve.py does).
# The pictures are packed already.
while IFS= read -r -d '' f; do
  gzip -9 -k -n -f "$f"
  brotli -q 11 -k -f "$f"
done < <(find "$SITE" -type f \( -name '*.html' -o -name '*.js' -o -name '*.wasm' -o -name '*.webmanifest' \) -print0)

js=$(($(stat -c %s "$SITE/skerrit-core.js") + $(stat -c %s "$SITE/skerrit.js") + $(stat -c %s "$SITE/sound.js") +
    $(stat -c %s "$SITE/draw.js")))
size() { cat "${@/%/$SUFFIX}" | wc -c; }
files=("$SITE/skerrit-core.wasm" "$SITE/skerrit-core.js" "$SITE/skerrit.js" "$SITE/sound.js" "$SITE/draw.js")
gz=$(SUFFIX=.gz size "${files[@]}")
br=$(SUFFIX=.br size "${files[@]}")
echo "Built $SITE ($VERSION): wasm $wasm bytes, JavaScript $js bytes, $((wasm + js)) in all; gzip $gz, brotli $br"

((BUILD_ONLY)) && exit 0
exec python3 web/serve.py "$SITE" --port "$PORT"
