#!/usr/bin/env bash
# Help, about and licence in real windows: F1 opens the help, the about box
# opens at its own place, its licence window has a close box only and comes
# forward on a second click, System Info starts this desktop's program or
# says it is unavailable, and the help's "Quit" ends Homescape.
source "$(dirname "$0")/lib.sh"
e2e_start

count() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | wc -l; }
wait_count() {   # title, count
    local i
    for i in $(seq 100); do [ "$(count "$1")" -eq "$2" ] && return 0; sleep 0.1; done
    return 1
}

# No system-information program on PATH at first. The PATH folder's name
# has a blank, and what its first word names is a program too: the path must
# be started whole.
bin="$E2E_WORK/system tools"
mkdir -p "$bin"
cat >"$E2E_WORK/system" <<EOF
#!/bin/sh
echo wrong >"$E2E_WORK/sysinfo-split"
EOF
chmod +x "$E2E_WORK/system"
e2e_run env PATH="$bin" "$ZORVA_BIN/homescape"
desk=$(wait_window "Zorva Homescape" 20) || fail "no desktop window"
sleep 0.3

# 1. F1 on the desktop opens the help window.
xdotool windowactivate --sync "$desk" key --clearmodifiers F1
help=$(wait_window "Zorva System Help") || fail "F1 did not open the help window"
eval "$(xdotool getwindowgeometry --shell "$help")"
[ "$WIDTH" -eq 792 ] && [ "$HEIGHT" -eq 528 ] || fail "help window is ${WIDTH}x${HEIGHT}, expected 792x528"
sleep 0.3
shot help

# 2. Zorva Menu > About Zorva System: the about box at 2355,1950 twips (157,130 px), not centred.
#    (Alt+Z is also the access key of two desktop buttons, so the menu is opened by mouse.)
xdotool windowactivate --sync "$desk"
click_in "$desk" 30 8
sleep 0.3
xdotool key Down Return
about=$(wait_window "About Zorva Homescape") || fail "the about box did not open"
sleep 0.3
eval "$(xdotool getwindowgeometry --shell "$about")"
echo "about box client at $X,$Y"
[ "$X" -ge 157 ] && [ "$X" -le 170 ] && [ "$Y" -ge 130 ] && [ "$Y" -le 165 ] \
    || fail "about box at $X,$Y, expected its frame at 157,130"

# 3. "Zorva" (Label7) opens the licence window: a tool window with a close box only.
click_in "$about" 30 160
eula=$(wait_window "EULA") || fail "the licence window did not open"
sleep 0.3
# What the window asks of the window manager: a utility window with a close
# box and no minimize or maximize (Motif functions 8, 16; decorations 32, 64),
# kept out of the task bar by belonging to the program's window.
xprop -id "$eula" _NET_WM_WINDOW_TYPE | grep -q "= _NET_WM_WINDOW_TYPE_UTILITY" || fail "the licence window is not a tool window"
read -r _ _ flags functions decorations _ < <(xprop -id "$eula" _MOTIF_WM_HINTS | tr -d ',')
echo "Motif hints: flags $flags functions $functions decorations $decorations"
(( (flags & 3) == 3 )) || fail "the licence window leaves its buttons to the window manager"
(( (functions & 0x21) == 0x20 )) || fail "the licence window has no close box"
(( (functions & 0x18) == 0 && (decorations & 0x61) == 0 )) || fail "the licence window can be minimized or maximized"
xprop -id "$eula" _NET_WM_ALLOWED_ACTIONS | grep -q _NET_WM_ACTION_MAXIMIZE && fail "the licence window can be resized to the screen"
xprop -id "$eula" WM_TRANSIENT_FOR | grep -q "window id" || fail "the licence window would show in the task bar"
xdotool windowmove "$eula" 620 200
sleep 0.3
shot about-eula

# 4. Label7 again while the licence is open: still one licence window, now in front.
click_in "$about" 300 200   # the about box comes forward
sleep 0.3
[ "$(xdotool getactivewindow)" = "$about" ] || fail "the about box did not come forward"
click_in "$about" 30 160
sleep 0.5
[ "$(count EULA)" -eq 1 ] || fail "$(count EULA) licence windows"
[ "$(xdotool getactivewindow)" = "$eula" ] || fail "the licence window was not brought forward"

# 5. System Info with no such program: the message, and the about box stays.
click_in "$about" 361 251
wait_count "Zorva Homescape" 2 || fail "no message about system information"
sleep 0.3
shot sysinfo-unavailable
xdotool key --clearmodifiers Return
wait_count "Zorva Homescape" 1 || fail "the message did not close"
[ "$(count "About Zorva Homescape")" -eq 1 ] || fail "the about box went away"

# 6. Once a system-information program is installed, System Info starts it.
cat >"$bin/hardinfo" <<EOF
#!/bin/sh
echo started >"$E2E_WORK/sysinfo-started"
EOF
chmod +x "$bin/hardinfo"
click_in "$about" 361 251
for i in $(seq 100); do [ -s "$E2E_WORK/sysinfo-started" ] && break; sleep 0.1; done
[ -s "$E2E_WORK/sysinfo-started" ] || fail "System Info did not start hardinfo"
[ ! -e "$E2E_WORK/sysinfo-split" ] || fail "System Info split the path at its blank and started another program"
[ "$(count "Zorva Homescape")" -eq 1 ] || fail "a message showed although the program started"

# 7. The licence's close box closes it alone.
xdotool windowactivate --sync "$eula" key --clearmodifiers alt+F4
wait_no_window "EULA" || fail "the licence window did not close"
[ "$(count "About Zorva Homescape")" -eq 1 ] || fail "the about box closed with the licence"

# 8. "Quit" in the help window ends Homescape with every window.
xdotool windowactivate --sync "$help"
click_in "$help" 20 496
status=$(wait_exit 10) || fail "Homescape did not end on Quit"
[ "$status" -eq 0 ] || { cat "$E2E_WORK/app.log" >&2; fail "exit status $status"; }
echo "PASS"
