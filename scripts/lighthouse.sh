#!/usr/bin/env bash
# Audits the built page with Lighthouse (from npm, into build-web/lighthouse) driving Debian's
# Chromium as a phone, and prints the scores. By hand, not in CI:
#   bash scripts/lighthouse.sh [SITE]     (RUNS=N audits it N times, one after the other)
# Build first (bash scripts/web.sh --build-only); the last report goes to build-web/lighthouse.json,
# each run's to build-web/lighthouse-N.json. With more than one run: each run's performance score,
# total blocking time and largest contentful paint (its element), then their medians.
set -euo pipefail
cd "$(dirname "$0")/.."
SITE=${1:-build-web/site}
RUNS=${RUNS:-1}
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
reports=()
for run in $(seq "$RUNS"); do
  out=build-web/lighthouse-$run.json
  # A run that fails to load the page still writes its report (with no score): keep going.
  CHROME_PATH=${CHROMIUM:-$(command -v chromium)} "$TOOL/node_modules/.bin/lighthouse" "$URL" --quiet \
    --form-factor=mobile --chrome-flags="$FLAGS" --output=json --output-path="$out" || true
  [ -f "$out" ] && reports+=("$PWD/$out") && cp "$out" build-web/lighthouse.json
done
node -e '
const reports = process.argv.slice(1).map((f) => require(f));
const last = reports[reports.length - 1];
if (reports.length === 1) {
  for (const c of Object.values(last.categories)) console.log(c.title.padEnd(16), c.score);
  const a = last.audits;
  for (const k of ["cumulative-layout-shift", "max-potential-fid", "total-blocking-time", "first-contentful-paint",
                   "largest-contentful-paint", "interactive"])
    if (a[k]) console.log(a[k].title.padEnd(30), a[k].displayValue || a[k].score);
  const lcp = a["largest-contentful-paint-element"]?.details?.items?.[0]?.items?.[0]?.node;
  if (lcp) console.log("LCP element".padEnd(30), lcp.selector, JSON.stringify(lcp.nodeLabel));
  const failed = Object.values(a).filter((x) => x.score !== null && x.score < 0.9 && x.scoreDisplayMode === "binary");
  for (const f of failed) console.log("failed:", f.id, "-", f.title);
  process.exit(0);
}
const rows = reports.map((r) => {
  const a = r.audits, lcp = a["largest-contentful-paint-element"]?.details?.items?.[0]?.items?.[0]?.node;
  return {score: r.categories.performance.score, tbt: a["total-blocking-time"]?.numericValue,
          lcp: a["largest-contentful-paint"]?.numericValue, element: lcp ? lcp.selector : "none",
          error: r.runtimeError?.code || a["largest-contentful-paint"]?.errorMessage || ""};
});
rows.forEach((r, i) => console.log("run " + (i + 1) + ": performance " + r.score + ", total blocking time " +
  (r.tbt ?? "-") + " ms, LCP " + (r.lcp === undefined ? "-" : Math.round(r.lcp)) + " ms (" + r.element + ")" +
  (r.error ? ", " + r.error : "")));
const median = (xs) => { xs = xs.filter((x) => typeof x === "number").sort((a, b) => a - b); return xs.length ? xs[xs.length >> 1] : null; };
console.log("median of " + rows.length + ": performance " + median(rows.map((r) => r.score)) + ", total blocking time " +
            median(rows.map((r) => r.tbt)) + " ms; scored " + rows.filter((r) => typeof r.score === "number").length +
            " of " + rows.length);
' "${reports[@]}"
echo "load $(cut -d' ' -f1-3 /proc/loadavg)"
