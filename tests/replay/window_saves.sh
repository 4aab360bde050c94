#!/usr/bin/env bash
# The window and the player's folder: the start clears what a writer killed mid-write left in
# replays/; a second copy on the same saves writes none of the first one's kept replays; a
# replay recorded on a tall phone opens fitted to the screen, and one with a long step (the
# window stopped for 1.5 s) plays to its end.
#   bash tests/replay/window_saves.sh path/to/skerrit
# It runs on a display of its own (Xvfb, 1024x768); exits 77 (skipped) without Xvfb or xdotool.
set -euo pipefail
BIN=$(realpath "$1")
HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=own_display.sh
source "$HERE/own_display.sh"
T=$(mktemp -d)
PIDS=()
cleanup() {
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$T"
}
trap cleanup EXIT
fail() { echo "$1"; for f in "$T"/*.log; do echo "== $f"; cat "$f"; done; exit 1; }
export LSAN_OPTIONS="suppressions=$HERE/lsan.supp" SDL_AUDIODRIVER=dummy

# Starts the window with the given flags; sets PID and WIN.
open_window() {
  local log=$1
  shift
  "$BIN" "$@" >"$T/$log.log" 2>&1 &
  PID=$!
  PIDS+=("$PID")
  WIN=$(timeout 30 xdotool search --sync --onlyvisible --pid "$PID" | head -1)
  [ -n "$WIN" ] || fail "the window ($log) did not open"
}
close_window() {
  kill -TERM "$1"
  wait "$1" || fail "a window did not close cleanly"
}

mkdir -p "$T/store/replays"
echo "half a replay" >"$T/store/replays/last.skr.tmp-999999999"  # no process has this pid
open_window first --store "$T/store" --size 360x640 --ads none
FIRST=$PID
sleep 0.5
[ ! -e "$T/store/replays/last.skr.tmp-999999999" ] || fail "the start left a killed writer's temp file"

open_window second --store "$T/store" --size 360x640 --ads none --record "$T/stopped.skr"
SECOND=$PID
sleep 1.3
xdotool mousemove --window "$WIN" 90 330 click 1
sleep 0.4
kill -STOP "$SECOND"  # one long frame for the recording
sleep 1.5
kill -CONT "$SECOND"
sleep 0.5
xdotool mousemove --window "$WIN" 270 330 click 1
sleep 0.5
close_window "$SECOND"
grep -q "keeps its saves in memory" "$T/second.log" || fail "the second copy did not say it keeps its saves in memory"
[ ! -e "$T/store/replays/last.skr" ] && [ ! -e "$T/store/replays/best.skr" ] ||
  fail "the second copy wrote the first one's kept replays: $(ls "$T/store/replays")"
close_window "$FIRST"
[ -f "$T/store/replays/last.skr" ] || fail "the first copy kept no last scene"

# The stopped window's recording, played in the window: to its end, past the long frame.
open_window stopped --replay "$T/stopped.skr"
for _ in $(seq 40); do
  grep -q "played to its end" "$T/stopped.log" && break
  sleep 0.25
done
grep -q "played to its end" "$T/stopped.log" || fail "the playback stopped at the long frame"
close_window "$PID"

# A tall phone's run, opened in the window: fitted to the 1024x768 screen.
"$BIN" --headless --size 1170x2532 --frames 120 --tap 30:left --record "$T/tall.skr" >/dev/null
open_window tall --replay "$T/tall.skr"
eval "$(xdotool getwindowgeometry --shell "$WIN")"
[ "$HEIGHT" -le 768 ] && [ "$WIDTH" -le 1024 ] || fail "the tall replay opened at ${WIDTH}x${HEIGHT}"
close_window "$PID"
echo "window and saves: second copy kept nothing on disk, long step played, tall replay at ${WIDTH}x${HEIGHT}"
