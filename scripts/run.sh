#!/usr/bin/env bash
# Builds Fraymind and starts it. Arguments are passed to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFRAYMIND_TESTS=OFF -DFRAYMIND_BENCH=OFF >/dev/null
cmake --build build -j "$(nproc)"
exec build/cli/fraymind-sim "$@"
