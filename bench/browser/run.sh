#!/usr/bin/env bash
# The browser module's cost to Homescape, and how fast the window comes:
# 1. start-up to the splash and memory once the desktop is shown, with the
#    module installed but not opened, against the same build without it;
# 2. click on "&Zorva Browser" to the window shown, and Enter in the address
#    box to a loopback page painted, at the first and the second opening.
#   bench/browser/run.sh [build-dir] [runs]
# Needs $DISPLAY (bench/run.sh starts an Xvfb without a window manager).
set -euo pipefail
cd "$(dirname "$0")/../.."
B=${1:-build/release}
RUNS=${2:-15}
module=$(cd "$B" && ls lib/*/zorva/zorva-browser.so lib/zorva/zorva-browser.so 2>/dev/null | head -n1 || true)
[ -x "$B/bin/bench_x11" ] && [ -x "$B/bin/bench_startup" ] && [ -n "$module" ] ||
    cmake --build "$B" --target homescape zorva_browser bench_startup bench_x11 >/dev/null
module=$(cd "$B" && ls lib/*/zorva/zorva-browser.so lib/zorva/zorva-browser.so 2>/dev/null | head -n1 || true)
[ -n "$module" ] || { echo "no browser module in $B"; exit 2; }
[ -n "${DISPLAY:-}" ] || { echo "no DISPLAY"; exit 2; }

W=$(mktemp -d)
PIDS=()
trap 'for p in "${PIDS[@]:-}"; do [ -n "$p" ] && kill "$p" 2>/dev/null; done; rm -rf "$W"' EXIT
median() { sort -n | awk '{a[NR]=$1} END {m=(NR%2)?a[(NR+1)/2]:(a[NR/2]+a[NR/2+1])/2; printf "%.1f", m}'; }

# Two installs of the same program: one with the module, one without.
# The program finds its platform library beside the module's folder, as installed.
libdir=$(dirname "$module")
for install in with without; do
    mkdir -p "$W/$install/bin" "$W/$install/$libdir"
    cp "$B/bin/homescape" "$W/$install/bin/"
    cp "$B/$libdir/libzorva-platform.so" "$W/$install/$libdir/"
done
cp "$B/$module" "$W/with/$module"

echo "== start-up: exec to the splash shown, median of $RUNS runs each, interleaved"
"$B/bin/bench_startup" 2 "$W/with/bin/homescape" >/dev/null   # warm the caches
: >"$W/t.with"; : >"$W/t.without"
for i in $(seq "$RUNS"); do
    "$B/bin/bench_startup" 1 "$W/without/bin/homescape" >>"$W/t.without"
    "$B/bin/bench_startup" 1 "$W/with/bin/homescape" >>"$W/t.with"
done
a=$(median <"$W/t.with"); b=$(median <"$W/t.without")
echo "without module: $b ms   with module: $a ms"
awk -v a="$a" -v b="$b" 'BEGIN { printf "ratio: %.3f (target <= 1.02)\n", a / b }'

# Starts a Homescape, skips the splash with a click, waits for the desktop; sets HS_PID and DESK.
start_desktop() {
    "$1" >/dev/null 2>"$W/homescape.log" &
    HS_PID=$!; PIDS+=($HS_PID)
    local splash= i
    for i in $(seq 200); do
        splash=$(xdotool search --onlyvisible --name '^Zorva System 11$' 2>/dev/null | head -n1 || true)
        [ -n "$splash" ] && break; sleep 0.05
    done
    xdotool mousemove --window "$splash" 200 80 click 1
    DESK=
    for i in $(seq 200); do
        DESK=$(xdotool search --onlyvisible --name '^Zorva Homescape$' 2>/dev/null | head -n1 || true)
        [ -n "$DESK" ] && break; sleep 0.05
    done
    [ -n "$DESK" ] || { echo "no desktop"; cat "$W/homescape.log"; exit 1; }
    sleep 1
}
stop_desktop() { kill "$HS_PID" 2>/dev/null || true; wait "$HS_PID" 2>/dev/null || true; }
pss() { awk '/^Pss:/ {print $2}' "/proc/$1/smaps_rollup"; }

echo "== memory (Pss) once the desktop is shown, median of 5 runs each"
: >"$W/m.with"; : >"$W/m.without"
for i in 1 2 3 4 5; do
    start_desktop "$W/without/bin/homescape"; pss "$HS_PID" >>"$W/m.without"; stop_desktop
    start_desktop "$W/with/bin/homescape"; pss "$HS_PID" >>"$W/m.with"; stop_desktop
done
a=$(median <"$W/m.with"); b=$(median <"$W/m.without")
echo "without module: $b kB   with module: $a kB"
awk -v a="$a" -v b="$b" 'BEGIN { printf "ratio: %.3f (target <= 1.02)\n", a / b }'

echo "== click to window, Enter to a loopback page painted"
mkdir -p "$W/site"
printf '<html><head><title>Bench Page</title></head><body style="background:#00C000"></body></html>' >"$W/site/page.html"
python3 -u -m http.server --bind 127.0.0.1 --directory "$W/site" 0 >"$W/http.log" 2>&1 &
PIDS+=($!)
port=
for i in $(seq 100); do
    port=$(grep -o 'port [0-9]*' "$W/http.log" | head -n1 | cut -d' ' -f2 || true)
    [ -n "$port" ] && break; sleep 0.05
done
now_ns() { date +%s%N; }
start_desktop "$W/with/bin/homescape"
eval "$(xdotool getwindowgeometry --shell "$DESK")"
menu=$(( HEIGHT - 436 ))
for opening in first second; do
    t0=$(now_ns)
    xdotool mousemove --window "$DESK" 172 $(( menu + 404 )) click 1
    win=
    while [ -z "$win" ]; do
        for id in $(xdotool search --onlyvisible --pid "$HS_PID" --name '' 2>/dev/null); do
            [ "$(xdotool getwindowgeometry "$id" 2>/dev/null | grep -o '437x520' || true)" = 437x520 ] && win=$id
        done
        [ $(( ($(now_ns) - t0) / 1000000 )) -gt 30000 ] && { echo "no browser window"; exit 1; }
    done
    shown=$(( ($(now_ns) - t0) / 1000000 ))
    eval "$(xdotool getwindowgeometry --shell "$win")"
    xdotool mousemove --window "$win" 100 60 click 1
    xdotool type --delay 0 "127.0.0.1:$port/page.html?$opening"
    t1=$(now_ns)
    xdotool key Return
    painted=$("$B/bin/bench_x11" pixel "$t1" $(( X + 200 )) $(( Y + 300 )) 00C000 30000) || painted="(not painted in 30 s)"
    echo "$opening opening: click to window ${shown} ms; Enter to page painted ${painted} ms"
    # Closed as by its title-bar box; the next opening builds it afresh.
    "$B/bin/bench_x11" close "$win"
    sleep 1
done
stop_desktop
