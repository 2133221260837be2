#!/usr/bin/env bash
# Installs what is missing, builds, and starts Homescape on this display.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "homescape: no display to open windows on (DISPLAY and WAYLAND_DISPLAY are not set)" >&2
  exit 2
fi
scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORVA_TESTS=OFF -DZORVA_BENCH=OFF >/dev/null
cmake --build build/release --target homescape
exec build/release/bin/homescape "$@"
