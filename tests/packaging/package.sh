#!/usr/bin/env bash
# Builds the Debian package from the build folder, unpacks it into a scratch
# root and checks what a user's system gets: each program with its desktop
# entry, icons at every size, AppStream metadata and manual page (both
# validators pass), dependencies computed and the run-time plugins named,
# every binary's libraries found, and an installed program answering
# --version. Arguments: the deliverables (target names).
set -uo pipefail
: "${ZORVA_BUILD:?ZORVA_BUILD must name the build folder}"
: "${ZORVA_ICON_SIZES:?}"
fail() { echo "FAIL: $*" >&2; exit 1; }
[ $# -gt 0 ] || fail "no programs named"

work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
cpack --config "$ZORVA_BUILD/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 \
    || { cat "$work/cpack.log"; fail "cpack failed"; }
deb=$(ls "$work"/out/*.deb 2>/dev/null | head -n1)
[ -n "$deb" ] || fail "no .deb was made"
echo "package: $(basename "$deb")"

# Dependencies: computed from the binaries, plus what is loaded at run time.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for d in libqt6widgets6 libqt6gui6 libqt6svg6 libc6 qt6-wayland fonts-liberation2; do
    grep -qE "(^|, )$d( |,|$)" <<<"$depends" || fail "Depends lacks $d"
done

# Nothing outside /usr, nothing from the build machine.
dpkg-deb -c "$deb" | awk '{print $6}' | grep -vE '^\./(usr(/.*)?)?$' && fail "files outside /usr"
dpkg-deb -c "$deb" | grep -q "$ZORVA_BUILD" && fail "build paths in the package"

root="$work/root"
dpkg -x "$deb" "$root" || fail "dpkg -x failed"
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

# Every binary in the package finds its libraries on this system.
while IFS= read -r f; do
    if file -b "$f" | grep -q '^ELF'; then
        missing=$(ldd "$f" 2>/dev/null | grep 'not found' || true)
        [ -z "$missing" ] || fail "$f: $missing"
    fi
done < <(find "$root" -type f)

# An installed program runs: no display needed for --version.
first=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$usr/share/applications/$1.desktop")
out=$(env -u DISPLAY -u WAYLAND_DISPLAY ASAN_OPTIONS=detect_leaks=0 "$usr/bin/$first" --version) || fail "installed $first --version failed"
echo "installed $first --version: $out"
grep -qE '^.+ [0-9]+\.[0-9]+\.[0-9]+$' <<<"$out" || fail "installed $first --version: '$out'"
echo "PASS"
