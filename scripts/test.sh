#!/usr/bin/env bash
# Set up, build and run the whole test suite. Extra arguments go to CMake
# (for example -DSKERRIT_WERROR=ON). BUILD_DIR picks the build folder, JOBS=N the build and
# test jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
# The window's replay round trip runs under a display of its own.
bash scripts/setup.sh xvfb xauth xdotool python3
BUILD_DIR=${BUILD_DIR:-build-test}
JOBS=${JOBS:-$(nproc)}
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$BUILD_DIR" -j"$JOBS"
ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$JOBS"
