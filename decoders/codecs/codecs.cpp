#include "decoders/codecs/codecs.h"

#include <cstring>

namespace zorva::codecs {

namespace {
size_t g_limit = size_t(256) << 20;
} // namespace

void setMemoryLimit(size_t bytes) { g_limit = bytes; }
size_t memoryLimit() { return g_limit; }

const char* kindName(Kind k)
{
    switch (k) {
    case Kind::Png: return "png";
    case Kind::Jpeg: return "jpeg";
    case Kind::Gif: return "gif";
    case Kind::Bmp: return "bmp";
    case Kind::Ico: return "ico";
    case Kind::Cur: return "cur";
    case Kind::Wmf: return "wmf";
    case Kind::Emf: return "emf";
    case Kind::Unknown: break;
    }
    return "";
}

Kind sniff(Bytes b)
{
    const uint8_t* d = b.data;
    const size_t n = b.size;
    if (n >= 8 && std::memcmp(d, "\x89PNG\r\n\x1a\n", 8) == 0)
        return Kind::Png;
    if (n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF)
        return Kind::Jpeg;
    if (n >= 6 && (std::memcmp(d, "GIF87a", 6) == 0 || std::memcmp(d, "GIF89a", 6) == 0))
        return Kind::Gif;
    if (n >= 18 && d[0] == 'B' && d[1] == 'M') {
        const uint32_t header = le32(d + 14);
        if (header == 12 || header == 40 || header == 52 || header == 56 || header == 64 || header == 108 || header == 124)
            return Kind::Bmp;
    }
    if (n >= 6 && le16(d) == 0 && (le16(d + 2) == 1 || le16(d + 2) == 2) && le16(d + 4) > 0)
        return le16(d + 2) == 1 ? Kind::Ico : Kind::Cur;
    if (n >= 4 && le32(d) == 0x9AC6CDD7u)
        return Kind::Wmf;
    // A plain metafile: type 1 (memory) or 2 (disk), a 9-word header, version 1 or 3.
    if (n >= 18 && (le16(d) == 1 || le16(d) == 2) && le16(d + 2) == 9 && (le16(d + 4) == 0x0100 || le16(d + 4) == 0x0300))
        return Kind::Wmf;
    if (n >= 44 && le32(d) == 1 && std::memcmp(d + 40, " EMF", 4) == 0)
        return Kind::Emf;
    return Kind::Unknown;
}

Info probe(Bytes b)
{
    switch (sniff(b)) {
    case Kind::Png: return probePng(b);
    case Kind::Jpeg: return probeJpeg(b);
    case Kind::Gif: return probeGif(b);
    case Kind::Bmp: return probeBmp(b);
    case Kind::Ico:
    case Kind::Cur: return probeIco(b);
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
    w = w < 1 ? 1 : (w > naturalW ? naturalW : w);
    h = h < 1 ? 1 : (h > naturalH ? naturalH : h);
}

Image decode(Bytes b, Kind kind, uint32_t w, uint32_t h)
{
    switch (kind) {
    case Kind::Png: return decodePng(b, w, h);
    case Kind::Jpeg: return decodeJpeg(b, w, h);
    case Kind::Gif: return decodeGif(b, w, h);
    case Kind::Bmp: return decodeBmp(b, w, h);
    case Kind::Ico:
    case Kind::Cur: return decodeIco(b, w, h);
    case Kind::Wmf:
    case Kind::Emf:
    case Kind::Unknown: break;
    }
    Image i;
    i.fault = kind == Kind::Unknown ? Fault::NotAPicture : Fault::Failed;
    return i;
}

} // namespace zorva::codecs
