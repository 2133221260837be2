#!/usr/bin/env bash
# Metafiles written by the drawing programs themselves, for the picture
# tests: Inkscape's EMF and WMF export (and its own PNG, to compare with) of
# the SVGs in drawings/, and fig2dev's EMF (and PNG) of the .fig files there.
#   make-drawings.sh SOURCE-DIR OUT-DIR
set -euo pipefail
src=$1
out=$2
rm -rf "$out"
mkdir -p "$out/home"
export HOME="$out/home"   # Inkscape keeps its preferences and caches there
# Text stays text (Inkscape's default turns it into outlines).
mkdir -p "$HOME/.config/inkscape"
cat >"$HOME/.config/inkscape/preferences.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8" standalone="no"?>
<inkscape xmlns:sodipodi="http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd" xmlns:inkscape="http://www.inkscape.org/namespaces/inkscape" version="1">
  <group id="extensions" org.inkscape.output.emf.textToPath="false" org.inkscape.output.wmf.textToPath="false" />
</inkscape>
XML
# A 2 x 2 bitmap: red, green / blue, yellow.
convert -size 2x2 xc:red -fill '#00ff00' -draw 'point 1,0' -fill blue -draw 'point 0,1' \
  -fill yellow -draw 'point 1,1' PNG24:"$out/quad.png"
# What the text of markup.svg names: a picture the viewer must never read.
convert -size 200x100 xc:red PNG24:"$out/local.png"
for f in "$src"/*.svg; do
  cp "$f" "$out/inkscape-$(basename "$f")"
done
sed "s|@LOCAL@|$out/local.png|" "$src/markup.svg.in" >"$out/inkscape-markup.svg"
# One Inkscape for all of them: each SVG gives NAME.emf, NAME.wmf, NAME.png.
(cd "$out" && inkscape --export-type=emf,wmf,png inkscape-*.svg 2>/dev/null)
# fig2dev's PNG (through ghostscript) is its own rendering, to compare with,
# with the margin its EMF has (a twentieth of an inch, 4 of its pixels).
for f in "$src"/*.fig; do
  fig2dev -L emf "$f" "$out/fig2dev-$(basename "$f" .fig).emf"
  fig2dev -L png -b 4 "$f" "$out/fig2dev-$(basename "$f" .fig).png"
done
touch "$out/stamp"
