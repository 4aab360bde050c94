#!/usr/bin/env bash
# Audits the built page with Lighthouse (from npm, into build-web/lighthouse) driving Debian's
# Chromium as a phone, and prints the scores. By hand, not in CI: bash scripts/lighthouse.sh
# Build first (bash scripts/web.sh --build-only); the report goes to build-web/lighthouse.json.
set -euo pipefail
cd "$(dirname "$0")/.."
SITE=build-web/site
[ -f "$SITE/index.html" ] || { echo "error: $SITE is not built: bash scripts/web.sh --build-only" >&2; exit 1; }
TOOL=build-web/lighthouse
if [ ! -x "$TOOL/node_modules/.bin/lighthouse" ]; then
  mkdir -p "$TOOL"
  npm install --prefix "$TOOL" --no-audit --no-fund --loglevel=error lighthouse@12
fi
python3 web/serve.py "$SITE" --port 0 >build-web/lighthouse-server.txt &
SERVER=$!
trap 'kill $SERVER' EXIT
for _ in $(seq 50); do grep -q http build-web/lighthouse-server.txt && break; sleep 0.1; done
URL=$(grep -o 'http://[0-9.:]*/' build-web/lighthouse-server.txt)
FLAGS="--headless=new --disable-gpu"
[ "$(id -u)" -ne 0 ] || FLAGS="$FLAGS --no-sandbox"
CHROME_PATH=${CHROMIUM:-$(command -v chromium)} "$TOOL/node_modules/.bin/lighthouse" "$URL" --quiet \
  --form-factor=mobile --chrome-flags="$FLAGS" --output=json --output-path=build-web/lighthouse.json
node -e '
const r = require(process.argv[1]);
for (const c of Object.values(r.categories)) console.log(c.title.padEnd(16), c.score);
const a = r.audits;
for (const k of ["cumulative-layout-shift", "max-potential-fid", "total-blocking-time", "first-contentful-paint", "interactive"])
  if (a[k]) console.log(a[k].title.padEnd(30), a[k].displayValue || a[k].score);
const failed = Object.values(a).filter((x) => x.score !== null && x.score < 0.9 && x.scoreDisplayMode === "binary");
for (const f of failed) console.log("failed:", f.id, "-", f.title);
' "$PWD/build-web/lighthouse.json"
