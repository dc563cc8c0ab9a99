#!/usr/bin/env bash
# Makes the pictures of docs/screenshots again: builds the picture program
# korvan_pictures (the picture tests of test_forms, test_gui and
# test_mainwindow, writing their pictures) in build-test, or the build
# folder BUILD_DIR names, and runs it under Xvfb, so that the pictures show
# the fonts and style of a desktop X server.
#
#   bash scripts/pictures.sh                 every picture into docs/screenshots
#   bash scripts/pictures.sh FOLDER          ... into FOLDER
#   bash scripts/pictures.sh FOLDER FILTER   only the tests FILTER names
#                                            (a GoogleTest filter, such as
#                                            'PlotShots.*:*FormSheet.*')
#   bash scripts/pictures.sh examples        the first screen of every bundled
#                                            example after its scenario
#                                            (docs/screenshots/example-*.png)
set -euo pipefail
cd "$(dirname "$0")/.."
folder=${1:-docs/screenshots}
filter=${2:-}
if [ "$folder" = examples ]; then
  folder=docs/screenshots
  filter='ExampleGroups.*'
fi
build=${BUILD_DIR:-build-test}
bash scripts/setup.sh display
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORVAN_SANITIZE=ON \
    -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" -DKORVAN_TEST_COMPILE_OPTIONS=-O0 >/dev/null
fi
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target korvan_pictures
args=("$folder")
[ -n "$filter" ] && args+=("--gtest_filter=$filter")
xvfb-run -a -s "-screen 0 1920x1200x24" \
  env QT_QPA_PLATFORM=xcb TZ=UTC ASAN_OPTIONS=detect_leaks=0 \
  "$build/tests/korvan_pictures" "${args[@]}"
echo "wrote the pictures into $folder"
