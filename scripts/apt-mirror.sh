#!/usr/bin/env bash
# Prints the Debian mirror this machine's apt uses for SUITE (default bookworm): the first
# enabled "deb" entry of that suite in sources.list.d/*.sources (deb822), then sources.list
# and sources.list.d/*.list (one-line form). Exits 1 when there is none.
#   bash scripts/apt-mirror.sh [SUITE]      (APT_ETC: the folder to read, default /etc/apt)
set -euo pipefail
SUITE=${1:-bookworm}
ETC=${APT_ETC:-/etc/apt}
shopt -s nullglob
# Only what debootstrap can fetch from.
usable() { [[ $1 =~ ^(https?|ftp|file):// ]]; }

for f in "$ETC"/sources.list.d/*.sources; do
  # One stanza a paragraph; a field's value may go on over indented lines; '#' starts a comment.
  uri=$(awk -v suite="$SUITE" '
    function finish() {
      if (types ~ /(^| )deb( |$)/ && enabled != "no" && (" " suites " ") ~ (" " suite " ")) {
        split(uris, u, " "); for (i = 1; i in u; ++i) print u[i]
      }
      types = uris = suites = enabled = ""; field = ""
    }
    /^#/ { next }
    /^[ \t]*$/ { finish(); next }
    /^[ \t]/ { sub(/^[ \t]+/, "")
               if (field == "uris") uris = uris " " $0; else if (field == "suites") suites = suites " " $0; next }
    {
      field = tolower($0); sub(/:.*/, "", field)
      v = $0; sub(/^[^:]*:[ \t]*/, "", v)
      if (field == "types") types = v; else if (field == "uris") uris = v
      else if (field == "suites") suites = v; else if (field == "enabled") enabled = tolower(v)
    }
    END { finish() }' "$f")
  for u in $uri; do
    if usable "$u"; then echo "${u%/}"; exit 0; fi
  done
done

for f in "$ETC"/sources.list "$ETC"/sources.list.d/*.list; do
  [ -f "$f" ] || continue
  while read -r type rest; do
    [ "$type" = deb ] || continue
    # An options block ([arch=amd64 signed-by=...]) may stand before the address.
    if [[ $rest == \[* ]]; then rest=${rest#*]}; fi
    read -r u suite _ <<<"$rest"
    if [ "$suite" = "$SUITE" ] && usable "$u"; then echo "${u%/}"; exit 0; fi
  done <"$f"
done
echo "apt-mirror.sh: no deb entry for $SUITE in $ETC's sources" >&2
exit 1
