#!/bin/bash
# The browser window in Homescape: "&Zorva Browser" opens it with an empty
# caption, a page served over loopback shows with its title as the caption,
# a page's prompt() gets the answer typed in its box, and Alt+Q ("&Quit")
# ends Homescape. The second time it is opened and used
# from the keyboard: the desktop's "&5.1" label takes the focus to the button
# after it in the tab order, and the browser's "&Address:" to the address box.
source "$(dirname "$0")/lib.sh"
e2e_start

# A page on 127.0.0.1 only, on a port the system picks.
site="$E2E_WORK/site"; mkdir -p "$site"
cat >"$site/page.html" <<'HTML'
<html><head><title>E2E Page</title></head>
<body style="background:#00C000; margin:0"><h1 style="color:#FFFFFF">Served over loopback</h1></body></html>
HTML
python3 -u -m http.server --bind 127.0.0.1 --directory "$site" 0 >"$E2E_WORK/http.log" 2>&1 &
E2E_PIDS+=($!)
port=
for i in $(seq 100); do
    port=$(grep -o 'port [0-9]*' "$E2E_WORK/http.log" | head -n1 | cut -d' ' -f2 || true)
    [ -n "$port" ] && break
    sleep 0.05
done
[ -n "$port" ] || fail "the loopback server did not start"

e2e_run "$ZORVA_BIN/homescape"
splash=$(wait_window "Zorva System 11" 15) || fail "no splash window"
click_in "$splash" 200 80
desk=$(wait_window "Zorva Homescape" 10) || fail "no desktop window"
# The splash's timer shows the desktop again when it ends, which would bring
# it over a browser window opened before then.
wait_no_window "Zorva System 11" 10 || fail "the splash stayed"
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$desk")"
menu=$(( HEIGHT - 436 ))
# The browser window: a new window of the program, 437 x 520, with an empty
# caption. Qt may replace its native window once the engine's view is in it,
# so it is looked for until it stays the same.
find_browser() {
    local id
    for id in $(xdotool search --onlyvisible --all --pid "$APP_PID" --name '' 2>/dev/null); do
        grep -qx "$id" <<<"$before" && continue
        [ "$(xdotool getwindowgeometry "$id" 2>/dev/null | grep -o 'Geometry: .*' || true)" = "Geometry: 437x520" ] && echo "$id"
    done | tail -n1
}
# Opens the browser from the desktop's button and sets $browser; with "keys",
# by Alt+5 from the notes area and Space.
open_browser() {
    before=$(xdotool search --onlyvisible --all --pid "$APP_PID" --name '' 2>/dev/null | sort || true)
    if [ "${2:-}" = keys ]; then
        xdotool windowactivate --sync "$desk"
        click_in "$desk" 200 $(( menu + 100 ))   # the notes area
        sleep 0.2
        xdotool key --clearmodifiers alt+5
        sleep 0.2
        xdotool key space
    else
        click_in "$desk" 172 $(( menu + 404 ))   # "&Zorva Browser"
    fi
    browser=; local last= same=0 i
    for i in $(seq 400); do
        browser=$(find_browser)
        if [ -n "$browser" ] && [ "$browser" = "$last" ]; then
            same=$((same + 1)); [ $same -ge 10 ] && break
        else
            same=0
        fi
        last=$browser
        sleep 0.05
    done
    [ -n "$browser" ] || fail "the browser window did not open ($1 opening)"
    local name
    name=$(xdotool getwindowname "$browser")
    [ -z "$(tr -d ' ' <<<"$name")" ] || fail "the browser window opened with caption '$name' ($1 opening)"
    eval "$(xdotool getwindowgeometry --shell "$browser")"
    [ "$WIDTH" -eq 437 ] && [ "$HEIGHT" -eq 520 ] || fail "browser window is ${WIDTH}x${HEIGHT}, expected 437x520"
    sleep 0.5
}
# Types the address, waits for the page's title as the caption and its green.
show_page() {
    # The engine may still be starting when the window first shows, and keys
    # typed then are lost: type the address again if no page came.
    local try colour= i
    for try in 1 2 3; do
        if [ "${2:-}" = keys ]; then
            click_in "$browser" 300 300       # the page
            sleep 0.2
            xdotool key --clearmodifiers alt+a
        else
            click_in "$browser" 100 60        # the address box
        fi
        xdotool key ctrl+a
        xdotool type --delay 10 "127.0.0.1:$port/page.html?$1"
        xdotool key Return
        wait_window "E2E Page" 15 >/dev/null && break
    done
    wait_window "E2E Page" 5 >/dev/null || fail "the page's title did not become the caption (now '$(xdotool getwindowname "$browser")', $1 opening)"
    eval "$(xdotool getwindowgeometry --shell "$browser")"
    for i in $(seq 100); do
        colour=$(import -window root -crop "1x1+$((X + 200))+$((Y + 300))" -depth 8 txt:- 2>/dev/null | grep -o '#[0-9A-F]\{6\}' | head -n1 || true)
        [ "$colour" = "#00C000" ] && break
        sleep 0.1
    done
    shot "browser-page-$1"
    [ "$colour" = "#00C000" ] || fail "the page was not painted (pixel $colour, $1 opening)"
}

open_browser first
shot browser-empty
show_page first

# Closed from its title bar's box and opened again: an empty browser that
# shows pages as the first one did.
xdotool windowactivate --sync "$browser" key --clearmodifiers alt+F4
wait_no_window "E2E Page" 10 || fail "the browser window stayed after its close box"
open_browser second keys
shot browser-reopened
show_page second keys

# A page's prompt(): a box with a line to answer in, over the browser window;
# what is typed there is the page's answer.
cat >"$site/ask.html" <<'HTML'
<html><head><title>E2E Asking</title></head><body><script>
document.title = 'E2E Answer ' + prompt('Your name?', 'nobody');
</script></body></html>
HTML
click_in "$browser" 100 60
xdotool key ctrl+a
xdotool type --delay 10 "127.0.0.1:$port/ask.html"
xdotool key Return
box=
for i in $(seq 300); do
    box=$(xdotool search --onlyvisible --name '^Zorva Homescape$' 2>/dev/null | grep -vx "$desk" | head -n1 || true)
    [ -n "$box" ] && break
    sleep 0.05
done
[ -n "$box" ] || fail "no box for the page's prompt"
sleep 0.5
shot browser-prompt
xdotool windowactivate --sync "$box" key --clearmodifiers ctrl+a
xdotool type --delay 10 "Ann"
xdotool key Return
wait_window "E2E Answer Ann" 10 >/dev/null || fail "the typed answer did not reach the page (caption '$(xdotool getwindowname "$browser")')"

xdotool windowactivate --sync "$browser" key --clearmodifiers alt+q
status=$(wait_exit 10) || fail "Homescape did not end on Alt+Q"
[ "$status" -eq 0 ] || { tail -n 40 "$E2E_WORK/app.log" >&2; fail "exit status $status"; }
echo "PASS"
