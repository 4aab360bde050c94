#!/usr/bin/env bash
# Installs the package on a clean Debian 12 made with debootstrap, as a player's apt would:
# apt-get install ./skerrit_*.deb, then `skerrit --version`, a short headless run and
# `man skerrit`, from a player's login shell; then apt-get remove, and checks that nothing of
# the package is left behind. By hand, outside CI: it needs root and Debian's mirror, and
# takes a few minutes.
#   bash scripts/package-check.sh [PACKAGE.deb]     (default: the newest build-pkg/skerrit_*.deb)
# The mirror is the one this machine's apt uses for bookworm (scripts/apt-mirror.sh); MIRROR
# picks another. KEEP=1 keeps the root folder for a look inside.
set -euo pipefail
cd "$(dirname "$0")/.."
deb=${1:-$(ls -t build-pkg/skerrit_*.deb 2>/dev/null | head -1)}
[ -n "$deb" ] && [ -f "$deb" ] || { echo "package-check.sh: no package; run scripts/package.sh first" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || exec sudo -- "$0" "$@"
if [ -z "${MIRROR:-}" ]; then
  MIRROR=$(bash scripts/apt-mirror.sh bookworm) || { echo "package-check.sh: set MIRROR to a Debian mirror" >&2; exit 2; }
fi
command -v debootstrap >/dev/null || {
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap
}

work=$(mktemp -d /tmp/skerrit-check.XXXXXX)
root=$work/root
cleanup() {
  umount "$root/dev/pts" "$root/proc" 2>/dev/null || true
  if [ "${KEEP:-0}" = 1 ]; then echo "kept $root"; else rm -rf "$work"; fi
}
trap cleanup EXIT
step() { printf '\n== %s\n' "$*"; }
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"; }
as_player() { chroot "$root" su -l player -c "$1"; }

step "debootstrap a minimal Debian 12 from $MIRROR into $root"
debootstrap --variant=minbase bookworm "$root" "$MIRROR" >"$work/debootstrap.log" 2>&1 ||
  { tail -20 "$work/debootstrap.log"; exit 1; }
mount -t proc proc "$root/proc"
mount -t devpts devpts "$root/dev/pts"
cp /etc/resolv.conf "$root/etc/resolv.conf"
# No services start inside the folder, as in any chroot.
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod +x "$root/usr/sbin/policy-rc.d"
in_root apt-get update -qq
# A manual page reader, as a desktop has one; a player to run the game as.
in_root apt-get install -y -qq --no-install-recommends man-db >/dev/null
in_root useradd -m player

step "apt-get install ./$(basename "$deb")"
cp "$deb" "$root/tmp/"
in_root apt-get install -y -q --no-install-recommends "/tmp/$(basename "$deb")" | grep -E "^(Setting up skerrit|[0-9]+ upgraded)"

in_root dpkg -L skerrit | LC_ALL=C sort >"$work/files"
echo "$(wc -l <"$work/files") paths installed"

step "skerrit from the player's PATH"
as_player 'command -v skerrit && skerrit --version'
as_player 'skerrit --headless --frames 240 --tap 30:left --tap 60:right --tap 90:left'
as_player 'man -P cat skerrit | head -5'
[ ! -e "$root/home/player/.local/share/skerrit" ] || { echo "a headless run wrote saves" >&2; exit 1; }

step "apt-get remove skerrit"
in_root apt-get remove -y -q skerrit | tail -2
left=0
if in_root dpkg-query -W -f='${Status}\n' skerrit 2>/dev/null | grep -qv "not-installed"; then
  echo "dpkg still knows the package: $(in_root dpkg-query -W -f='${Status}' skerrit)"; left=1
fi
while read -r path; do
  [ -e "$root$path" ] || continue
  # A folder may stay when another package owns it or something else lives in it.
  if [ -d "$root$path" ] && { in_root dpkg -S "$path" >/dev/null 2>&1 || [ -n "$(ls -A "$root$path")" ]; }; then
    continue
  fi
  echo "left behind: $path"; left=1
done <"$work/files"
((left == 0)) || exit 1
echo "package-check.sh: installed, ran from PATH, removed, nothing left behind"
