#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it on a
# configuration (the bundled example when none is given).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
if [ -z "${DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  bash scripts/setup.sh display
else
  bash scripts/setup.sh
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVAN_TESTS=OFF >/dev/null
cmake --build build -j "$(nproc)"
cfg="${1:-examples/mpc_column.cfg}"
cfg="$(cd "$(dirname "$cfg")" && pwd)/$(basename "$cfg")"
cd "$(dirname "$cfg")"
if [ -z "${DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  exec xvfb-run -a "$root/build/app/korvan" "$(basename "$cfg")"
fi
exec "$root/build/app/korvan" "$(basename "$cfg")"
