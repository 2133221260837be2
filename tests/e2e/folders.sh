#!/bin/bash
# Homescape's folders and shutdown in real windows: Zorva HD opens its window,
# Applications opens from it, and File > Shutdown > Shutdown ends the program.
source "$(dirname "$0")/lib.sh"
e2e_start

e2e_run "$ZORVA_BIN/homescape"
desk=$(wait_window "Zorva Homescape" 20) || fail "no desktop window"
eval "$(xdotool getwindowgeometry --shell "$desk")"
menu=$(( HEIGHT - 436 ))   # the client area is 436 pixels high; above it the menu bar

click_in "$desk" 628 $(( menu + 124 ))   # Zorva HD
hd=$(wait_window "Zorva HD") || fail "Zorva HD did not open"
click_in "$hd" 232 140                   # Applications
apps=$(wait_window "Applications") || fail "Applications did not open"
xdotool windowmove "$apps" 0 0
sleep 0.3
shot folders

xdotool windowactivate --sync "$desk" key --clearmodifiers alt+f
sleep 0.3
xdotool key s
dialog=$(wait_window "Shutdown") || fail "the shutdown dialog did not open"
sleep 0.3
shot shutdown
click_in "$dialog" 124 116               # Shutdown
wait_exit 10 >"$E2E_WORK/rc" || fail "Homescape did not end on Shutdown"
[ "$(cat "$E2E_WORK/rc")" = 0 ] || fail "Homescape ended with status $(cat "$E2E_WORK/rc")"
echo "PASS"
