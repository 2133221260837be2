#!/usr/bin/env bash
# Metafiles in Photoframe: open-to-painted time of a WMF and an EMF of a few
# thousand records, written by Inkscape from a drawing made for the run,
# against libwmf's wmf2gd turning the same WMF into a PNG of the size the
# viewer shows (whole process each).
#   bench/metafile/run.sh [build-dir] [runs]
set -euo pipefail
cd "$(dirname "$0")/../.."
B=${1:-build/release}
[ -x "$B/bin/bench_photoframe" ] || cmake --build "$B" --target bench_photoframe >/dev/null
for tool in inkscape wmf2gd; do
  command -v $tool >/dev/null || { echo "$tool is missing (scripts/setup.sh installs it)"; exit 1; }
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# An 800 x 600 drawing: boxes, ellipses, strokes and a few words, in many colours.
awk 'BEGIN {
  srand(7)
  print "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"800\" height=\"600\" viewBox=\"0 0 800 600\">"
  for (i = 0; i < 300; i++)
    printf "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"#%06x\"/>\n", rand()*760, rand()*560, 5+rand()*60, 5+rand()*60, int(rand()*16777215)
  for (i = 0; i < 150; i++)
    printf "<ellipse cx=\"%d\" cy=\"%d\" rx=\"%d\" ry=\"%d\" fill=\"#%06x\" stroke=\"#%06x\" stroke-width=\"2\"/>\n", rand()*800, rand()*600, 3+rand()*30, 3+rand()*30, int(rand()*16777215), int(rand()*16777215)
  for (i = 0; i < 100; i++)
    printf "<path d=\"M%d %dL%d %dL%d %d\" fill=\"none\" stroke=\"#%06x\" stroke-width=\"%d\"/>\n", rand()*800, rand()*600, rand()*800, rand()*600, rand()*800, rand()*600, int(rand()*16777215), 1+rand()*4
  for (i = 0; i < 50; i++)
    printf "<text x=\"%d\" y=\"%d\" font-family=\"Liberation Sans\" font-size=\"%d\">Word %d</text>\n", rand()*700, 20+rand()*570, 8+rand()*16, i
  print "</svg>"
}' >"$tmp/drawing.svg"
mkdir -p "$tmp/home/.config/inkscape"
cat >"$tmp/home/.config/inkscape/preferences.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8" standalone="no"?>
<inkscape xmlns:sodipodi="http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd" xmlns:inkscape="http://www.inkscape.org/namespaces/inkscape" version="1">
  <group id="extensions" org.inkscape.output.emf.textToPath="false" org.inkscape.output.wmf.textToPath="false" />
</inkscape>
XML
(cd "$tmp" && HOME="$tmp/home" inkscape --export-type=emf,wmf drawing.svg >/dev/null 2>&1)
XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)} "$B/bin/bench_photoframe" metafiles "$tmp/drawing.wmf" "$tmp/drawing.emf" "${2:-7}"
