#!/usr/bin/env bash
# The tests whose code runs threads, under ThreadSanitizer: the saves' writer thread, the PNG
# bands, the link opener, and the window's scene-build thread (the round trip under Xvfb). A
# race ends the program that finds it (exit 66), so no test passes over one.
#   bash scripts/tsan.sh [CMAKE ARGS]     (BUILD_DIR: default build-tsan; JOBS=N: build and test jobs)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh xvfb xauth xdotool python3
BUILD_DIR=${BUILD_DIR:-build-tsan}
JOBS=${JOBS:-$(nproc)}
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSKERRIT_TSAN=ON "$@" >/dev/null
cmake --build "$BUILD_DIR" -j"$JOBS" --target skerrit skerrit_thread_tests
export TSAN_OPTIONS="halt_on_error=1 ${TSAN_OPTIONS:-}"
ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$JOBS"
