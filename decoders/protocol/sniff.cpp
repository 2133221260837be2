#include "decoders/protocol/sniff.h"

#include <cstring>

namespace zorva::wire {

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

Kind sniff(const uint8_t* d, size_t n)
{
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

} // namespace zorva::wire
