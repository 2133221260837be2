#!/usr/bin/env bash
# Homescape's desktop at a device pixel ratio of 2 (QT_SCALE_FACTOR=2): the
# window is exactly twice its size at 1x, so the layout is kept; the
# screenshot of both is kept for a person to look at the icons' sharpness.
E2E_SCREEN=2560x1600x24
source "$(dirname "$0")/lib.sh"
e2e_start

# Starts Homescape at the given scale, clicks the splash away and sets SIZE
# to the desktop window's size.
desktop_size() {
    local scale=$1 splash desk
    export QT_SCALE_FACTOR=$scale
    e2e_run "$ZORVA_BIN/homescape"
    unset QT_SCALE_FACTOR
    splash=$(wait_window "Zorva System 11" 20) || fail "no splash at ${scale}x"
    click_in "$splash" $((200 * scale)) $((80 * scale))
    desk=$(wait_window "Zorva Homescape" 20) || fail "no desktop at ${scale}x"
    wait_no_window "Zorva System 11" 10 || fail "splash stays at ${scale}x"
    sleep 1
    xdotool windowmove --sync "$desk" 0 0 >/dev/null 2>&1 || true
    sleep 0.5
    eval "$(xdotool getwindowgeometry --shell "$desk")"
    import -window "$desk" "$ZORVA_ARTIFACTS/homescape-desktop-${scale}x.png"
    xdotool windowactivate --sync "$desk" key --clearmodifiers ctrl+q
    wait_exit 10 >/dev/null || fail "homescape did not end at ${scale}x"
    SIZE="${WIDTH}x${HEIGHT}"
}

desktop_size 1; one=$SIZE
desktop_size 2; two=$SIZE
echo "desktop at 1x: $one, at 2x: $two"
w1=${one%x*}; h1=${one#*x}; w2=${two%x*}; h2=${two#*x}
[ $((w2 - 2 * w1)) -ge -2 ] && [ $((w2 - 2 * w1)) -le 2 ] || fail "width $w2 at 2x, expected twice $w1"
[ $((h2 - 2 * h1)) -ge -2 ] && [ $((h2 - 2 * h1)) -le 2 ] || fail "height $h2 at 2x, expected twice $h1"
echo "screenshots: $ZORVA_ARTIFACTS/homescape-desktop-1x.png $ZORVA_ARTIFACTS/homescape-desktop-2x.png"
echo "PASS"
