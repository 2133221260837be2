#!/usr/bin/env bash
# Homescape's desktop at a device pixel ratio of 2 (QT_SCALE_FACTOR=2): the
# window is exactly twice its size at 1x, so the layout is kept; Print
# Desktop puts it on paper at the same size in inches; the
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
    # Print Desktop: with no printer here the page becomes a PDF in the
    # documents folder; the desktop's image on it is measured in inches.
    rm -f "$HOME"/Documents/*.pdf
    xdotool windowactivate --sync "$desk" key --clearmodifiers ctrl+p
    local pdf= i
    for i in $(seq 100); do
        pdf=$(ls "$HOME"/Documents/*.pdf 2>/dev/null | head -n1 || true)
        [ -n "$pdf" ] && [ "$(xdotool search --onlyvisible --name '^Zorva Homescape$' | wc -l)" -ge 2 ] && break
        sleep 0.1
    done
    [ -n "$pdf" ] || fail "Print Desktop made no PDF at ${scale}x"
    # page num type width height color comp bpc enc interp object ID x-ppi y-ppi
    PRINTED=$(pdfimages -list "$pdf" | awk 'NR == 3 { printf "%.2fx%.2f", $4 / $13, $5 / $14 }')
    echo "Print Desktop at ${scale}x: an image of ${PRINTED} inches ($(pdfimages -list "$pdf" | awk 'NR == 3 { print $4 "x" $5 " pixels" }'))"
    xdotool key --clearmodifiers Return
    sleep 0.5
    xdotool windowactivate --sync "$desk" key --clearmodifiers ctrl+q
    wait_exit 10 >/dev/null || fail "homescape did not end at ${scale}x"
    SIZE="${WIDTH}x${HEIGHT}"
}

desktop_size 1; one=$SIZE; paper1=$PRINTED
desktop_size 2; two=$SIZE; paper2=$PRINTED
[ "$paper1" = "$paper2" ] || fail "Print Desktop printed ${paper1} inches at 1x but ${paper2} at 2x"
echo "desktop at 1x: $one, at 2x: $two"
w1=${one%x*}; h1=${one#*x}; w2=${two%x*}; h2=${two#*x}
[ $((w2 - 2 * w1)) -ge -2 ] && [ $((w2 - 2 * w1)) -le 2 ] || fail "width $w2 at 2x, expected twice $w1"
[ $((h2 - 2 * h1)) -ge -2 ] && [ $((h2 - 2 * h1)) -le 2 ] || fail "height $h2 at 2x, expected twice $h1"
echo "screenshots: $ZORVA_ARTIFACTS/homescape-desktop-1x.png $ZORVA_ARTIFACTS/homescape-desktop-2x.png"
echo "PASS"
