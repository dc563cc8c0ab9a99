#!/usr/bin/env bash
# Builds the benchmarks in an optimised build (-O2, no sanitizers),
# installing CLP and Google Benchmark when missing, and runs one: the QP
# solver benchmark, with "step" as the first argument the controller-step
# benchmark, with "opc" the OPC read and write benchmark, with "sim" one
# engine step of a simulated plant of 400 states, with "tcip" the TCP/IP
# link over loopback, with "tarvo" one call of the rundown network model.
# Further arguments
# go to the benchmark program (e.g. --benchmark_filter=SH30).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh bench
cmake -S . -B build-bench -G Ninja -DKORVAN_BENCHMARKS=ON -DKORVAN_TESTS=OFF \
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" >/dev/null
cmake --build build-bench -j "${JOBS:-$(nproc)}" --target qp_bench mpc_step_bench opc_bench sim_bench tcip_bench tarvo_bench
# One thread everywhere (CLP's linear algebra included).
export OMP_NUM_THREADS=1 OPENBLAS_NUM_THREADS=1
if [ "${1:-}" = step ]; then
  shift
  exec build-bench/bench/mpc_step_bench "$@"
fi
if [ "${1:-}" = opc ]; then
  shift
  exec build-bench/bench/opc_bench "$@"
fi
if [ "${1:-}" = tcip ]; then
  shift
  exec build-bench/bench/tcip_bench "$@"
fi
if [ "${1:-}" = tarvo ]; then
  shift
  exec build-bench/bench/tarvo_bench "$@"
fi
if [ "${1:-}" = sim ]; then
  shift
  exec build-bench/bench/sim_bench "$@"
fi
exec build-bench/bench/qp_bench "$@"
