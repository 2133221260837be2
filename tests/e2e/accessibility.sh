#!/usr/bin/env bash
# What a screen reader finds, over AT-SPI on a private session bus: the
# desktop window's controls and each of Dialboard's tab pages, every
# captioned control by its name and role. Debian's python3 (python3-pyatspi).
source "$(dirname "$0")/lib.sh"
e2e_start
here=$(dirname "$0")

# A session bus of our own; the accessibility bus is started from it.
dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$E2E_WORK/bus" >/dev/null 2>&1 &
E2E_PIDS+=($!)
for i in $(seq 50); do [ -s "$E2E_WORK/bus" ] && break; sleep 0.1; done
[ -s "$E2E_WORK/bus" ] || fail "no session bus"
export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$E2E_WORK/bus")
# Qt and the toolkit bridge talk to assistive tools only when told one runs.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 NO_AT_BRIDGE=0
gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
    --method org.freedesktop.DBus.Properties.Set org.a11y.Status IsEnabled '<true>' >/dev/null 2>&1 || true

# The desktop: after the splash, the desktop window's captioned controls.
cat >"$E2E_WORK/desktop.expect" <<'LIST'
label	Notes area:
label	Print:
label	5.1
text	Notes area
push button	Zorva Browser
push button	Recycle Bin
push button	Zorva Works 7
push button	WordPad
push button	Zorva Deskwork
push button	Zorva HD
panel	Launcher
panel	Disks/Functions
LIST
e2e_run "$ZORVA_BIN/homescape"
wait_window "Zorva Homescape" 20 >/dev/null || fail "no desktop window"
/usr/bin/python3 "$here/a11y_tree.py" "Zorva Homescape" "Zorva Homescape" "$E2E_WORK/desktop.expect" \
    >"$ZORVA_ARTIFACTS/a11y-desktop.txt" 2>&1 || { cat "$ZORVA_ARTIFACTS/a11y-desktop.txt"; fail "desktop tree"; }
grep -E "^--- |FAIL" "$ZORVA_ARTIFACTS/a11y-desktop.txt"
kill "$APP_PID"

# Dialboard: every page tab pressed in turn, and the controls of its pages.
cat >"$E2E_WORK/dialboard.expect" <<'LIST'
page tab	General Controls
page tab	Monitors and Sound
check box	Show desktop when in background
panel	Desktop
push button	Launch ZorvaFX
label	Date:
text	Date
text	Time
text	Turn on at
text	Turn off at
list	Set up file extension
list	Open in
list	Select extensions
text	New Extension's name
combo box	Monitor Profile
slider	Volume
list	Resolution
push button	Quit
LIST
e2e_run "$ZORVA_BIN/dialboard"
wait_window "Zorva Dialboard" 20 >/dev/null || fail "no Dialboard window"
/usr/bin/python3 "$here/a11y_tree.py" "Zorva Dialboard" "Zorva Dialboard" "$E2E_WORK/dialboard.expect" --tabs \
    >"$ZORVA_ARTIFACTS/a11y-dialboard.txt" 2>&1 || { cat "$ZORVA_ARTIFACTS/a11y-dialboard.txt"; fail "Dialboard tree"; }
grep -E "^--- |FAIL" "$ZORVA_ARTIFACTS/a11y-dialboard.txt"

# The controls' own announcements of what changed (captions, drawings,
# states), with the bridge to assistive tools running as here.
controls="$ZORVA_BIN/../tests/platform/tst_controls"
if [ -x "$controls" ]; then
    QT_QPA_PLATFORM=xcb "$controls" announcesChanges >"$ZORVA_ARTIFACTS/a11y-announcements.txt" 2>&1 ||
        { cat "$ZORVA_ARTIFACTS/a11y-announcements.txt"; fail "announcements"; }
    grep -q "Totals: .* 0 failed, 0 skipped" "$ZORVA_ARTIFACTS/a11y-announcements.txt" ||
        { cat "$ZORVA_ARTIFACTS/a11y-announcements.txt"; fail "announcements were not checked"; }
fi
echo "PASS"
