#!/usr/bin/env bash
# Zorva Photoframe with files of its own kinds: a metafile named on the
# command line opens when the viewer appears, an enhanced metafile through
# the dialog, and a hostile file gives a message while the picture stays;
# then a large photograph, and the same cut short.
source "$(dirname "$0")/lib.sh"
e2e_start

rgb() { convert "$1" -format "%[fx:round(255*p{$2,$3}.r)],%[fx:round(255*p{$2,$3}.g)],%[fx:round(255*p{$2,$3}.b)]" info:; }
corpus="$(cd "$(dirname "$0")/../fuzz/corpus" && pwd)"
pics="$E2E_WORK/pictures"
mkdir -p "$pics"
cp "$corpus/wmf/rectangle.wmf" "$pics/started.wmf"
cp "$corpus/emf/polygon.emf" "$pics/chosen.emf"
# 73 bytes claiming 2147483647 x 2147483647 pixels.
python3 - "$pics/huge.png" <<'PY'
import struct, sys, zlib
def chunk(t, b): return struct.pack(">I", len(b)) + t + b + struct.pack(">I", zlib.crc32(t + b))
d = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 2**31 - 1, 2**31 - 1, 8, 2, 0, 0, 0))
open(sys.argv[1], "wb").write(d + chunk(b"IDAT", bytes(16)) + chunk(b"IEND", b""))
PY
# A 6 MP photograph, red left and blue right under noise: large enough to be
# decoded by two threads at an eighth. Cut short, it is damaged.
convert -size 3000x2000 xc:'#c02020' -fill '#2040c0' -draw "rectangle 1500,0 2999,1999" \
    -attenuate 0.6 +noise Gaussian -quality 92 -sampling-factor 2x2 "$pics/photo.jpg"
head -c 1500000 "$pics/photo.jpg" >"$pics/photo-cut.jpg"

e2e_run "$ZORVA_BIN/photoframe" "$pics/started.wmf"
viewer=$(wait_window "Zorva Photoframe" 15) || fail "no viewer"
wait_no_window "Form1" 8 || fail "the splash did not leave"
sleep 0.5
# The 200 x 100 metafile at its own size, centred in the reduced area: from
# 142,148 of the picture area (8,48 in the client), its red fill 20..180 x 20..80.
import -window "$viewer" "$E2E_WORK/viewer.png"
shot photoframe-started-wmf
[ "$(rgb "$E2E_WORK/viewer.png" 250 246)" = 255,0,0 ] || fail "the started metafile is not drawn: $(rgb "$E2E_WORK/viewer.png" 250 246)"
[ "$(rgb "$E2E_WORK/viewer.png" 100 100)" = 224,224,224 ] || fail "the area around the metafile is not the background"

open_picture() {
    xdotool windowactivate --sync "$viewer"
    xdotool key --clearmodifiers alt+o
    local dialog
    dialog=$(wait_window "Open" 10) || fail "no open-file dialog"
    xdotool windowactivate --sync "$dialog"
    sleep 0.3
    xdotool type --delay 5 "$1"
    sleep 0.5
    xdotool key Return
    wait_no_window "Open" 10 || fail "the dialog stayed open for $1"
    sleep 0.8
}
open_picture "$pics/chosen.emf"
import -window "$viewer" "$E2E_WORK/viewer.png"
shot photoframe-chosen-emf
# The polygon scene: a green triangle over 20..180 x 20..80.
[ "$(rgb "$E2E_WORK/viewer.png" 250 266)" = 0,160,0 ] || fail "the enhanced metafile is not drawn: $(rgb "$E2E_WORK/viewer.png" 250 266)"

open_picture "$pics/huge.png"
# The message carries the program's title too: a second window of that name.
for i in $(seq 100); do
    [ "$(xdotool search --onlyvisible --name '^Zorva Photoframe$' 2>/dev/null | wc -l)" -ge 2 ] && break
    sleep 0.05
done
[ "$(xdotool search --onlyvisible --name '^Zorva Photoframe$' | wc -l)" -ge 2 ] || fail "no message for the hostile file"
shot photoframe-hostile-message
kill -0 "$APP_PID" || fail "the program ended"
xdotool key Return
sleep 0.5
import -window "$viewer" "$E2E_WORK/viewer.png"
[ "$(rgb "$E2E_WORK/viewer.png" 250 266)" = 0,160,0 ] || fail "the picture did not stay"

# Near a colour, each channel within a tolerance: "r,g,b" against "r,g,b".
near() {
    python3 - "$1" "$2" "$3" <<'PY'
import sys
a = [int(v) for v in sys.argv[1].split(",")]
b = [int(v) for v in sys.argv[2].split(",")]
sys.exit(0 if all(abs(x - y) <= int(sys.argv[3]) for x, y in zip(a, b)) else 1)
PY
}
open_picture "$pics/photo.jpg"
import -window "$viewer" "$E2E_WORK/viewer.png"
shot photoframe-photograph
# Fitted to 485 x 323 at 8,48 + (2, 39) of the client: red left, blue right.
near "$(rgb "$E2E_WORK/viewer.png" 130 240)" 192,32,32 40 || fail "the photograph's left is not red: $(rgb "$E2E_WORK/viewer.png" 130 240)"
near "$(rgb "$E2E_WORK/viewer.png" 380 240)" 32,64,192 40 || fail "the photograph's right is not blue: $(rgb "$E2E_WORK/viewer.png" 380 240)"
open_picture "$pics/photo-cut.jpg"
for i in $(seq 100); do
    [ "$(xdotool search --onlyvisible --name '^Zorva Photoframe$' 2>/dev/null | wc -l)" -ge 2 ] && break
    sleep 0.05
done
[ "$(xdotool search --onlyvisible --name '^Zorva Photoframe$' | wc -l)" -ge 2 ] || fail "no message for the cut photograph"
kill -0 "$APP_PID" || fail "the program ended"
xdotool key Return
sleep 0.5
import -window "$viewer" "$E2E_WORK/viewer.png"
near "$(rgb "$E2E_WORK/viewer.png" 130 240)" 192,32,32 40 || fail "the photograph did not stay"

xdotool windowactivate --sync "$viewer"
xdotool key --clearmodifiers alt+x
wait_window "Exit" 10 >/dev/null || fail "no exit question"
xdotool key Return
wait_exit 10 >"$E2E_WORK/status" || fail "the program did not end"
[ "$(cat "$E2E_WORK/status")" = 0 ] || fail "exit status $(cat "$E2E_WORK/status")"
echo "PASS"
