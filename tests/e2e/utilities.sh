#!/bin/bash
# Homescape's utility windows in real windows: the five entries that open the
# command prompt, the print center and the system profiler; what each window
# does; "Q" and "Quit" end Homescape.
source "$(dirname "$0")/lib.sh"
e2e_start

start_homescape() {
    e2e_run "$ZORVA_BIN/homescape"
    local splash
    splash=$(wait_window "Zorva System 11" 15) || fail "no splash window"
    click_in "$splash" 200 80
    desk=$(wait_window "Zorva Homescape" 20) || fail "no desktop window"
    eval "$(xdotool getwindowgeometry --shell "$desk")"
    desk_menu=$(( HEIGHT - 436 ))   # the client area is 436 pixels high; above it the menu bar
    sleep 0.3
}

# Zorva Menu > Services > the entry $1 places below its first one.
services_entry() {
    xdotool windowactivate --sync "$desk"
    click_in "$desk" 30 $(( desk_menu / 2 ))
    sleep 0.3
    xdotool key Down Down Down Right
    sleep 0.3
    local i
    for i in $(seq "$1"); do xdotool key Down; done
    xdotool key Return
}

count_windows() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | wc -l; }

# Number of colours in a part of a window (x y w h relative to it).
colours_in() {
    local win=$1 x=$2 y=$3 w=$4 h=$5 ax ay
    ax=$(xwininfo -id "$win" | awk '/Absolute upper-left X/ {print $4}')
    ay=$(xwininfo -id "$win" | awk '/Absolute upper-left Y/ {print $4}')
    import -window root -crop "${w}x${h}+$((ax + x))+$((ay + y))" png:- | convert png:- -format %k info:
}

# Centred on the screen (1024x768), give or take the frame.
is_centred() {
    local x y w h cx cy
    read -r x y w h < <(xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}')
    cx=$(( x + w / 2 )) cy=$(( y + h / 2 ))
    [ $(( cx > 512 ? cx - 512 : 512 - cx )) -le 16 ] && [ $(( cy > 384 ? cy - 384 : 384 - cy )) -le 24 ]
}

expect_front() {
    local active
    for i in $(seq 40); do
        active=$(xdotool getactivewindow 2>/dev/null || true)
        [ "$active" = "$1" ] && return 0
        sleep 0.05
    done
    fail "$2 did not come to the front"
}

# ---------------------------------------------------------------- run 1
start_homescape

# 1. Zorva Menu > Services > Command prompt: "CMD", typing goes straight in
#    and shows in large letters above.
services_entry 1
cmd=$(wait_window "CMD") || fail "Command prompt did not open"
is_centred "$cmd" || fail "CMD is not centred"
sleep 0.3
[ "$(colours_in "$cmd" 40 48 370 340)" -eq 1 ] || fail "the display is not empty at first"
xdotool type --delay 30 "dir c:"
xdotool key Return
xdotool type --delay 30 "hello"
sleep 0.3
[ "$(colours_in "$cmd" 40 48 370 340)" -gt 1 ] || fail "the display does not show the typing"
shot utilities-cmd
xdotool key ctrl+a BackSpace
sleep 0.3
[ "$(colours_in "$cmd" 40 48 370 340)" -eq 1 ] || fail "the display kept text after the input was emptied"
xdotool type --delay 30 "ver"

# 2. Zorva Menu > Services > System Profiler.
services_entry 2
prof=$(wait_window "Zorva System Profiler") || fail "System Profiler did not open"
is_centred "$prof" || fail "the profiler is not centred"
sleep 0.3
before=$(colours_in "$prof" 0 352 217 57)
click_in "$prof" 250 392                 # "3.6 (B252)"
sleep 0.3
[ "$(colours_in "$prof" 0 352 217 57)" -gt "$before" ] || fail "the build text did not appear"
shot utilities-profiler

