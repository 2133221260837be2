#!/bin/bash
# machinfo, notejot and startbar in real windows: each opens with its caption
# and ends with exit status 0 when its window is closed; startbar starts the
# Notepad it finds on PATH.
source "$(dirname "$0")/lib.sh"
e2e_start

# Closes the window with the window manager's Alt+F4 and expects exit status 0.
close_and_expect_exit() {
    local id=$1 what=$2
    xdotool windowactivate --sync "$id" key --clearmodifiers alt+F4
    wait_exit 10 >"$E2E_WORK/rc" || fail "$what did not end after its window was closed"
    [ "$(cat "$E2E_WORK/rc")" = 0 ] || fail "$what ended with status $(cat "$E2E_WORK/rc")"
}

# machinfo: the three labels fill on click.
e2e_run "$ZORVA_BIN/machinfo"
id=$(wait_window "About this computer" 15) || fail "machinfo: no window 'About this computer'"
click_in "$id" 240 110     # Label3, left of "Build 8A50"
click_in "$id" 200 272     # Label26, in System Information
click_in "$id" 400 268     # Label22, the program folder
sleep 0.3
shot machinfo
close_and_expect_exit "$id" machinfo

# notejot: closed by its border, then ended by Quit.
e2e_run "$ZORVA_BIN/notejot"
id=$(wait_window "Notejot" 15) || fail "notejot: no window 'Notejot'"
xdotool windowactivate --sync "$id" type --delay 20 "typed at once"
shot notejot
close_and_expect_exit "$id" notejot

e2e_run "$ZORVA_BIN/notejot"
id=$(wait_window "Notejot" 15) || fail "notejot: no window 'Notejot' on the second start"
click_in "$id" 328 440     # Quit
wait_exit 10 >"$E2E_WORK/rc" || fail "notejot: Quit did not end the program"
[ "$(cat "$E2E_WORK/rc")" = 0 ] || fail "notejot: Quit ended with status $(cat "$E2E_WORK/rc")"

# startbar: the lower Notepad starts the notepad.exe found first on PATH.
stubs="$E2E_WORK/stubs"
mkdir -p "$stubs"
cat >"$stubs/notepad.exe" <<STUB
#!/bin/sh
echo started >>"$E2E_WORK/notepad.marker"
STUB
chmod +x "$stubs/notepad.exe"
PATH="$stubs:$PATH" e2e_run "$ZORVA_BIN/startbar"
id=$(wait_window "ZorvaLaunch" 15) || fail "startbar: no window 'ZorvaLaunch'"
shot startbar
click_in "$id" 76 220      # lower-row Notepad
for _ in $(seq 100); do [ -s "$E2E_WORK/notepad.marker" ] && break; sleep 0.05; done
[ "$(cat "$E2E_WORK/notepad.marker" 2>/dev/null)" = started ] || fail "startbar: Notepad was not started"
wait_window "ZorvaLaunch" 2 >/dev/null || fail "startbar: the launcher closed after a launch"
close_and_expect_exit "$id" startbar
echo "PASS"
