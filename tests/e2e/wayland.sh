#!/usr/bin/env bash
# Homescape on Wayland, natively (Qt's Wayland platform, no X server), under
# a headless Weston: the splash, then the desktop window after the splash
# timer, each a real toplevel with its title and a drawn buffer. Headless
# Weston takes no input and gives no screenshots, so the protocol trace is
# what is checked.
source "$(dirname "$0")/lib.sh"

E2E_WORK=$(mktemp -d)
export HOME="$E2E_WORK/home" XDG_RUNTIME_DIR="$E2E_WORK/run"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"; chmod 700 "$XDG_RUNTIME_DIR"
unset DISPLAY
socket=zorva-wayland
weston --backend=headless-backend.so --socket=$socket --idle-time=0 --width=1024 --height=768 \
    >"$E2E_WORK/weston.log" 2>&1 &
E2E_PIDS+=($!)
for i in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/$socket" ] && break; sleep 0.1; done
[ -S "$XDG_RUNTIME_DIR/$socket" ] || { cat "$E2E_WORK/weston.log"; fail "Weston did not start"; }

export WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client
e2e_run "$ZORVA_BIN/homescape"
log="$E2E_WORK/app.log"

# Waits (up to $2 seconds) for a toplevel titled $1 that has drawn a buffer.
wait_toplevel() {
    local title=$1 limit=$2 i
    for i in $(seq $((limit * 10))); do
        if grep -q "set_title(\"$title\")" "$log" \
           && sed -n "/set_title(\"$title\")/,\$p" "$log" | grep -q 'wl_surface@[0-9]*\.attach(wl_buffer@'; then
            return 0
        fi
        [ -s "$E2E_WORK/app.status" ] && break
        sleep 0.1
    done
    return 1
}

wait_toplevel "Zorva System 11" 20 || { tail -20 "$log"; fail "no splash window on Wayland"; }
wait_toplevel "Zorva Homescape" 20 || { tail -20 "$log"; fail "no desktop window on Wayland"; }
grep -q 'set_app_id("homescape")' "$log" || fail "no application id: the desktop cannot match the window to its entry"
grep -qi "could not load the qt platform plugin\|failed to create wl_display" "$log" && fail "Qt's Wayland platform did not load"
kill -0 "$APP_PID" || fail "homescape ended"
kill "$APP_PID"
echo "PASS"
