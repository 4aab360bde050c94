#!/bin/sh
# Instructions per call of named functions, counted by callgrind while one benchmark runs.
#
#   bench/instructions.sh BUILD/skerrit_bench 'BM_Tap/ui:0' 'PointerDispatch::PointerDown' ...
#
# The rows counted this way:
#   a frame drawn without a GPU at 1080 x 1920, before the first tap (play:0, the wipe still
#   closed; play:2, the menu two seconds in) and in play (play:1):
#     bench/instructions.sh BUILD/skerrit_bench 'BM_GameCompositorDraw/w:1080/h:1920/play:2' ComposeOnce
#   the same drawn by SDL's software renderer, for comparison: 'BM_GameSoftwareDraw/...' DrawOnce
#   the compositor over the same 240 frames in any build (the opening from its first frame,
#   or play): 'BM_GameCompositorFrames/w:1080/h:1920/play:0' ComposeFrame
#   a tap on a menu button: 'BM_Tap/ui:0' TapOnce
#   an unchanged frame at the game over, the compositor's changes (how:1) or the GPU path's
#   check (how:2): 'BM_UnchangedFrame/w:540/h:960/over:1/how:1' ShowUnchanged
#
# Each function name is matched as a substring of callgrind's symbol (give enough of it to be
# unique, e.g. 'World::Frame(float)'). Prints the calls seen and the inclusive instructions
# per call. Times under callgrind mean nothing; only the counts are read.
set -eu
if [ $# -lt 3 ]; then
    echo "usage: $0 BENCH_BINARY BENCH_FILTER FUNCTION..." >&2
    exit 2
fi
bench=$1
filter=$2
shift 2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
valgrind --tool=callgrind --callgrind-out-file="$out/cg" "$bench" --benchmark_filter="$filter" \
    --benchmark_min_time=0.01 >"$out/log" 2>&1 || { cat "$out/log" >&2; exit 1; }
callgrind_annotate --threshold=100 --inclusive=yes --tree=caller "$out/cg" >"$out/tree" 2>/dev/null
for f in "$@"; do
    # The tree lists each function once, in a block: its callers' lines (each with ' < ' and
    # ending in '(Nx)'), then its own line with ' * ' and its inclusive cost.
    awk -v f="$f" '
        /^$/ { calls = 0; next }
        / < / { if (match($0, /\([0-9,]+x\)/)) { n = substr($0, RSTART + 1, RLENGTH - 3); gsub(",", "", n); calls += n } next }
        / \* / { if (index($0, f) && !done) { c = $1; gsub(",", "", c);
                  printf "%-40s %8d calls %12.0f instructions per call\n", f, calls, calls ? c / calls : 0; done = 1 } }
    ' "$out/tree"
done
