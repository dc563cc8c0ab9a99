#!/usr/bin/env bash
# Renders the designed form bases under Xvfb into
# docs/screenshots/forms-sheet-1.png (or the file given as argument).
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/screenshots/forms-sheet-1.png}
cmake --build build-test -j3 --target test_forms
xvfb-run -a -s "-screen 0 1920x1200x24" \
  env QT_QPA_PLATFORM=xcb ASAN_OPTIONS=detect_leaks=0 KORVAN_FORM_SHEET="$PWD/$out" \
  build-test/tests/test_forms --gtest_filter='FormSheet.*'
echo "wrote $out"
