#!/usr/bin/env bash
# Set up, build and start the game. JOBS=N: build jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DSKERRIT_TESTS=OFF -DSKERRIT_BENCH=OFF >/dev/null
cmake --build build --target skerrit -j"${JOBS:-$(nproc)}"
exec ./build/skerrit "$@"
