#!/usr/bin/env bash
# The platform on a real X server: a middle-click paste into Homescape's notes
# with no, a live and a vanished owner of the primary selection; WordPad from
# the desktop starts minimized.
source "$(dirname "$0")/lib.sh"
e2e_start

# A write.exe that starts a window as a child, not by exec: the window's
# _NET_WM_PID is then a descendant of the process that was launched.
stubs="$E2E_WORK/stubs"
mkdir -p "$stubs"
printf '#!/bin/sh\n"%s/machinfo" &\nwait\n' "$ZORVA_BIN" >"$stubs/write.exe"
chmod +x "$stubs/write.exe"
export PATH="$stubs:$PATH"

e2e_run "$ZORVA_BIN/homescape"
splash=$(wait_window "Zorva System 11" 15) || fail "no splash window"
click_in "$splash" 200 80
desk=$(wait_window "Zorva Homescape" 10) || fail "no desktop window"
sleep 0.3

middle_click_notes() {
    xdotool mousemove --window "$desk" 100 120 click 2
    sleep 0.5
    kill -0 "$APP_PID" 2>/dev/null || fail "homescape died on a middle-click ($1)"
}

# 1. Nobody owns the selection yet.
middle_click_notes "no owner"

# 2. Notejot selects text and owns the selection: the middle button pastes it.
"$ZORVA_BIN/notejot" >>"$E2E_WORK/notejot.log" 2>&1 &
owner=$!
E2E_PIDS+=($owner)
note=$(wait_window "Notejot" 15) || fail "no Notejot window"
xdotool windowactivate --sync "$note" type --delay 10 "pasted words"
xdotool key --clearmodifiers shift+Home
sleep 0.3
middle_click_notes "live owner"

# 3. The owner is gone without handing the selection on.
kill -9 "$owner"
wait "$owner" 2>/dev/null || true
sleep 0.3
middle_click_notes "vanished owner"
shot platform-middle-click

# What the notes hold: printed, the page becomes a PDF.
click_in "$desk" 104 42
for i in $(seq 100); do
    [ "$(xdotool search --onlyvisible --name '^Zorva Homescape$' | wc -l)" -ge 2 ] && break
    sleep 0.1
done
pdf=$(ls "$HOME"/Documents/*.pdf 2>/dev/null | head -n1 || true)
[ -n "$pdf" ] || fail "no PDF was printed"
[ "$(pdftotext "$pdf" - | grep -o "pasted words" | wc -l)" -eq 1 ] || fail "the notes do not hold the pasted words once"
xdotool key --clearmodifiers Return
sleep 0.3

# 4. WordPad (write.exe) starts minimized: its window is iconified as it maps.
xdotool windowactivate --sync "$desk" key --clearmodifiers alt+w
win=""
for i in $(seq 150); do
    win=$(xdotool search --name '^About this computer$' 2>/dev/null | head -n1 || true)
    [ -n "$win" ] && break
    sleep 0.1
done
[ -n "$win" ] || fail "write.exe did not open a window"
state=""
for i in $(seq 50); do
    state=$(xprop -id "$win" WM_STATE 2>/dev/null | sed -n 's/.*window state: //p')
    [ "$state" = Iconic ] && break
    sleep 0.1
done
shot platform-minimized
[ "$state" = Iconic ] || fail "the launched window is '$state', not minimized"
kill -0 "$APP_PID" || fail "homescape died"
echo "PASS"
