#!/usr/bin/env bash
# Zorva Photoframe in real windows: the countdown splash over the viewer, then
# a wide, a tall and a small picture opened through the real open-file dialog,
# and Exit.
source "$(dirname "$0")/lib.sh"
e2e_start

# One pixel as "r,g,b": of a window's own contents, or of the screen as shown.
rgb() { convert "$1" -format "%[fx:round(255*p{$2,$3}.r)],%[fx:round(255*p{$2,$3}.g)],%[fx:round(255*p{$2,$3}.b)]" info:; }
grey=224,224,224

pics="$E2E_WORK/pictures"
mkdir -p "$pics"
convert -size 1200x400 gradient:red-blue -bordercolor black -border 6 "$pics/wide.png"
convert -size 300x900 gradient:yellow-green -bordercolor black -border 6 "$pics/tall.jpg"
convert -size 120x90 xc:orange -bordercolor navy -border 3 "$pics/small.gif"

e2e_run "$ZORVA_BIN/photoframe"

# 1. The splash alone, then the viewer beneath it.
splash=$(wait_window "Form1" 15) || fail "no splash"
if xdotool search --onlyvisible --name '^Zorva Photoframe$' >/dev/null 2>&1; then
    fail "the viewer came with the splash"
fi
shot photoframe-splash
viewer=$(wait_window "Zorva Photoframe" 5) || fail "no viewer after the first second"
xdotool search --onlyvisible --name '^Form1$' >/dev/null || fail "the splash left with the viewer's coming"
# Clicking the viewer does not bring it above the splash.
click_in "$viewer" 30 200
sleep 0.4
shot photoframe-splash-over-viewer
import -window root "$E2E_WORK/screen.png"
# The centre of the screen is the splash's (centred, as is the viewer beneath it).
[ "$(rgb "$E2E_WORK/screen.png" 512 384)" != "$grey" ] || fail "the splash is beneath the viewer"
wait_no_window "Form1" 8 || fail "the splash did not leave"
kill -0 "$APP_PID" || fail "the program ended with the splash"
wait_window "Zorva Photoframe" 2 >/dev/null || fail "the viewer left with the splash"

# 2. Pictures through the open-file dialog: type the path, press Enter.
open_picture() {
    xdotool windowactivate --sync "$viewer"
    xdotool key --clearmodifiers alt+o
    local dialog
    dialog=$(wait_window "Open" 10) || fail "no open-file dialog"
    xdotool windowactivate --sync "$dialog"
    sleep 0.3
    xdotool type --delay 5 "$1"
    # Typed keys and Enter go to whatever holds the keyboard: once the dialog
    # opens in the pictures' folder, that is the file-name completion's list.
    sleep 0.5
    xdotool key Return
    wait_no_window "Open" 10 || fail "the dialog stayed open for $1"
    sleep 0.5
    import -window "$viewer" "$E2E_WORK/viewer.png"
}
# In the viewer's client area the picture area starts at 8,48 and is 489 x 401;
# pictures fit the 485 x 397 of it left after a 4-pixel margin right and below.
at() { rgb "$E2E_WORK/viewer.png" $((8 + $1)) $((48 + $2)); }
picture_at() { [ "$(at "$1" "$2")" != "$grey" ] || fail "$3: no picture at $1,$2"; }
background_at() { [ "$(at "$1" "$2")" = "$grey" ] || fail "$3: picture at $1,$2, where the background should be"; }

open_picture "$pics/wide.png"
shot photoframe-wide
# 1212 x 412 shrinks to 485 x 165, from the left edge, 116 pixels down.
picture_at 2 200 wide; picture_at 482 200 wide
background_at 240 100 wide; background_at 240 300 wide; background_at 487 200 wide

open_picture "$pics/tall.jpg"
shot photoframe-tall
# 312 x 912 shrinks to 136 x 397, 175 pixels in.
picture_at 242 2 tall; picture_at 242 394 tall
background_at 170 200 tall; background_at 315 200 tall; background_at 242 399 tall
background_at 50 200 tall   # nothing left of the wide picture

open_picture "$pics/small.gif"
shot photoframe-small
# 126 x 96 at its own size, centred in the reduced area: from 180,151.
picture_at 242 198 small; picture_at 182 153 small; picture_at 303 244 small
background_at 176 198 small; background_at 309 198 small; background_at 242 147 small; background_at 242 250 small
background_at 242 10 small   # nothing left of the tall picture

# 3. Exit asks first; Yes ends the program.
xdotool windowactivate --sync "$viewer"
xdotool key --clearmodifiers alt+x
box=$(wait_window "Exit" 10) || fail "no exit question"
shot photoframe-exit
xdotool windowactivate --sync "$box" 2>/dev/null || true
xdotool key Return
# Not in a $(...): only this shell can collect the program's status.
wait_exit 10 >"$E2E_WORK/status" || fail "the program did not end"
[ "$(cat "$E2E_WORK/status")" = 0 ] || fail "exit status $(cat "$E2E_WORK/status")"
echo "PASS"
