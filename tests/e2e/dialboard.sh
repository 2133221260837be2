#!/usr/bin/env bash
# The Dialboard program in a real window: opens on its 7th page, the tabs
# switch pages (a screenshot of each), "&Quit" ends it; "Launch ZorvaFX"
# replaces it by ZorvaFX, whose "Quit" ends the program.
source "$(dirname "$0")/lib.sh"
e2e_start

# The colour of one pixel of a window, as RRGGBB.
pixel() {
    import -window "$1" -crop "1x1+$2+$3" -depth 8 txt:- 2>/dev/null | tail -n1 | grep -o '#[0-9A-Fa-f]\{6\}' | tr -d '#' | tr a-f A-F
}

# Waits (up to 5 s) until a pixel of a window has the colour RRGGBB.
wait_pixel() {
    local i
    for i in $(seq 50); do
        [ "$(pixel "$1" "$2" "$3")" = "$4" ] && return 0
        sleep 0.1
    done
    return 1
}

# Tabs: six to a row, 20 pixels high, the container at 0,88 and 569 wide;
# the row holding the selected tab lies next to the page (the lower one).
SEL=6
click_tab() {
    local t=$1 col row y x
    col=$((t % 6)); row=$((t / 6))
    if [ "$row" -eq $((SEL / 6)) ]; then y=$((88 + 30)); else y=$((88 + 10)); fi
    x=$(( (col * 569 / 6 + (col + 1) * 569 / 6) / 2 ))
    click_in "$win" "$x" "$y"
    SEL=$t
    sleep 0.3
}

e2e_run "$ZORVA_BIN/dialboard"
win=$(wait_window "Zorva Dialboard" 15) || fail "no Dialboard window"
eval "$(xdotool getwindowgeometry --shell "$win")"
[ "$WIDTH" -eq 574 ] && [ "$HEIGHT" -eq 442 ] || fail "client area is ${WIDTH}x${HEIGHT}, expected 574x442"
sleep 0.5
shot dialboard-start

# Page 7: the "Monitor Profile" label's silver box; where Chooser has its
# white text box, page 7 shows the grey "Resolution" label.
wait_pixel "$win" 185 182 C0C0C0 || fail "not on the Monitors and Sound page at start ($(pixel "$win" 185 182))"
wait_pixel "$win" 120 244 E0E0E0 || fail "unexpected colour on page 7: $(pixel "$win" 120 244)"

click_tab 9
wait_pixel "$win" 120 244 FFFFFF || fail "the Chooser page did not show ($(pixel "$win" 120 244))"
wait_pixel "$win" 185 182 E0E0E0 || fail "page 7 still shows under Chooser"
shot dialboard-chooser

for t in 0 1 2 3 4 5 6 7 8 9 10 11; do
    click_tab "$t"
    import -window "$win" "$ZORVA_ARTIFACTS/dialboard-page$((t + 1)).png"
done
kill -0 "$APP_PID" || fail "dialboard died while switching pages"

# "&Quit" ends the program with status 0.
click_in "$win" 448 426
status=$(wait_exit 10) || fail "dialboard did not end on Quit"
[ "$status" -eq 0 ] || fail "exit status $status"

# Launch ZorvaFX from the Appearance page, then its Quit label.
SEL=6
e2e_run "$ZORVA_BIN/dialboard"
win=$(wait_window "Zorva Dialboard" 15) || fail "no Dialboard window (second run)"
sleep 0.5
click_tab 1
click_in "$win" $((40 + 68)) $((88 + 64 + 20))
fx=$(wait_window "ZorvaFX" 10) || fail "no ZorvaFX window"
wait_no_window "Zorva Dialboard" 5 || fail "the Dialboard stayed"
eval "$(xdotool getwindowgeometry --shell "$fx")"
[ "$WIDTH" -eq 312 ] && [ "$HEIGHT" -eq 213 ] || fail "ZorvaFX client area is ${WIDTH}x${HEIGHT}, expected 312x213"
sleep 0.3
shot dialboard-zorvafx
# Blue has no desktop to colour here: the program goes on.
click_in "$fx" 60 108
sleep 0.3
kill -0 "$APP_PID" || fail "dialboard died on Blue"
click_in "$fx" 290 206
status=$(wait_exit 10) || fail "dialboard did not end on ZorvaFX's Quit"
[ "$status" -eq 0 ] || fail "exit status $status (ZorvaFX Quit)"
echo "PASS"
