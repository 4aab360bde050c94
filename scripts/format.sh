#!/usr/bin/env bash
# Formats the C++ sources with the root .clang-format, or with --check fails on any file that
# is not formatted (CI). Debian's clang-format (14) is the one the settings are kept for.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh clang-format
mapfile -t files < <(git ls-files -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h')
if [ "${1:-}" = "--check" ]; then
  if ! clang-format --dry-run --Werror "${files[@]}"; then
    echo "error: the files above are not formatted: run bash scripts/format.sh" >&2
    exit 1
  fi
  echo "formatting: ${#files[@]} files as .clang-format says"
else
  clang-format -i "${files[@]}"
fi
