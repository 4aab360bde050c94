#!/usr/bin/env bash
# The four fuzzers: the store's loader, the colour reader, the command line, and the replay
# reader with its player (each replay that reads is played a few hundred frames).
#   scripts/fuzz.sh [RUNS]   RUNS inputs each from the seed corpora (default 1000000)
#   scripts/fuzz.sh ci       the brief runs CI makes (ctest -L fuzz, about a minute in all)
# Needs clang and libFuzzer from Debian; installs them when missing and run as root. Builds
# in build-fuzz; new inputs and any crash go under build-fuzz, never into the seeds. JOBS=N:
# build and test jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
MODE=${1:-1000000}
BUILD_DIR=${BUILD_DIR:-build-fuzz}
JOBS=${JOBS:-$(nproc)}
have_fuzzer() { command -v clang++ >/dev/null && ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; }
if ! have_fuzzer; then
  if [ "$(id -u)" -ne 0 ]; then echo "error: needs clang and libFuzzer: apt-get install clang libclang-rt-14-dev" >&2; exit 1; fi
  DEBIAN_FRONTEND=noninteractive apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends clang libclang-rt-14-dev
fi
cmake -S . -B "$BUILD_DIR" -DCMAKE_CXX_COMPILER=clang++ -DSKERRIT_FUZZ=ON -DSKERRIT_TESTS=OFF \
  -DSKERRIT_BENCH=OFF -DSKERRIT_DESKTOP=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD_DIR" -j"$JOBS" --target skerrit_fuzzers >/dev/null
if [ "$MODE" = ci ]; then
  # Each stops after its fixed number of seeded runs (well inside its time cap), so side by side
  # they try the same inputs.
  exec ctest --test-dir "$BUILD_DIR" -L fuzz --output-on-failure -j"$JOBS"
fi
status=0
for target in store:300000 colour:256 cli:4096 replay:65536; do
  name=${target%%:*}
  maxlen=${target##*:}
  work="$BUILD_DIR/fuzz-long/$name"
  mkdir -p "$work"
  start=$(date +%s)
  if "$BUILD_DIR/skerrit_fuzz_$name" -runs="$MODE" -max_len="$maxlen" -print_final_stats=1 \
       -artifact_prefix="$work/" "$work" "tests/fuzz/corpus/$name" >"$work/log.txt" 2>&1; then
    result="no crash"
  else
    result="FAILED (see $work/log.txt)"
    status=1
  fi
  units=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/log.txt" | grep -o '[0-9]*$' || echo "?")
  echo "$name: $units inputs in $(( $(date +%s) - start )) s, $result"
done
exit $status