# 3. Zorva HD > System Folder > Command prompt: the same CMD, to the front.
xdotool windowactivate --sync "$desk"
click_in "$desk" 628 $(( desk_menu + 124 ))   # Zorva HD
hd=$(wait_window "Zorva HD") || fail "Zorva HD did not open"
click_in "$hd" 144 208                   # System Folder
sys=$(wait_window "System Folder") || fail "System Folder did not open"
click_in "$sys" 104 84                   # Command prompt
expect_front "$cmd" "CMD"
[ "$(count_windows CMD)" -eq 1 ] || fail "a second command prompt opened"
[ "$(colours_in "$cmd" 40 48 370 340)" -gt 1 ] || fail "the command prompt lost its text"

# 4. Zorva HD > Applications > Print Center: print, then the version boxes.
xdotool windowactivate --sync "$hd"
click_in "$hd" 232 140                   # Applications
apps=$(wait_window "Applications") || fail "Applications did not open"
click_in "$apps" 64 88                   # Print Center
pc=$(wait_window "Print Center") || fail "Print Center did not open"
is_centred "$pc" || fail "the print center is not centred"
sleep 0.3
xdotool type --delay 20 "Printed from the Print Center"
sleep 0.2
shot utilities-printcenter
click_in "$pc" 368 280                   # Print
for i in $(seq 100); do [ "$(count_windows 'Zorva Homescape')" -ge 2 ] && break; sleep 0.1; done
pdf=$(ls "$HOME"/Documents/*.pdf 2>/dev/null | head -n1 || true)
[ -n "$pdf" ] || fail "nothing was printed"
pdftotext "$pdf" - | grep -q "Printed from the Print Center" || fail "the printed page lacks the text"
xdotool key --clearmodifiers Return
for i in $(seq 40); do [ "$(count_windows 'Zorva Homescape')" -eq 1 ] && break; sleep 0.05; done

click_in "$pc" 358 378                   # v 3.0
for i in $(seq 100); do [ "$(count_windows 'Zorva Homescape')" -ge 2 ] && break; sleep 0.05; done
[ "$(count_windows 'Zorva Homescape')" -eq 2 ] || fail "no version box"
sleep 0.3
shot utilities-version
xdotool key --clearmodifiers Return
sleep 0.5
[ "$(count_windows 'Zorva Homescape')" -eq 2 ] || fail "no copyright box after the version box"
shot utilities-copyright
xdotool key --clearmodifiers Return
sleep 0.5
[ "$(count_windows 'Zorva Homescape')" -eq 1 ] || fail "a message box stayed open"

# 5. Applications > Zorva System Profiler: the same profiler, to the front.
xdotool windowactivate --sync "$apps"
click_in "$apps" 64 164
expect_front "$prof" "the profiler"
[ "$(count_windows 'Zorva System Profiler')" -eq 1 ] || fail "a second profiler opened"
shot utilities-all

# "Q" ends Homescape with every window.
xdotool windowactivate --sync "$cmd"
click_in "$cmd" 356 16
status=$(wait_exit 10) || fail "Homescape did not end on Q"
[ "$status" -eq 0 ] || fail "exit status $status after Q"
for t in CMD "Zorva Homescape" "Print Center" "Zorva System Profiler" Applications; do
    [ "$(count_windows "$t")" -eq 0 ] || fail "$t still shown after Q"
done

# ---------------------------------------------------------------- run 2
# "Quit" of the profiler ends Homescape too.
start_homescape
services_entry 2
prof=$(wait_window "Zorva System Profiler") || fail "System Profiler did not open (second run)"
sleep 0.3
click_in "$prof" 364 396                 # Quit
status=$(wait_exit 10) || fail "Homescape did not end on Quit"
[ "$status" -eq 0 ] || fail "exit status $status after Quit"
[ "$(count_windows 'Zorva Homescape')" -eq 0 ] || fail "the desktop is still shown after Quit"
echo "PASS"
