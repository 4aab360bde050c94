#!/usr/bin/env bash
# The long soak: the bot plays the game under AddressSanitizer and UBSan, scene after scene in
# one process, and checks pools, subscribers and memory after every scene load.
#   scripts/soak.sh [MINUTES]    minutes of game time (default 60)
# Builds in build-soak (JOBS=N: build jobs, default every core). Prints the scenes played and the memory at the start and the end.
set -euo pipefail
cd "$(dirname "$0")/.."
MINUTES=${1:-60}
BUILD_DIR=${BUILD_DIR:-build-soak}
bash scripts/setup.sh
cmake -S . -B "$BUILD_DIR" -DSKERRIT_SANITIZE=ON -DSKERRIT_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$BUILD_DIR" -j"${JOBS:-$(nproc)}" --target skerrit_soak >/dev/null
"$BUILD_DIR/skerrit_soak" --minutes "$MINUTES" --bot-seed "${BOT_SEED:-1}"
