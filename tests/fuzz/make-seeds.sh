#!/usr/bin/env bash
# Writes the fuzzers' seed corpus: small pictures of every kind the decoders
# read, made here (ImageMagick for the raster kinds, the tests' metafile
# writer for WMF and EMF). Run by hand; the files are kept in the repo.
set -euo pipefail
cd "$(dirname "$0")"
C=corpus
# Inputs the fuzzer found (found-*, slow-*) are kept, as are those in
# whole/ (run once whole, never cut and mutated); the rest is made anew.
mkdir -p "$C"/{jpeg,png,gif,bmp,wmf,emf,metafile,webp,heif,tiff}
find "$C" -type f ! -name 'found-*' ! -name 'slow-*' -delete
src() { convert -size "$1" gradient:red-blue -fill yellow -draw "circle 8,8 12,12" "$2"; }
src 24x16 "$C/jpeg/baseline.jpg"
convert -size 24x16 gradient:red-blue -interlace JPEG "$C/jpeg/progressive.jpg"
convert -size 17x9 gradient:white-black -colorspace Gray "$C/jpeg/grey.jpg"
convert -size 16x16 gradient:red-blue -sampling-factor 1x1 "$C/jpeg/444.jpg"
convert -size 16x8 gradient:cyan-magenta -colorspace CMYK "$C/jpeg/cmyk.jpg"
convert -size 16x16 gradient:red-blue -define jpeg:restart-interval=1 "$C/jpeg/restart.jpg"
convert -size 32x16 gradient:red-blue -fill yellow -draw "circle 8,8 12,12" -sampling-factor 2x1 "$C/jpeg/422.jpg"
src 24x16 "$C/png/rgb.png"
convert -size 13x7 gradient:red-blue -alpha set -channel A -evaluate set 50% "$C/png/alpha.png"
convert -size 13x7 gradient:red-blue -interlace PNG "$C/png/interlaced.png"
convert -size 9x9 gradient:red-blue -colors 4 PNG8:"$C/png/palette.png"
convert -size 9x5 gradient:white-black -depth 16 PNG48:"$C/png/deep.png"
convert -size 7x7 gradient:white-black -colorspace Gray PNG8:"$C/png/grey.png"
src 24x16 "$C/gif/plain.gif"
convert -size 24x16 gradient:red-blue -interlace GIF "$C/gif/interlaced.gif"
convert -size 8x8 xc:red -transparent red "$C/gif/transparent.gif"
convert -delay 10 -size 8x8 xc:red xc:blue "$C/gif/animated.gif"
src 24x16 BMP3:"$C/bmp/rgb24.bmp"
convert -size 13x7 gradient:red-blue -colors 16 -type Palette BMP3:"$C/bmp/pal4.bmp"
convert -size 13x7 gradient:red-blue -colors 200 -type Palette -compress RLE BMP3:"$C/bmp/rle8.bmp"
convert -size 13x7 gradient:red-blue -colors 2 -type Palette BMP3:"$C/bmp/mono.bmp"
convert -size 13x7 gradient:red-blue -alpha set BMP:"$C/bmp/v5alpha.bmp"
convert -size 13x7 gradient:red-blue -define bmp:subtype=RGB565 BMP:"$C/bmp/rgb565.bmp"
convert -size 12x6 gradient:red-blue BMP2:"$C/bmp/core.bmp"
convert -size 16x16 gradient:red-blue \( +clone -resize 8x8 \) "$C/bmp/icon.ico"
convert -size 32x32 gradient:red-blue -define icon:auto-resize=32 -define icon:format=png "$C/bmp/pngicon.ico" 2>/dev/null || true
# WebP, HEIC, AVIF and TIFF by their own tools (from 24-bit PNGs: heif-enc's
# AV1 encoder fails on palette ones).
tmp=$(mktemp -d)
src 24x16 PNG24:"$tmp/src.png"
convert -size 13x7 gradient:red-blue -alpha set -channel A -evaluate set 50% PNG32:"$tmp/alpha.png"
convert -size 24x16 xc:blue PNG24:"$tmp/blue.png"
cwebp -quiet -q 80 "$tmp/src.png" -o "$C/webp/lossy.webp"
cwebp -quiet -lossless "$tmp/src.png" -o "$C/webp/lossless.webp"
cwebp -quiet -q 80 "$tmp/alpha.png" -o "$C/webp/alpha.webp"
img2webp -lossy "$tmp/src.png" "$tmp/blue.png" -o "$C/webp/animated.webp" >/dev/null 2>&1
printf 'II*\0\010\0\0\0\001\0\022\001\003\0\001\0\0\0\006\0\0\0\0\0\0\0' >"$tmp/six.exif"
webpmux -set exif "$tmp/six.exif" "$C/webp/lossless.webp" -o "$C/webp/exif-turned.webp" >/dev/null 2>&1
heif-enc -q 50 "$tmp/src.png" -o "$C/heif/plain.heic" >/dev/null
heif-enc -q 50 "$tmp/alpha.png" -o "$C/heif/alpha.heic" >/dev/null
heif-enc -A -q 50 "$tmp/src.png" -o "$C/heif/plain.avif" >/dev/null
convert "$tmp/src.png" -compress lzw "$C/tiff/rgb.tif"
convert "$tmp/src.png" -depth 16 -compress zip "$C/tiff/deep.tif"
convert "$tmp/src.png" -colorspace CMYK "$C/tiff/cmyk.tif"
convert "$tmp/src.png" -type Palette "$C/tiff/palette.tif"
convert "$tmp/alpha.png" -compress RLE "$C/tiff/alpha.tif"
convert "$tmp/src.png" -interlace plane "$C/tiff/planes.tif"
tiffcp -t -w 16 -l 16 "$C/tiff/rgb.tif" "$C/tiff/tiled.tif"
tiffcp -c jpeg "$C/tiff/rgb.tif" "$C/tiff/ycbcr.tif"
convert -size 13x7 gradient:white-black -monochrome "$C/tiff/bilevel.tif"
rm -rf "$tmp"
# Metafiles: the scenes the tests draw (EMF+ ones too); JPEGs with what ImageMagick does not
# write (a camera's Exif orientation).
tmp=$(mktemp -d)
cat >"$tmp/dump.cpp" <<'CPP'
#include "emfplusfiles.h"
#include "jpegwriter.h"
#include "metafiles.h"
#include <QDir>
#include <QFile>
int main(int, char** argv)
{
    using namespace testpictures;
    QFile j(QString(argv[1]) + "/jpeg/exif-turned-right.jpg");
    j.open(QIODevice::WriteOnly);
    j.write(jpegOf(24, 16, JpegKind::Ycc420, false, {.quarters = true, .app1 = exifBlock(6, true)}));
    for (const auto& s : metafiles::scenes()) {
        QFile w(QString(argv[1]) + "/wmf/" + s.name + ".wmf");
        w.open(QIODevice::WriteOnly);
        w.write(s.wmf);
        QFile e(QString(argv[1]) + "/emf/" + s.name + ".emf");
        e.open(QIODevice::WriteOnly);
        e.write(s.emf);
    }
    // Small files that cost the player most (its budget), and records of the
    // least size libUEMF takes at the very end of a file: libUEMF is not
    // instrumented, so its reads past the file stay unseen here; the player
    // keeps such records from it (tst_metafileplayer shows the reads).
    auto named = [](QString n) { return n.replace(' ', '-'); };
    // The costly ones are run once whole, not grown from: each costs seconds
    // in the fuzzer's build, which would make the fixed CI run take an hour.
    for (const char* family : {"emf", "metafile"})
        for (const auto& s : metafiles::costlyScenes()) {
            QDir().mkpath(QString(argv[1]) + "/whole/" + family);
            QFile e(QString(argv[1]) + "/whole/" + family + "/costly-" + named(s.name) + ".emf");
            e.open(QIODevice::WriteOnly);
            e.write(s.emf);
        }
    // EMF+ records in comments, the damaged ones too.
    for (const auto& s : emfplusfiles::scenes()) {
        QFile e(QString(argv[1]) + "/emf/plus-" + named(s.name) + ".emf");
        e.open(QIODevice::WriteOnly);
        e.write(s.emf);
    }
    for (const auto& [name, bytes] : metafiles::shortLastRecords()) {
        QFile e(QString(argv[1]) + "/emf/short-last-" + named(name) + ".emf");
        e.open(QIODevice::WriteOnly);
        e.write(bytes);
    }
}
CPP
g++ -std=c++20 -fPIC -I../pictures "$tmp/dump.cpp" -o "$tmp/dump" $(pkg-config --cflags --libs Qt6Gui) -ljpeg
"$tmp/dump" "$C"
# The metafile player's: the scenes, and what Inkscape and fig2dev write.
cp "$C"/wmf/*.wmf "$C"/emf/*.emf "$C/metafile/"
../pictures/make-drawings.sh "$PWD/../pictures/drawings" "$tmp/drawn" >/dev/null
cp "$tmp"/drawn/*.emf "$tmp"/drawn/*.wmf "$C/metafile/"
rm -rf "$tmp"
du -sh "$C"; find "$C" -type f | wc -l
