#!/usr/bin/env bash
# Runs the benchmarks by hand and prints their ratios (bench/README.md):
#   bench/run.sh [build-dir]       (default build/release; built if missing)
# Start-up and the clock run on a private Xvfb without a window manager.
set -euo pipefail
cd "$(dirname "$0")/.."
# A desktop always has a session bus. Qt's bridge to assistive tools
# connects to it when a window shows its controls, before the window is
# mapped; without a bus, D-Bus tries to start one (dbus-launch) in every
# program, a cost no desktop pays. So the benchmarks run with a bus of their own.
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && command -v dbus-run-session >/dev/null; then
  exec dbus-run-session -- "$PWD/bench/run.sh" "$@"
fi
B=${1:-build/release}
cmake -S . -B "$B" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORVA_TESTS=OFF -DZORVA_BENCH=ON >/dev/null
cmake --build "$B" >/dev/null

D=:$(( 150 + RANDOM % 50 ))
Xvfb "$D" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
XPID=$!
trap 'kill $XPID 2>/dev/null || true' EXIT
export DISPLAY=$D
for i in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
export XDG_RUNTIME_DIR=$(mktemp -d)

median() { sort -n | awk '{a[NR]=$1} END {m=(NR%2)?a[(NR+1)/2]:(a[NR/2]+a[NR/2+1])/2; printf "%.1f", m}'; }

echo "== start-up: exec to first window shown, median of 15 runs each, interleaved"
"$B/bin/bench_startup" 2 "$B/bin/bench_minimal_qt" >/dev/null   # warm the caches
"$B/bin/bench_startup" 2 "$B/bin/homescape" >/dev/null
T=$(mktemp -d)
for i in $(seq 15); do
  "$B/bin/bench_startup" 1 "$B/bin/bench_minimal_qt" >>"$T/ref"
  "$B/bin/bench_startup" 1 "$B/bin/bench_minimal_qt" controls >>"$T/ctl"
  "$B/bin/bench_startup" 1 "$B/bin/homescape" >>"$T/hs"
done
ref=$(median <"$T/ref")
ctl=$(median <"$T/ctl")
hs=$(median <"$T/hs")
rm -rf "$T"
echo "minimal Qt program: ${ref} ms"
echo "homescape splash:   ${hs} ms"
awk -v a="$hs" -v b="$ref" 'BEGIN { printf "ratio: %.2f (target <= 1.1)\n", a / b }'
awk -v a="$ctl" -v b="$ref" 'BEGIN { printf "(for comparison: the minimal program with a few controls, %s ms, %.2f)\n", a, a / b }'

echo "== desktop clock, idling 20 s"
"$B/bin/bench_clock" 20

for extra in bench/*/run.sh; do
  [ -x "$extra" ] && { echo "== $(basename "$(dirname "$extra")")"; "$extra" "$B"; }
done
