#!/usr/bin/env bash
# The file copier in real windows: the desktop's Edit menu opens it, a file
# is chosen through the real open-file dialog, a folder through the
# directory list's keys, and Copy puts the file there.
source "$(dirname "$0")/lib.sh"
e2e_start

mkdir -p "$E2E_WORK/src" "$E2E_WORK/zz-target"
head -c 300000 /dev/urandom >"$E2E_WORK/src/report.bin"
echo "old" >"$E2E_WORK/zz-target/report.bin"

cd "$E2E_WORK"   # the copier starts in the program's current directory
e2e_run "$ZORVA_BIN/homescape"
desk=$(wait_window "Zorva Homescape" 20) || fail "no desktop window"
sleep 0.3
xdotool windowactivate --sync "$desk" key --clearmodifiers alt+e
sleep 0.3
xdotool key c
win=$(wait_window "Zorva File Copy") || fail "Edit > Copy a file opened no window"
eval "$(xdotool getwindowgeometry --shell "$win")"
[ "$WIDTH" -eq 642 ] && [ "$HEIGHT" -eq 428 ] || fail "window is ${WIDTH}x${HEIGHT}, expected 642x428"
sleep 0.3
shot filecopy-loaded

# Browse: the real dialog; its file name field takes the path.
click_in "$win" 104 336
dialog=$(wait_window "Open") || fail "Browse opened no dialog"
sleep 0.5
xdotool type --delay 10 "$E2E_WORK/src/report.bin"
xdotool key Return
wait_no_window "Open" 5 || fail "the dialog stayed open"

# The directory list: a click selects, End goes to the last folder, Enter opens it.
click_in "$win" 300 45
xdotool key End Return
sleep 0.3
shot filecopy-chosen

click_in "$win" 192 336    # Copy File to Target Directory
for i in $(seq 100); do
    cmp -s "$E2E_WORK/src/report.bin" "$E2E_WORK/zz-target/report.bin" && break
    sleep 0.05
done
cmp -s "$E2E_WORK/src/report.bin" "$E2E_WORK/zz-target/report.bin" || fail "the file was not copied into zz-target"
[ "$(ls -A "$E2E_WORK/zz-target")" = "report.bin" ] || fail "stray files: $(ls -A "$E2E_WORK/zz-target")"
# A successful copy shows nothing.
sleep 0.3
[ "$(xdotool search --onlyvisible --name '^Zorva File Copy$' | wc -l)" -eq 1 ] || fail "a message appeared after a good copy"
shot filecopy-copied

xdotool windowactivate --sync "$desk" key --clearmodifiers ctrl+q
wait_exit 10 >"$E2E_WORK/rc" || fail "Homescape did not end on Ctrl+Q"
[ "$(cat "$E2E_WORK/rc")" = 0 ] || fail "Homescape ended with status $(cat "$E2E_WORK/rc")"
echo "PASS"
