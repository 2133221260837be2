#!/usr/bin/env bash
# Every program answers --help and --version and refuses a wrong option with
# one line and status 2, all without a display: nothing may try to open a
# window. Arguments: the program files in $ZORVA_BIN.
set -uo pipefail
: "${ZORVA_BIN:?ZORVA_BIN must name the folder of the built programs}"
fail() { echo "FAIL: $*" >&2; exit 1; }
[ $# -gt 0 ] || fail "no programs named"

# The version each deliverable carries (title, major.minor.revision).
declare -A expected=(
  [homescape]="Zorva Homescape 11.10.8050"
  [dialboard]="Zorva Dialboard 7.0.220"
  [deskwork]="Zorva Deskwork 2.0.0"
  [machinfo]="Zorva System 11 11.10.8050"
  [notejot]="Zorva Notejot 1.10.0"
  [startbar]="ZorvaLaunch XP 2003 3.0.0"
  [photoframe]="Zorva Photoframe 2002.0.0"
)

nodisplay() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@"; }
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT

for p in "$@"; do
    exe="$ZORVA_BIN/$p"
    [ -x "$exe" ] || fail "$p: not built"

    nodisplay "$exe" --help >"$work/out" 2>"$work/err"; rc=$?
    [ $rc -eq 0 ] || fail "$p --help: status $rc"
    [ ! -s "$work/err" ] || fail "$p --help wrote to stderr: $(cat "$work/err")"
    head -n1 "$work/out" | grep -q "^Usage: $p \[options\]" || fail "$p --help: no usage line: $(head -n1 "$work/out")"
    [ -n "$(sed -n 2p "$work/out")" ] || fail "$p --help: no summary line"
    grep -q -- "--version" "$work/out" || fail "$p --help does not list --version"

    nodisplay "$exe" --version >"$work/out" 2>&1; rc=$?
    [ $rc -eq 0 ] || fail "$p --version: status $rc"
    if [ -n "${expected[$p]:-}" ]; then
        [ "$(cat "$work/out")" = "${expected[$p]}" ] || fail "$p --version: '$(cat "$work/out")', expected '${expected[$p]}'"
    else
        grep -qE '^.+ [0-9]+\.[0-9]+\.[0-9]+$' "$work/out" || fail "$p --version: '$(cat "$work/out")'"
    fi

    for bad in --bogus -x; do
        nodisplay "$exe" $bad >"$work/out" 2>"$work/err"; rc=$?
        [ $rc -eq 2 ] || fail "$p $bad: status $rc, expected 2"
        [ ! -s "$work/out" ] || fail "$p $bad wrote to stdout"
        [ "$(wc -l <"$work/err")" -eq 1 ] || fail "$p $bad: not one line: $(cat "$work/err")"
        grep -q "^$p: unknown option '$bad'" "$work/err" || fail "$p $bad: $(cat "$work/err")"
    done

    # Options are read before the display is looked for.
    nodisplay "$exe" >"$work/out" 2>"$work/err"; rc=$?
    [ $rc -eq 2 ] || fail "$p without a display: status $rc"
    grep -q "no display" "$work/err" || fail "$p without a display: $(cat "$work/err")"
done
echo "PASS"
