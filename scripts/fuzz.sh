#!/usr/bin/env bash
# Builds the configuration reader's fuzz target with clang (libFuzzer with
# AddressSanitizer and UndefinedBehaviorSanitizer) and runs it for a bounded
# time. Usage: scripts/fuzz.sh [seconds [libFuzzer options...]]
# (default 120 seconds).
# The corpus grows in build-fuzz/fuzz/corpus; an input that makes the
# reader fail is written to build-fuzz/fuzz/artifacts/: keep it under
# tests/data/cnfg/fuzz/ (named after the fault) so that the tests replay it.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-120}"
shift || true
bash scripts/setup.sh
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DKORVAN_FUZZ=ON -DKORVAN_SANITIZE=ON -DKORVAN_TESTS=OFF -DKORVAN_GUI=OFF >/dev/null
cmake --build build-fuzz -j3 --target fuzz_cnfg
mkdir -p build-fuzz/fuzz/corpus build-fuzz/fuzz/artifacts
./build-fuzz/fuzz/fuzz_cnfg build-fuzz/fuzz/corpus fuzz/seeds tests/data/cnfg/fuzz \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix=build-fuzz/fuzz/artifacts/ -print_final_stats=1 "$@"
