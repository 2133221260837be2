/*
 * Sends a file's bytes to the probe or decoder of the family its first bytes name, and holds the
 * allocation budget that the codecs read through memoryLimit(). probe and decode both switch on
 * the Kind. decode then passes a successful picture to toSrgb, so callers get sRGB pixels with
 * Image::colour cleared. Metafiles fail here; unknown bytes give NotAPicture.
 */
#include "decoders/codecs/codecs.h"
#include "decoders/codecs/colour.h"

namespace zorva::codecs {

namespace {
// 256 << 20 is 268435456 bytes, 256 MiB, until setMemoryLimit replaces it.
size_t g_limit = size_t(256) << 20;
} // namespace

void setMemoryLimit(size_t bytes) { g_limit = bytes; }
size_t memoryLimit() { return g_limit; }

Info probe(Bytes b)
{
    switch (sniff(b)) {
    case Kind::Png: return probePng(b);
    case Kind::Jpeg: return probeJpeg(b);
    case Kind::Gif: return probeGif(b);
    case Kind::Bmp: return probeBmp(b);
    case Kind::Ico:
    case Kind::Cur: return probeIco(b);
    case Kind::Webp: return probeWebp(b);
    case Kind::Heic:
    case Kind::Avif: return probeHeif(b);
    case Kind::Tiff: return probeTiff(b);
    // Metafiles keep their kind, so a caller can tell them from unknown bytes, but they fail.
    case Kind::Wmf:
    case Kind::Emf: {
        Info i;
        i.kind = sniff(b);
        i.fault = Fault::Failed;
        return i;
    }
    case Kind::Unknown: break;
    }
    Info i;
    i.fault = Fault::NotAPicture;
    return i;
}

void clampTarget(uint32_t naturalW, uint32_t naturalH, uint32_t& w, uint32_t& h)
{
    // Natural 100x50 with a request of 0x80 becomes 1x50.
    w = w < 1 ? 1 : (w > naturalW ? naturalW : w);
    h = h < 1 ? 1 : (h > naturalH ? naturalH : h);
}

namespace {

Image decodeAsStored(Bytes b, Kind kind, uint32_t w, uint32_t h)
{
    switch (kind) {
    case Kind::Png: return decodePng(b, w, h);
    case Kind::Jpeg: return decodeJpeg(b, w, h);
    case Kind::Gif: return decodeGif(b, w, h);
    case Kind::Bmp: return decodeBmp(b, w, h);
    case Kind::Ico:
    case Kind::Cur: return decodeIco(b, w, h);
    case Kind::Webp: return decodeWebp(b, w, h);
    case Kind::Heic:
    case Kind::Avif: return decodeHeif(b, w, h);
    case Kind::Tiff: return decodeTiff(b, w, h);
    case Kind::Wmf:
    case Kind::Emf:
    case Kind::Unknown: break;
    }
    Image i;
    i.fault = kind == Kind::Unknown ? Fault::NotAPicture : Fault::Failed;
    return i;
}

} // namespace

Image decode(Bytes b, Kind kind, uint32_t w, uint32_t h)
{
    Image img = decodeAsStored(b, kind, w, h);
    // Only a clean decode is converted, and only after shrinking, so the transform runs at the
    // drawn size.
    if (img.fault == Fault::None)
        toSrgb(img);
    return img;
}

} // namespace zorva::codecs
