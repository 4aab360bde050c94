#!/usr/bin/env bash
# scripts/apt-mirror.sh over made-up apt folders: the mirror comes from whatever the machine's
# sources say, in either form, and a source that is off or for another suite is passed over.
set -euo pipefail
SCRIPT=$(cd "$(dirname "$0")/../../scripts" && pwd)/apt-mirror.sh
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
fail=0
expect() {  # NAME WANTED [SUITE]: the folder $T/NAME gives WANTED ("" for none)
  local got
  got=$(APT_ETC="$T/$1" bash "$SCRIPT" "${3:-bookworm}" 2>/dev/null) || got=
  if [ "$got" != "$2" ]; then echo "$1: got '$got', wanted '$2'"; fail=1; fi
}
put() { mkdir -p "$(dirname "$T/$1")"; cat >"$T/$1"; }

put deb822/sources.list.d/a.sources <<'X'
# a mirror that is switched off
Types: deb
URIs: http://off.invalid/debian
Suites: bookworm
Enabled: no

Types: deb-src deb
URIs: http://security.invalid/debian-security
Suites: bookworm-security

Types: deb
URIs: cdrom:[Debian]/
  http://mirror.invalid/debian/
Suites: bookworm
  bookworm-updates
Components: main
X
expect deb822 http://mirror.invalid/debian
expect deb822 http://security.invalid/debian-security bookworm-security

put oneline/sources.list <<'X'
# deb http://commented.invalid/debian bookworm main
deb-src http://src.invalid/debian bookworm main
deb [arch=amd64 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://local.invalid/debian/ bookworm main
X
expect oneline http://local.invalid/debian

# The deb822 file wins over the one-line list; a folder without sources gives none.
put both/sources.list.d/m.sources <<'X'
Types: deb
URIs: https://first.invalid/debian
Suites: bookworm
X
put both/sources.list <<'X'
deb http://second.invalid/debian bookworm main
X
expect both https://first.invalid/debian
mkdir -p "$T/none/sources.list.d"
expect none ""
expect oneline "" trixie
exit $fail
