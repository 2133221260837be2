#!/bin/bash
# Homescape's utility windows in real windows: the five entries that open the
# command prompt, the print center and the system profiler; what each window
# does; "Q" and "Quit" end Homescape.
source "$(dirname "$0")/lib.sh"
e2e_start

start_homescape() {
    e2e_run "$ZORVA_BIN/homescape"
    # The splash's timer shows the desktop again when it ends, which would
    # bring the desktop above a window opened before: wait for it.
    desk=$(wait_window "Zorva Homescape" 20) || fail "no desktop window"
    wait_no_window "Zorva System 11" 10 || fail "the splash stayed"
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

# Waits (up to 5 s) for exactly $2 visible windows titled $1.
wait_count() {
    local i
    for i in $(seq 100); do
        [ "$(count_windows "$1")" -eq "$2" ] && return 0
        sleep 0.05
    done
    return 1
}

# Number of colours in a part of a window (x y w h relative to it).
colours_in() {
    local win=$1 x=$2 y=$3 w=$4 h=$5 ax ay
    ax=$(xwininfo -id "$win" | awk '/Absolute upper-left X/ {print $4}')
    ay=$(xwininfo -id "$win" | awk '/Absolute upper-left Y/ {print $4}')
    import -window root -crop "${w}x${h}+$((ax + x))+$((ay + y))" png:- | convert png:- -format %k info:
}

# Waits (up to 5 s) until the number of colours in a part of a window
# compares to $6 as $7 says (-eq, -gt ...): windows paint a little after they map.
wait_colours() {
    local i n
    for i in $(seq 50); do
        n=$(colours_in "$1" "$2" "$3" "$4" "$5")
        [ "$n" "$7" "$6" ] && return 0
        sleep 0.1
    done
    return 1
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
    fail "$2 did not come to the front (active: $active $(xdotool getwindowname "$active" 2>/dev/null || true))"
}

# ---------------------------------------------------------------- run 1
start_homescape

# 1. Zorva Menu > Services > Command prompt: "CMD", typing goes straight in
#    and shows in large letters above.
services_entry 1
cmd=$(wait_window "CMD") || fail "Command prompt did not open"
is_centred "$cmd" || fail "CMD is not centred"
expect_front "$cmd" "CMD"
wait_colours "$cmd" 40 48 370 340 1 -eq || { shot utilities-cmd-first; fail "the display is not empty at first"; }
xdotool type --delay 30 "dir c:"
xdotool key Return
xdotool type --delay 30 "hello"
wait_colours "$cmd" 40 48 370 340 1 -gt || fail "the display does not show the typing"
shot utilities-cmd
xdotool key ctrl+a BackSpace
wait_colours "$cmd" 40 48 370 340 1 -eq || fail "the display kept text after the input was emptied"
xdotool type --delay 30 "ver"

# 2. Zorva Menu > Services > System Profiler.
services_entry 2
prof=$(wait_window "Zorva System Profiler") || fail "System Profiler did not open"
is_centred "$prof" || fail "the profiler is not centred"
wait_colours "$prof" 0 352 217 57 1 -eq || fail "the profiler's build text is not empty at first"
click_in "$prof" 250 392                 # "3.6 (B252)"
wait_colours "$prof" 0 352 217 57 1 -gt || fail "the build text did not appear"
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
wait_colours "$cmd" 40 48 370 340 1 -gt || fail "the command prompt lost its text"

# 4. Zorva HD > Applications > Print Center: print, then the version boxes.
xdotool windowactivate --sync "$hd"
click_in "$hd" 232 140                   # Applications
apps=$(wait_window "Applications") || fail "Applications did not open"
click_in "$apps" 64 88                   # Print Center
pc=$(wait_window "Print Center") || fail "Print Center did not open"
is_centred "$pc" || fail "the print center is not centred"
expect_front "$pc" "the print center"
xdotool type --delay 20 "Printed from the Print Center"
sleep 0.2
shot utilities-printcenter
# Qt Print Support comes with the print module, at the first print only.
grep -q libQt6PrintSupport "/proc/$APP_PID/maps" && fail "printing was loaded before the first print"
click_in "$pc" 368 280                   # Print
wait_count "Zorva Homescape" 2 || fail "no message naming the printed file"
grep -q zorva-print.so "/proc/$APP_PID/maps" || fail "the print went past the print module"
pdf=$(ls "$HOME"/Documents/*.pdf 2>/dev/null | head -n1 || true)
[ -n "$pdf" ] || fail "nothing was printed"
pdftotext "$pdf" - | grep -q "Printed from the Print Center" || fail "the printed page lacks the text"
xdotool key --clearmodifiers Return
wait_count "Zorva Homescape" 1 || fail "the printing message stayed open"

click_in "$pc" 358 378                   # v 3.0
wait_count "Zorva Homescape" 2 || fail "no version box"
box1=$(xdotool search --onlyvisible --name '^Zorva Homescape$' | grep -vx "$desk")
sleep 0.3
shot utilities-version
xdotool key --clearmodifiers Return
# The copyright box, only once the version box is gone.
for i in $(seq 100); do
    box2=$(xdotool search --onlyvisible --name '^Zorva Homescape$' | grep -vx "$desk" || true)
    [ -n "$box2" ] && [ "$box2" != "$box1" ] && break
    sleep 0.05
done
[ -n "$box2" ] && [ "$box2" != "$box1" ] || fail "no copyright box after the version box"
[ "$(count_windows 'Zorva Homescape')" -eq 2 ] || fail "both boxes at once"
sleep 0.3
shot utilities-copyright
xdotool key --clearmodifiers Return
wait_count "Zorva Homescape" 1 || fail "a message box stayed open"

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
status=$(wait_exit 10) || { shot utilities-quit-failed; fail "Homescape did not end on Quit"; }
[ "$status" -eq 0 ] || fail "exit status $status after Quit"
[ "$(count_windows 'Zorva Homescape')" -eq 0 ] || fail "the desktop is still shown after Quit"
echo "PASS"
