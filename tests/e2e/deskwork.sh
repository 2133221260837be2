#!/usr/bin/env bash
# Zorva Deskwork in real windows: the start window, the sketch with strokes of
# every width, the word processor taking typing, Print, Open and Ctrl+Q.
source "$(dirname "$0")/lib.sh"
e2e_start

# The colour of one pixel of a window, as ImageMagick names it.
pixel() { import -window "$1" "$E2E_WORK/px.png" && convert "$E2E_WORK/px.png" -format "%[pixel:p{$2,$3}]" info:; }
is_black() { case "$(pixel "$@")" in black|"gray(0)"|"srgb(0,0,0)"|"rgb(0,0,0)") return 0 ;; *) return 1 ;; esac; }

docs="$E2E_WORK/docs"
mkdir -p "$docs"
cd "$docs"
e2e_run "$ZORVA_BIN/deskwork"

# 1. The start window.
start=$(wait_window "Zorva Deskwork" 15) || fail "no start window"
sleep 0.3
eval "$(xdotool getwindowgeometry --shell "$start")"
[ "$WIDTH" -eq 387 ] && [ "$HEIGHT" -eq 396 ] || fail "start window is ${WIDTH}x${HEIGHT}, expected 387x396"
shot deskwork-start

# 2. The sketch: a trail at each width, then a fan with the left button down.
click_in "$start" 160 232
sketch=$(wait_window "Zorva Sketch" 10) || fail "no sketch window"
xdotool windowactivate --sync "$sketch"
sleep 0.3
trail() { local x; for x in $(seq 40 8 330); do xdotool mousemove --window "$sketch" "$x" "$1"; done; }
width() { xdotool key --clearmodifiers alt+d; sleep 0.3; xdotool key "$1"; sleep 0.2; }
trail 80
width 2; trail 120
width 3; trail 160
xdotool mousemove --window "$sketch" 100 250 mousedown 1
for x in $(seq 100 25 300); do xdotool mousemove --window "$sketch" "$x" 250; done
xdotool mouseup 1
width 1; trail 290
sleep 0.3
shot deskwork-sketch
is_black "$sketch" 40 160 && is_black "$sketch" 41 161 && is_black "$sketch" 39 159 || fail "no 3-pixel dot at (40,160)"
is_black "$sketch" 40 80 || fail "no dot at (40,80)"
! is_black "$sketch" 150 125 || fail "a line was drawn without a button"
is_black "$sketch" 100 250 || fail "no end of a line at (100,250)"

# 3. The word processor replaces the start window; the program goes on.
# Chosen from the keyboard: the "&About" label's Alt+A takes the focus from
# "&Zorva Sketch" (clicked last) to "Z&orva Word", the next in the tab order.
xdotool windowactivate --sync "$start"
sleep 0.3
xdotool key --clearmodifiers alt+a
sleep 0.2
xdotool key space
word=$(wait_window "ZorvaWord" 10) || fail "no word processor"
wait_no_window "Zorva Deskwork" 5 || fail "start window still shown"
kill -0 "$APP_PID" || fail "deskwork ended when the start window went"
xdotool windowactivate --sync "$word"
sleep 0.3
xdotool type --delay 15 "Typed into ZorvaWord"
sleep 0.3
shot deskwork-word

# 4. Print: without a printer the page becomes a PDF holding the typed text.
xdotool key --clearmodifiers ctrl+p
box=$(wait_window "Zorva Deskwork" 10) || fail "no message after printing"
pdf=$(find "$HOME" -name '*.pdf' | head -n1)
[ -n "$pdf" ] || fail "no PDF was printed"
pdftotext "$pdf" - | grep -q "Typed into ZorvaWord" || fail "the printed page lacks the typed text"
xdotool windowactivate --sync "$box" key Return
wait_no_window "Zorva Deskwork" 5 || fail "print message stayed"

# 5. Open leaves an empty document.txt in the working directory.
[ ! -e "$docs/document.txt" ] || fail "document.txt existed before Open"
xdotool windowactivate --sync "$word" key --clearmodifiers ctrl+o
box=$(wait_window "Zorva Deskwork" 10) || fail "no Document loaded message"
[ -f "$docs/document.txt" ] && [ ! -s "$docs/document.txt" ] || fail "no empty document.txt"
shot deskwork-open
xdotool windowactivate --sync "$box" key Return
wait_no_window "Zorva Deskwork" 5 || fail "open message stayed"

# 6. Ctrl+Q ends the program with every window, status 0.
xdotool windowactivate --sync "$word" key --clearmodifiers ctrl+q
# Not inside $(...): only this shell can collect the program's exit status.
wait_exit 10 >"$E2E_WORK/status" || fail "deskwork did not end on Ctrl+Q"
status=$(cat "$E2E_WORK/status")
[ "$status" = 0 ] || fail "exit status $status"
wait_no_window "Zorva Sketch" 5 || fail "the sketch outlived the program"
echo "PASS"
