#!/usr/bin/env bash
# Installs what is missing, builds and runs every test.
#
#   bash scripts/test.sh                  Debug with AddressSanitizer and
#                                         UndefinedBehaviorSanitizer (what CI
#                                         runs), in build-test
#   bash scripts/test.sh release          an optimised build: Release (-O3)
#   bash scripts/test.sh relwithdebinfo   RelWithDebInfo (-O2 -g)
#   bash scripts/test.sh debug            Debug without sanitizers
#
# A second argument "sanitize" adds the sanitizers to an optimised build.
# JOBS sets the parallel compile and test jobs (default: the cores this
# process may use).
# Each of these builds in a folder of its own (build-test-release, ...).
# Every test program runs as one process; CTest prints the output of a
# program that fails, with the name of each failed test, and ends with its
# summary.
set -euo pipefail
cd "$(dirname "$0")/.."
kind="${1:-ci}"
sanitize=OFF
[ "${2:-}" = sanitize ] && sanitize=ON
case "$kind" in
  ci) dir=build-test; type=Debug; sanitize=ON ;;
  debug) dir=build-test-debug; type=Debug ;;
  release) dir=build-test-release; type=Release ;;
  relwithdebinfo) dir=build-test-relwithdebinfo; type=RelWithDebInfo ;;
  *) echo "usage: $0 [debug|release|relwithdebinfo [sanitize]]" >&2; exit 2 ;;
esac
[ "$kind" != ci ] && [ "$sanitize" = ON ] && dir="$dir-sanitize"
flags=()
# CI: -O1 keeps the sanitizer build's tests quick; -g1 (line tables and
# function names, no variables) is all a sanitizer's report needs and
# compiles a quarter faster than -g. The test programs' own sources are
# compiled at -O0 (a fifth faster; what they test runs in the libraries).
[ "$kind" = ci ] && flags+=(-DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" -DKORVAN_TEST_COMPILE_OPTIONS=-O0)
bash scripts/setup.sh
jobs="${JOBS:-$(nproc)}"
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" -DKORVAN_SANITIZE="$sanitize" "${flags[@]}" >/dev/null
cmake --build "$dir" -j "$jobs"
ctest --test-dir "$dir" -j "$jobs" --output-on-failure
