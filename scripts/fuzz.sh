#!/usr/bin/env bash
# Builds a fuzz target with clang (libFuzzer with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs it for a bounded time.
# Usage: scripts/fuzz.sh [cnfg|calc|tcip|system] [seconds [libFuzzer options...]]
# (default: the configuration reader "cnfg", 120 seconds).
#   cnfg:   the configuration reader with every class; seeds fuzz/seeds,
#           findings kept under tests/data/cnfg/fuzz/
#   calc:   the expression parser and evaluator; seeds fuzz/calc_seeds,
#           findings kept under tests/data/calc/fuzz/
#   tcip:   the TCP/IP link's receiving and message readers; seeds
#           fuzz/tcip_seeds, findings kept under tests/data/tcip/fuzz/
#   system: whole systems (MPC and the other applications) read,
#           initialised, stepped and saved; seeds fuzz/system_seeds,
#           findings kept under tests/data/mpc/fuzz/
# The text targets have a dictionary of the words their inputs are made of
# (fuzz/keywords.dict, fuzz/functions.dict). The corpus grows in
# build-fuzz/fuzz/<target>/corpus; an input that makes
# the target fail is written to build-fuzz/fuzz/<target>/artifacts/: keep it
# under the target's findings folder (named after the fault) so that the
# tests replay it.
set -euo pipefail
cd "$(dirname "$0")/.."
target=cnfg
case "${1:-}" in
  cnfg|calc|tcip|system) target="$1"; shift ;;
esac
seconds="${1:-120}"
shift || true
case "$target" in
  cnfg) seeds=fuzz/seeds; findings=tests/data/cnfg/fuzz; dict=fuzz/keywords.dict ;;
  calc) seeds=fuzz/calc_seeds; findings=tests/data/calc/fuzz; dict=fuzz/functions.dict ;;
  tcip) seeds=fuzz/tcip_seeds; findings=tests/data/tcip/fuzz; dict= ;;
  system) seeds=fuzz/system_seeds; findings=tests/data/mpc/fuzz; dict=fuzz/keywords.dict ;;
esac
bash scripts/setup.sh fuzz
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DKORVAN_FUZZ=ON -DKORVAN_SANITIZE=ON -DKORVAN_TESTS=OFF -DKORVAN_GUI=OFF >/dev/null
cmake --build build-fuzz -j3 --target "fuzz_$target"
# Absolute paths: a target may work in a folder of its own.
work="$PWD/build-fuzz/fuzz/$target"
seeds="$PWD/$seeds"
findings="$PWD/$findings"
mkdir -p "$work/corpus" "$work/artifacts"
dictopt=()
if [ -n "$dict" ]; then dictopt=(-dict="$PWD/$dict"); fi
"./build-fuzz/fuzz/fuzz_$target" "$work/corpus" "$seeds" "$findings" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$work/artifacts/" "${dictopt[@]}" -print_final_stats=1 "$@"
