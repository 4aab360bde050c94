#!/usr/bin/env python3
"""Compares the saves a host wrote with the store at the end of a replay's trace.

usage: compare_saves.py SAVES TRACE [KEY...]   (keys: by default points, best, lives, diamonds)
SAVES is the settings file or, with '-', a JSON object of the values on standard input.
"""
import json
import sys

saves_path, trace_path, *keys = sys.argv[1:]
keys = keys or ["SCORE", "SCORE_BEST", "LIFE", "DIAMOND"]
if saves_path == "-":
    saved = json.load(sys.stdin)
else:
    with open(saves_path) as f:
        saved = json.load(f)["values"]
with open(trace_path) as f:
    final = [json.loads(line) for line in f if line.strip()][-1]["final"]["store"]
diffs = [f"{k}: saved {saved.get(k)}, replayed {final.get(k)}" for k in keys if saved.get(k) != final.get(k)]
if diffs:
    sys.exit("the replay ended elsewhere: " + "; ".join(diffs))
print("same saves: " + ", ".join(f"{k} {saved.get(k)}" for k in keys))
