#!/usr/bin/env bash
# The window under a display, played with clicks at uneven moments and recorded, then replayed
# headless: the replay ends with the points, best, lives and diamonds that the window saved, and
# the runs the window kept in replays/ play back without a difference.
#   bash tests/replay/window_round_trip.sh path/to/skerrit
# It runs on a display of its own (Xvfb), never on the desktop's; exits 77 (skipped) without
# Xvfb or xdotool.
set -euo pipefail
BIN=$(realpath "$1")
HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=own_display.sh
source "$HERE/own_display.sh"
T=$(mktemp -d)
PID=
cleanup() {
  [ -n "$PID" ] && kill "$PID" 2>/dev/null || true
  rm -rf "$T"
}
trap cleanup EXIT

LSAN_OPTIONS="suppressions=$HERE/lsan.supp" SDL_AUDIODRIVER=dummy "$BIN" --store "$T/store" --record "$T/run.skr" --size 360x640 --ads none >"$T/window.log" 2>&1 &
PID=$!
WIN=$(timeout 30 xdotool search --sync --onlyvisible --pid "$PID" | head -1)
[ -n "$WIN" ] || { echo "the window did not open"; cat "$T/window.log"; exit 1; }
click() { xdotool mousemove --window "$WIN" "$1" "$2" click 1; }
sleep 1.3  # the opening wipe
# Hops on both halves at uneven moments, one press held and dragged; then the wall or a gap
# ends the run and the game-over screen comes up (no interstitial to close: no ads).
for step in "90 0.31" "270 0.47" "90 0.26" "90 0.53" "270 0.38" "90 0.61" "270 0.29" "90 0.44"; do
  set -- $step
  click "$1" 330
  sleep "$2"
done
xdotool mousemove --window "$WIN" 270 300 mousedown 1 mousemove --window "$WIN" 280 320 mouseup 1
# The best run is kept once the game-over screen has saved the score; a slow machine takes longer.
for _ in $(seq 60); do
  [ -f "$T/store/replays/best.skr" ] && break
  sleep 0.5
done
sleep 0.5
# SDL turns the signal into a quit: the game saves and the recording ends.
kill -TERM "$PID"
wait "$PID" || { echo "the window did not close cleanly"; cat "$T/window.log"; exit 1; }
PID=

"$BIN" --headless --replay "$T/run.skr" --trace "$T/replayed.jsonl" 2>"$T/replay.err" ||
  { echo "the replay failed"; cat "$T/replay.err"; exit 1; }
python3 "$HERE/compare_saves.py" "$T/store/settings.json" "$T/replayed.jsonl"

# The kept runs: the last scene always, and the best run, since the run scored.
for kept in last best; do
  [ -f "$T/store/replays/$kept.skr" ] || { echo "no $kept run kept"; ls -l "$T/store" "$T/store/replays"; exit 1; }
done
for kept in "$T"/store/replays/*.skr; do
  "$BIN" --headless --replay "$kept" --trace "$T/kept.jsonl" 2>"$T/kept.err" ||
    { echo "the kept $(basename "$kept") failed"; cat "$T/kept.err"; exit 1; }
  python3 "$HERE/compare_saves.py" "$T/store/settings.json" "$T/kept.jsonl" SCORE_BEST
done
# The best run in the window again, at its own speed, for a few seconds.
LSAN_OPTIONS="suppressions=$HERE/lsan.supp" SDL_AUDIODRIVER=dummy "$BIN" --replay "$T/store/replays/best.skr" \
  >"$T/playback.log" 2>&1 &
PID=$!
sleep 3
kill -TERM "$PID"
wait "$PID" || { echo "the playback failed"; cat "$T/playback.log"; exit 1; }
PID=
if grep -q "came out differently" "$T/playback.log"; then cat "$T/playback.log"; exit 1; fi
echo "window round trip: $(stat -c %s "$T/run.skr") bytes recorded, kept: $(ls "$T/store/replays")"
