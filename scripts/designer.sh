#!/usr/bin/env bash
# Saves the .ui files as Qt Designer saves them, so that a form's first
# real edit in Designer shows only itself: builds uisave
# (scripts/designer/uisave.cpp, Designer's form editor and its save, against
# Designer's libraries) in build-designer and runs it under Xvfb, one run a
# file, each file opened alone as in a fresh Designer.
#
#   bash scripts/designer.sh              names every .ui file that a
#                                         Designer save would change (exit
#                                         1 if there is one)
#   bash scripts/designer.sh save [FILE]  saves them (every .ui file of the
#                                         tree, or the FILEs named)
set -euo pipefail
cd "$(dirname "$0")/.."
mode=--check
if [ "${1:-}" = save ]; then
  mode=
  shift
fi
bash scripts/setup.sh designer
build=build-designer
cmake -S scripts/designer -B "$build" -G Ninja >/dev/null
cmake --build "$build" >/dev/null
if [ $# -eq 0 ]; then
  mapfile -t files < <(git ls-files '*.ui')
else
  files=("$@")
fi
# One X server for all runs; each run loads one file into a fresh editor.
xvfb-run -a -s "-screen 0 1920x1200x24" bash -c '
  uisave=$1; mode=$2; shift 2
  status=0
  for f in "$@"; do
    rc=0
    "$uisave" $mode "$f" 2>/dev/null || rc=$?
    [ $rc -gt $status ] && status=$rc
    [ $rc -eq 2 ] && echo "designer.sh: $f could not be saved" >&2
  done
  exit $status' designer "$build/uisave" "$mode" "${files[@]}"
