#!/usr/bin/env bash
# Renders the designed form bases of picture sheet N (default 1) under Xvfb
# into docs/screenshots/forms-sheet-N.png (or the file given as second
# argument).
set -euo pipefail
cd "$(dirname "$0")/.."
sheet=${1:-1}
case $sheet in
  ''|*[!0-9]*) echo "usage: $0 [sheet-number [output.png]]" >&2; exit 2 ;;
esac
out=${2:-docs/screenshots/forms-sheet-$sheet.png}
case $out in
  /*) ;;
  *) out=$PWD/$out ;;
esac
bash scripts/setup.sh display
cmake --build build-test -j3 --target test_forms
xvfb-run -a -s "-screen 0 1920x1200x24" \
  env QT_QPA_PLATFORM=xcb ASAN_OPTIONS=detect_leaks=0 KORVAN_FORM_SHEET="$out" \
  KORVAN_FORM_SHEET_NUMBER="$sheet" \
  build-test/tests/test_forms --gtest_filter='FormSheet.*'
echo "wrote $out"
