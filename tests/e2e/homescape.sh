#!/usr/bin/env bash
# Homescape in a real window: splash, desktop after the splash timer or a
# click on the picture, typing notes, Ctrl+Q.
source "$(dirname "$0")/lib.sh"
e2e_start

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# 1. The splash, then the desktop after about 4.55 s.
t0=$(now_ms)
e2e_run "$ZORVA_BIN/homescape"
splash=$(wait_window "Zorva System 11" 15) || fail "no splash window"
eval "$(xdotool getwindowgeometry --shell "$splash")"
[ "$WIDTH" -eq 642 ] && [ "$HEIGHT" -eq 215 ] || fail "splash is ${WIDTH}x${HEIGHT}, expected 642x215"
# Borderless: the window manager put no frame around it.
frame=$(xprop -id "$splash" _NET_FRAME_EXTENTS 2>/dev/null | grep -o '[0-9, ]*$' | tr -d ' ' || true)
[ -z "$frame" ] || [ "$frame" = "0,0,0,0" ] || fail "splash has a frame: $frame"
shot homescape-splash
desk=$(wait_window "Zorva Homescape" 20) || fail "no desktop window"
t1=$(now_ms)
elapsed=$((t1 - t0))
echo "desktop after ${elapsed} ms"
[ "$elapsed" -ge 4400 ] || fail "desktop came after ${elapsed} ms, before the splash timer"
wait_no_window "Zorva System 11" 5 || fail "splash still shown"

# 2. Notes can be typed; the clock ticks.
sleep 0.3
click_in "$desk" 100 120
xdotool type --delay 20 "Hello Zorva"
sleep 1.2
shot homescape-desktop
kill -0 "$APP_PID" || fail "homescape died"

# 3. "Print:" prints the notes; with no printer here the page becomes a PDF
#    in the documents folder and a message names it.
click_in "$desk" 104 42
for i in $(seq 100); do
    [ "$(xdotool search --onlyvisible --name '^Zorva Homescape$' | wc -l)" -ge 2 ] && break
    sleep 0.1
done
shot homescape-printed
pdf=$(ls "$HOME"/Documents/*.pdf 2>/dev/null | head -n1 || true)
[ -n "$pdf" ] || fail "no PDF was printed"
pdftotext "$pdf" - | grep -q "Hello Zorva" || fail "printed page lacks the notes"
xdotool key --clearmodifiers Return
sleep 0.5
[ "$(xdotool search --onlyvisible --name '^Zorva Homescape$' | wc -l)" -eq 1 ] || fail "message box still open"

# 4. Ctrl+Q ends the program with status 0.
xdotool windowactivate --sync "$desk" key --clearmodifiers ctrl+q
status=$(wait_exit 10) || fail "homescape did not end on Ctrl+Q"
[ "$status" -eq 0 ] || fail "exit status $status"

# 5. A click on the splash picture brings the desktop at once; the splash
#    stays until its timer unloads it.
t0=$(now_ms)
e2e_run "$ZORVA_BIN/homescape"
splash=$(wait_window "Zorva System 11" 15) || fail "no splash window (second run)"
t_click=$(now_ms)
click_in "$splash" 200 80
desk=$(wait_window "Zorva Homescape" 3) || fail "no desktop after clicking the splash"
t1=$(now_ms)
[ $((t1 - t_click)) -lt 2500 ] || fail "desktop took $((t1 - t_click)) ms after the click"
[ $((t1 - t0)) -lt 4400 ] || fail "click did not bring the desktop before the timer"
wait_no_window "Zorva System 11" 10 || fail "splash never went"
xdotool search --onlyvisible --name '^Zorva Homescape$' | wc -l | grep -qx 1 || fail "more than one desktop"
xdotool windowactivate --sync "$desk" key --clearmodifiers ctrl+q
status=$(wait_exit 10) || fail "homescape did not end (second run)"
[ "$status" -eq 0 ] || fail "exit status $status (second run)"
echo "PASS"
