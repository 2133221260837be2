#pragma once
// The decoders that run inside the decoder process (and the fuzzer): each
// reads a whole file from memory and writes premultiplied ARGB32 pixels at a
// size no larger than the picture's own, shrinking while it reads so that a
// picture's full size is never held when it is shown small.
#include "decoders/protocol/sniff.h"
#include "decoders/protocol/wire.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zorva::codecs {

using wire::Fault;

struct Bytes {
    const uint8_t* data = nullptr;
    size_t size = 0;
    Bytes sub(size_t offset, size_t n) const
    {
        if (offset > size)
            return {};
        return {data + offset, n < size - offset ? n : size - offset};
    }
};

using wire::Kind;
using wire::kindName;
using wire::le16;
using wire::le32;

// What a file is, from its first bytes alone.
inline Kind sniff(Bytes b) { return wire::sniff(b.data, b.size); }

struct Info {
    Fault fault = Fault::None;
    Kind kind = Kind::Unknown;
    uint32_t width = 0, height = 0;          // pixels
    int32_t himetricWidth = 0, himetricHeight = 0;
};

// What a file says of its colours (decoders/codecs/colour.h); nothing: sRGB.
struct ColourSpace {
    // What the file's samples were, before they became RGB: a profile for
    // other data is ignored.
    enum class Data : uint8_t {
        Rgb,
        Grey,
        Cmyk
    };
    Data data = Data::Rgb;
    std::vector<uint8_t> icc;   // an embedded ICC profile, whole
    // PNG's gAMA (the encoding gamma times 100000; 0: none) and cHRM (white
    // point, red, green, blue: x and y each), used without a profile.
    uint32_t gamma = 0;
    bool chromaticities = false;
    double chrm[8] = {};
    bool isSrgb() const { return icc.empty() && !gamma && !chromaticities; }
};

struct Image {
    Fault fault = Fault::None;
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;   // premultiplied ARGB32, width * height
    // As the codec found it; decode() turns the pixels into sRGB and clears it.
    ColourSpace colour;
};

// What one decode may allocate for its own buffers, in bytes.
void setMemoryLimit(size_t bytes);
size_t memoryLimit();

// The raster kinds; a metafile is the metafile player's (decoders/metafile),
// here it fails.
Info probe(Bytes b);
// Decodes at width x height (clamped to 1 .. the natural size), in sRGB.
Image decode(Bytes b, Kind kind, uint32_t width, uint32_t height);

// Per family; used by probe/decode and by the fuzz targets. Their pixels
// are still in the file's colours, described by Image::colour.
Info probeJpeg(Bytes b);
Image decodeJpeg(Bytes b, uint32_t w, uint32_t h);
// How a JPEG is turned to be seen upright: the EXIF orientation (1-8) of
// its first Exif block; 1 without one, or with a damaged one. Probe and
// decode give the turned picture (5-8 swap its width and height).
uint8_t jpegOrientation(Bytes b);
// The orientation (1-8) an Exif block gives (a TIFF header and its first
// directory); 1 without one, or with a damaged one.
uint8_t exifOrientation(Bytes tiff);
// Whether a plain JPEG shown at an eighth of its size or less takes the short
// way (on unless turned off; it gives the pixels libjpeg's reference (C) code
// gives).
void setJpegEighthShortcut(bool on);
Info probePng(Bytes b);
Image decodePng(Bytes b, uint32_t w, uint32_t h);
Info probeGif(Bytes b);
Image decodeGif(Bytes b, uint32_t w, uint32_t h);
Info probeBmp(Bytes b);
Image decodeBmp(Bytes b, uint32_t w, uint32_t h);
Info probeIco(Bytes b);
Image decodeIco(Bytes b, uint32_t w, uint32_t h);
// A WebP's first frame, turned as its EXIF chunk says.
Info probeWebp(Bytes b);
Image decodeWebp(Bytes b, uint32_t w, uint32_t h);
// HEIC and AVIF (libheif): the primary picture, with its own rotation and
// mirroring (its EXIF orientation, which says the same, is not applied again).
Info probeHeif(Bytes b);
Image decodeHeif(Bytes b, uint32_t w, uint32_t h);
// A TIFF's first page, turned as its Orientation tag says.
Info probeTiff(Bytes b);
Image decodeTiff(Bytes b, uint32_t w, uint32_t h);
// An enhanced metafile's size, from its header alone.
Info probeEmf(Bytes b);

// A bitmap inside a metafile record: its header at `at`, its rows at
// `bitsAt` (0: right after its colours), shrunk to w x h when larger. With
// `alpha`, a 32-bit bitmap's fourth byte is its alpha.
struct EmbeddedDib {
    Image image;
    uint32_t width = 0, height = 0;   // its own size
    bool topDown = false;
};
EmbeddedDib decodeEmbeddedDib(Bytes record, size_t at, size_t bitsAt, uint32_t w, uint32_t h, bool alpha);

// Fits a requested size into 1 .. natural.
void clampTarget(uint32_t naturalW, uint32_t naturalH, uint32_t& w, uint32_t& h);

inline uint32_t himetric(uint32_t pixels) { return uint32_t((uint64_t(pixels) * 2540 + 48) / 96); }

} // namespace zorva::codecs
