#!/usr/bin/env bash
# Builds Fraymind and starts the desktop program; its arguments are passed to it (Qt's own
# options such as -style work too). "run.sh sim ARGS..." starts the headless runner
# fraymind-sim with ARGS instead.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFRAYMIND_TESTS=OFF -DFRAYMIND_BENCH=OFF >/dev/null
cmake --build build -j "$(nproc)"
if [ "${1:-}" = "sim" ]; then
  shift
  exec build/cli/fraymind-sim "$@"
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "run.sh: there is no display to open the window on (DISPLAY and WAYLAND_DISPLAY are unset)." >&2
  echo "Run the program in a virtual X server instead:" >&2
  echo "    xvfb-run -a -s \"-screen 0 1280x1024x24\" build/ui/fraymind" >&2
  echo "or run the headless runner: scripts/run.sh sim --help" >&2
  exit 1
fi
exec build/ui/fraymind "$@"
