#!/usr/bin/env bash
# Builds the Debian package build-pkg/skerrit_<version>_<arch>.deb from a Release build.
#   bash scripts/package.sh [--from BUILD_DIR] [--out DIR] [--check]     (JOBS=N: build jobs)
# --from packages a build already made (CI packages its test build) instead of a fresh one;
# --check validates what it installs (desktop-file-validate, appstreamcli) and the package
# (lintian; any error fails). Installs what is missing first, with sudo when not root.
set -euo pipefail
cd "$(dirname "$0")/.."
FROM=
OUT=build-pkg
CHECK=0
while (($#)); do
  case "$1" in
    --from) FROM=$2; shift ;;
    --out) OUT=$2; shift ;;
    --check) CHECK=1 ;;
    -h|--help) sed -n '2,6p' "$0"; exit 0 ;;
    *) echo "package.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

TOOLS=(dpkg-dev file gzip)
((CHECK)) && TOOLS+=(desktop-file-utils appstream lintian)
bash scripts/setup.sh "${TOOLS[@]}"
mkdir -p "$OUT"
OUT=$(cd "$OUT" && pwd)

if [ -z "$FROM" ]; then
  FROM=$OUT/build
  # Debian's hardening flags, as a Debian build would use them.
  export DEB_BUILD_MAINT_OPTIONS=hardening=+all
  CXXFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
  LDFLAGS=$(dpkg-buildflags --get LDFLAGS)
  cmake -S . -B "$FROM" -DCMAKE_BUILD_TYPE=Release -DSKERRIT_TESTS=OFF -DSKERRIT_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="$CXXFLAGS" -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" >/dev/null
  cmake --build "$FROM" --target skerrit skerrit_desktop_data -j"${JOBS:-$(nproc)}"
fi
FROM=$(cd "$FROM" && pwd)

# cpack installs the build into a folder of its own, strips it, gzips the manual page and
# packs it with root as the owner of every file.
rm -rf "$OUT/cpack"
(cd "$FROM" && cpack -G DEB -B "$OUT/cpack" >/dev/null)
deb=$(find "$OUT/cpack" -maxdepth 1 -name 'skerrit_*.deb' -print -quit)
[ -n "$deb" ] || { echo "package.sh: cpack made no package" >&2; exit 1; }
rm -f "$OUT"/skerrit_*.deb
mv "$deb" "$OUT/"
deb=$OUT/$(basename "$deb")
rm -rf "$OUT/cpack"
# The software centre's screenshot, to be published where the metainfo says.
cp "$FROM/dist/screenshot-1.png" "$OUT/"
echo "Built $deb"

((CHECK)) || exit 0
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
cmake --install "$FROM" --prefix "$stage/usr" >/dev/null
desktop-file-validate "$stage"/usr/share/applications/*.desktop
# The launcher's icon at every size the menus ask for, each a PNG of its own size.
icon=$(sed -n 's/^Icon=//p' "$stage"/usr/share/applications/*.desktop)
for n in 16 24 32 48 64 128 256 512; do
  png=$stage/usr/share/icons/hicolor/${n}x${n}/apps/$icon.png
  file "$png" 2>/dev/null | grep -q "PNG image data, $n x $n," || { echo "package.sh: no ${n}x${n} icon $icon" >&2; exit 1; }
done
appstreamcli validate --no-net "$stage"/usr/share/metainfo/*.metainfo.xml
# Warnings are listed, and explained in the notes; an error fails.
lintian --fail-on error --tag-display-limit 0 "$deb"
echo "package.sh: the installed files and $(basename "$deb") pass"
