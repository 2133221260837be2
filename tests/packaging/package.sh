#!/usr/bin/env bash
# Builds the Debian packages from the build folder and checks what a user's
# system gets: Debian's own checker finds no error and no warning, and none
# of the informational tags of a build without Debian's hardening; every
# binary is stripped, its debug information in a -dbgsym package; the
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
# Each with its debug symbols beside it, as Debian's -dbgsym packages.
suite_dbg=${suite%.deb}; suite_dbg="${suite_dbg/${ZORVA_SUITE_PACKAGE}_/${ZORVA_SUITE_PACKAGE}-dbgsym_}.ddeb"
browser_dbg=${browser%.deb}; browser_dbg="${browser_dbg/${ZORVA_BROWSER_PACKAGE}_/${ZORVA_BROWSER_PACKAGE}-dbgsym_}.ddeb"
[ -f "$suite_dbg" ] || fail "no $(basename "$suite_dbg"): $(ls "$work/out")"
[ -f "$browser_dbg" ] || fail "no $(basename "$browser_dbg"): $(ls "$work/out")"
[ "$(ls "$work"/out/*.deb "$work"/out/*.ddeb | wc -l)" -eq 4 ] || fail "packages other than the four: $(ls "$work/out")"
echo "packages: $(basename "$suite") $(basename "$browser") $(basename "$suite_dbg") $(basename "$browser_dbg")"

# Debian's checker, as a user would run it: errors and warnings fail,
# informational tags are shown; and the informational tags of a build
# without Debian's hardening, stripping and desktop entry keywords fail too,
# so that they stay away.
lintian --display-info --tag-display-limit 0 "$suite" "$browser" "$suite_dbg" "$browser_dbg" >"$work/lintian.log" 2>&1
sed 's/^/lintian: /' "$work/lintian.log"
grep -qE '^[EW]: ' "$work/lintian.log" && fail "lintian reports errors or warnings"
for tag in hardening-no-fortify-functions hardening-no-relro hardening-no-bindnow hardening-no-pie \
           binary-has-unneeded-section unstripped-binary-or-object desktop-entry-lacks-keywords-entry; do
    grep -qE "^[IP]: .*: $tag( |$)" "$work/lintian.log" && fail "lintian: $tag"
done

# Dependencies: computed from the binaries, plus what is loaded at run time.
field() { dpkg-deb -f "$1" "$2"; }
has() { grep -qE "(^|, )$1( |,|$)" <<<"$2"; }
depends=$(field "$suite" Depends)
echo "$ZORVA_SUITE_PACKAGE Depends: $depends"
# The picture decoder's libraries; Debian's libheif1 (1.15) has its HEVC and
# AV1 decoders built in and depends on libde265-0, libdav1d6 and libaom3
# itself; the decoder drives libde265 with threads of its own too.
for d in libqt6widgets6 libqt6gui6 libqt6svg6 libqt6printsupport6 libc6 qt6-wayland fonts-liberation2 libwebp7 libwebpdemux2 libheif1 libde265-0 libtiff6; do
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
# Printing is a module beside the platform library, in the suite's package.
grep -q '/zorva/zorva-print\.so$' <<<"$(contents "$suite")" || fail "$ZORVA_SUITE_PACKAGE lacks the print module"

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

# Debian's hardening in every binary: a stack protector (lintian checks the
# rest); stripped, and its debug information found by its build ID in the
# -dbgsym package.
dpkg -x "$suite_dbg" "$work/dbg" && dpkg -x "$browser_dbg" "$work/dbg" || fail "dpkg -x of the -dbgsym packages failed"
for deb in "$suite_dbg" "$browser_dbg"; do
    [ "$(field "$deb" Section)" = debug ] || fail "$(basename "$deb"): not in section debug"
done
has "$ZORVA_SUITE_PACKAGE \\(= $(field "$suite" Version)\\)" "$(field "$suite_dbg" Depends)" \
    || fail "$(basename "$suite_dbg") does not depend on its package: $(field "$suite_dbg" Depends)"
elves=0
# grep reads the whole listing: with -q it would stop early and readelf,
# cut off, would fail the pipe.
while IFS= read -r f; do
    file -b "$f" | grep -q '^ELF' || continue
    elves=$((elves + 1))
    name=${f#"$work/both"}
    readelf -SW "$f" | grep -cE ' \.(debug_info|symtab) ' >/dev/null && fail "$name is not stripped"
    readelf --dyn-syms -W "$f" | grep -c ' __stack_chk_fail' >/dev/null || fail "$name has no stack protector"
    id=$(readelf -nW "$f" | sed -n 's/.*Build ID: *//p')
    [ -n "$id" ] || fail "$name has no build ID"
    debug="$work/dbg/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug"
    [ -f "$debug" ] || fail "$name: no ${debug#"$work/dbg"} in the -dbgsym packages"
    readelf -SW "$debug" | grep -c ' \.debug_info ' >/dev/null || fail "$name: ${debug#"$work/dbg"} holds no debug information"
done < <(find "$work/both" -type f)
[ "$elves" -gt 0 ] || fail "no binaries in the packages"
echo "$elves binaries stripped, with a stack protector, their debug information in the -dbgsym packages"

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
