#!/usr/bin/env bash
# Builds the Debian packages from the build folder and checks what a user's
# system gets: Debian's own checker finds no error and no warning; the
# suite's package does not pull in the web engine (it recommends the
# browser's package, which does); each program has its desktop entry, icons
# at every size, AppStream metadata and manual page (both validators pass);
# every binary finds its libraries; an installed program answers --version;
# and installed Homescape, asked for its browser window, names the package
# to install when the browser's package is absent and opens the window when
# it is there. Arguments: the deliverables (target names).
set -uo pipefail
: "${ZORVA_BUILD:?ZORVA_BUILD must name the build folder}"
: "${ZORVA_ICON_SIZES:?}"
: "${ZORVA_SUITE_PACKAGE:?}"
: "${ZORVA_BROWSER_PACKAGE:?}"
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }
[ $# -gt 0 ] || fail "no programs named"

work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
cpack --config "$ZORVA_BUILD/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 \
    || { cat "$work/cpack.log"; fail "cpack failed"; }
suite=$(ls "$work"/out/"${ZORVA_SUITE_PACKAGE}"_*.deb 2>/dev/null | head -n1)
browser=$(ls "$work"/out/"${ZORVA_BROWSER_PACKAGE}"_*.deb 2>/dev/null | head -n1)
[ -n "$suite" ] || fail "no $ZORVA_SUITE_PACKAGE package was made: $(ls "$work/out")"
[ -n "$browser" ] || fail "no $ZORVA_BROWSER_PACKAGE package was made: $(ls "$work/out")"
[ "$(ls "$work"/out/*.deb | wc -l)" -eq 2 ] || fail "packages other than the two: $(ls "$work/out")"
echo "packages: $(basename "$suite") $(basename "$browser")"

# Debian's checker, as a user would run it: errors and warnings fail,
# informational tags are shown.
lintian --display-info --tag-display-limit 0 "$suite" "$browser" >"$work/lintian.log" 2>&1
sed 's/^/lintian: /' "$work/lintian.log"
grep -qE '^[EW]: ' "$work/lintian.log" && fail "lintian reports errors or warnings"

# Dependencies: computed from the binaries, plus what is loaded at run time.
field() { dpkg-deb -f "$1" "$2"; }
has() { grep -qE "(^|, )$1( |,|$)" <<<"$2"; }
depends=$(field "$suite" Depends)
echo "$ZORVA_SUITE_PACKAGE Depends: $depends"
for d in libqt6widgets6 libqt6gui6 libqt6svg6 libc6 qt6-wayland fonts-liberation2; do
    has "$d" "$depends" || fail "$ZORVA_SUITE_PACKAGE: Depends lacks $d"
done
grep -qi webengine <<<"$depends" && fail "$ZORVA_SUITE_PACKAGE depends on the web engine"
has "$ZORVA_BROWSER_PACKAGE" "$(field "$suite" Recommends)" || fail "$ZORVA_SUITE_PACKAGE does not recommend $ZORVA_BROWSER_PACKAGE"
bdepends=$(field "$browser" Depends)
echo "$ZORVA_BROWSER_PACKAGE Depends: $bdepends"
for d in libqt6webenginecore6 libqt6webenginewidgets6 "$ZORVA_SUITE_PACKAGE"; do
    has "$d" "$bdepends" || fail "$ZORVA_BROWSER_PACKAGE: Depends lacks $d"
done

contents() { dpkg-deb -c "$1" | awk '{print $6}'; }
for deb in "$suite" "$browser"; do
    pkg=$(field "$deb" Package)
    files=$(contents "$deb")
    # Nothing outside /usr, nothing from the build machine.
    grep -vE '^\./(usr(/.*)?)?$' <<<"$files" && fail "$pkg: files outside /usr"
    grep -q "$ZORVA_BUILD" <<<"$files" && fail "$pkg: build paths in the package"
    for f in copyright changelog.gz; do
        grep -qx "\./usr/share/doc/$pkg/$f" <<<"$files" || fail "$pkg: no /usr/share/doc/$pkg/$f"
    done
done
# The engine's module is in its own package only.
grep -q 'zorva-browser\.so' <<<"$(contents "$suite")" && fail "$ZORVA_SUITE_PACKAGE holds the browser module"
grep -q 'zorva-browser\.so' <<<"$(contents "$browser")" || fail "$ZORVA_BROWSER_PACKAGE lacks the browser module"

root="$work/root"
dpkg -x "$suite" "$root" || fail "dpkg -x failed"
usr="$root/usr"

for t in "$@"; do
    entry="$usr/share/applications/$t.desktop"
    [ -f "$entry" ] || fail "$t: no desktop entry"
    desktop-file-validate "$entry" || fail "$t: desktop entry does not validate"
    exe=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
    [ -x "$usr/bin/$exe" ] || fail "$t: Exec=$exe is not installed in /usr/bin"
    [ -f "$usr/share/man/man1/$exe.1.gz" ] || fail "$t: no manual page"
    man -l "$usr/share/man/man1/$exe.1.gz" 2>/dev/null | grep -q -- "--version" || fail "$t: manual page lacks the options"
    icon=$(sed -n 's/^Icon=//p' "$entry")
    [ -f "$usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "$t: no scalable icon $icon"
    for s in $ZORVA_ICON_SIZES; do
        png="$usr/share/icons/hicolor/${s}x${s}/apps/$icon.png"
        [ -f "$png" ] || fail "$t: no ${s}x${s} icon"
        [ "$(identify -format '%wx%h' "$png")" = "${s}x${s}" ] || fail "$t: $png is not ${s}x${s}"
    done
    grep -l "<launchable type=\"desktop-id\">$t.desktop</launchable>" "$usr"/share/metainfo/*.metainfo.xml >/dev/null 2>&1 \
        || fail "$t: no AppStream metadata launches it"
done
appstreamcli validate --no-net "$usr"/share/metainfo/*.metainfo.xml || fail "AppStream metadata does not validate"
# Only the programs are on the PATH; helpers have no manual page to go with them.
for f in "$usr"/bin/*; do
    [ -f "$usr/share/man/man1/$(basename "$f").1.gz" ] || fail "$(basename "$f") is on the PATH without a manual page"
done

# An installed program runs: no display needed for --version.
first=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$usr/share/applications/$1.desktop")
out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$usr/bin/$first" --version) || fail "installed $first --version failed"
echo "installed $first --version: $out"
grep -qE '^.+ [0-9]+\.[0-9]+\.[0-9]+$' <<<"$out" || fail "installed $first --version: '$out'"

# Every binary of both packages finds its libraries on this system.
dpkg -x "$browser" "$work/both" && dpkg -x "$suite" "$work/both" || fail "dpkg -x failed"
while IFS= read -r f; do
    if file -b "$f" | grep -q '^ELF'; then
        missing=$(ldd "$f" 2>/dev/null | grep 'not found' || true)
        [ -z "$missing" ] || fail "$f: $missing"
    fi
done < <(find "$work/both" -type f)

# Installed Homescape asked for its browser window, on a private display and
# accessibility bus: first without the browser's package, then with it.
export ZORVA_BIN="$usr/bin" ZORVA_ARTIFACTS="$ZORVA_BUILD/artifacts"
source "$here/../e2e/lib.sh"
set +e
trap 'e2e_cleanup; rm -rf "$work"' EXIT
e2e_start
dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$E2E_WORK/bus" >/dev/null 2>&1 &
E2E_PIDS+=($!)
for i in $(seq 50); do [ -s "$E2E_WORK/bus" ] && break; sleep 0.1; done
[ -s "$E2E_WORK/bus" ] || fail "no session bus"
export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$E2E_WORK/bus")
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 NO_AT_BRIDGE=0
gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
    --method org.freedesktop.DBus.Properties.Set org.a11y.Status IsEnabled '<true>' >/dev/null 2>&1

ask_for_browser() {   # prints what opened
    e2e_run "$usr/bin/homescape"
    wait_window "Zorva Homescape" 20 >/dev/null || fail "installed Homescape showed no desktop"
    /usr/bin/python3 "$here/press_button.py" "Zorva Homescape" "Zorva Homescape" "Zorva Browser"
    local status=$?
    kill "$APP_PID" 2>/dev/null
    wait_exit 10 >/dev/null
    return $status
}
opened=$(ask_for_browser) || fail "installed Homescape without $ZORVA_BROWSER_PACKAGE: $opened"
echo "without $ZORVA_BROWSER_PACKAGE: $opened"
grep -q "Install the package $ZORVA_BROWSER_PACKAGE" <<<"$opened" || fail "the message does not name $ZORVA_BROWSER_PACKAGE"

dpkg -x "$browser" "$root" || fail "dpkg -x failed"
opened=$(ask_for_browser) || fail "installed Homescape with $ZORVA_BROWSER_PACKAGE: $opened"
echo "with $ZORVA_BROWSER_PACKAGE: $opened"
grep -q "text: Address:" <<<"$opened" || fail "the browser window did not open"
echo "PASS"
