# Shared by the real-window tests: a private X server with a window manager,
# helpers to wait for windows, and screenshots kept as artifacts.
# Usage: source lib.sh; e2e_start; ...; (cleanup runs on exit)
set -euo pipefail
# A command that fails outside a condition ends the test under set -e
# without a word: say which (not from within $(...), where failing is how a
# wait says it timed out).
set -E
trap 's=$?; if [ "$BASH_SUBSHELL" -eq 0 ]; then echo "FAIL: ${BASH_SOURCE[0]##*/}:$LINENO: $BASH_COMMAND (status $s)" >&2; fi' ERR

: "${ZORVA_BIN:?ZORVA_BIN must name the folder of the built programs}"
: "${ZORVA_ARTIFACTS:=${TMPDIR:-/tmp}/zorva-artifacts}"
mkdir -p "$ZORVA_ARTIFACTS"

E2E_PIDS=()
e2e_cleanup() {
    local p
    for p in "${E2E_PIDS[@]:-}"; do [ -n "$p" ] && kill "$p" 2>/dev/null || true; done
    [ -n "${E2E_WORK:-}" ] || return 0
    # A program we started may still be writing there as it goes: try again.
    local i
    for i in 1 2 3 4 5; do
        rm -rf "$E2E_WORK" 2>/dev/null && return 0
        sleep 0.2
    done
    echo "note: could not remove $E2E_WORK" >&2
}
trap e2e_cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# Starts Xvfb on a display it picks itself (tests run in parallel), then
# openbox; exports DISPLAY.
e2e_start() {
    E2E_WORK=$(mktemp -d)
    export HOME="$E2E_WORK/home" XDG_RUNTIME_DIR="$E2E_WORK/run"
    mkdir -p "$HOME" "$XDG_RUNTIME_DIR"; chmod 700 "$XDG_RUNTIME_DIR"
    unset WAYLAND_DISPLAY QT_QPA_PLATFORM
    Xvfb -displayfd 3 -screen 0 "${E2E_SCREEN:-1024x768x24}" -nolisten tcp 3>"$E2E_WORK/display" >"$E2E_WORK/xvfb.log" 2>&1 &
    E2E_PIDS+=($!)
    local i
    for i in $(seq 100); do [ -s "$E2E_WORK/display" ] && break; sleep 0.1; done
    [ -s "$E2E_WORK/display" ] || fail "no X server could be started"
    export DISPLAY=":$(head -n1 "$E2E_WORK/display")"
    for i in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
    openbox >"$E2E_WORK/openbox.log" 2>&1 &
    E2E_PIDS+=($!)
    sleep 0.5
}

# Starts a program in the background; sets APP_PID. Its exit status is kept
# in a file, so wait_exit works in a $(...) subshell too.
e2e_run() {
    rm -f "$E2E_WORK/app.status" "$E2E_WORK/app.pid"
    (
        "$@" >>"$E2E_WORK/app.log" 2>&1 &
        echo $! >"$E2E_WORK/app.pid"
        set +e
        wait $!
        { echo $? >"$E2E_WORK/app.status"; } 2>/dev/null
    ) &
    local i
    for i in $(seq 100); do [ -s "$E2E_WORK/app.pid" ] && break; sleep 0.02; done
    APP_PID=$(cat "$E2E_WORK/app.pid")
    E2E_PIDS+=($APP_PID)
}

# Waits (up to $2 seconds, default 10) for a visible window whose title is
# exactly $1; prints its id.
wait_window() {
    local title=$1 limit=${2:-10} end id
    end=$(( $(date +%s%N) + limit * 1000000000 ))
    while [ "$(date +%s%N)" -lt "$end" ]; do
        id=$(xdotool search --onlyvisible --name "^$(printf '%s' "$title" | sed 's/[][\.*^$]/\\&/g')\$" 2>/dev/null | head -n1 || true)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.05
    done
    return 1
}

# Waits for no visible window titled $1.
wait_no_window() {
    local title=$1 limit=${2:-10} end
    end=$(( $(date +%s%N) + limit * 1000000000 ))
    while [ "$(date +%s%N)" -lt "$end" ]; do
        xdotool search --onlyvisible --name "^$title\$" >/dev/null 2>&1 || return 0
        sleep 0.05
    done
    return 1
}

# Waits for the program of e2e_run to exit; prints its status.
wait_exit() {
    local limit=${1:-10} i
    for i in $(seq $((limit * 20))); do
        [ -s "$E2E_WORK/app.status" ] && { cat "$E2E_WORK/app.status"; return 0; }
        sleep 0.05
    done
    return 1
}

# Clicks at x,y relative to a window.
click_in() {
    xdotool mousemove --window "$1" "$2" "$3" click 1
}

shot() {
    import -window root "$ZORVA_ARTIFACTS/$1.png"
    echo "screenshot: $ZORVA_ARTIFACTS/$1.png"
}
