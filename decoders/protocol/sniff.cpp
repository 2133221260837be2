/*
 * Names a picture format from its first bytes, and maps each Kind to the short name a ProbeReply
 * carries. sniff runs its checks in a fixed order, and the first match wins. The WebP and ISO
 * media checks come first, so RIFF and ftyp files are never taken for a later format. Each check
 * tests n before reading, so a short buffer just fails that check.
 */
#include "decoders/protocol/sniff.h"

#include <cstring>
#include <initializer_list>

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
    case Kind::Webp: return "webp";
    case Kind::Heic: return "heic";
    case Kind::Avif: return "avif";
    case Kind::Tiff: return "tiff";
    case Kind::Unknown: break;
    }
    // Unknown shares this return with any value outside the listed cases.
    return "";
}

namespace {

// ISO media box sizes are big-endian, unlike every other number read here.
inline uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// An ISO media file's brands (its first box, "ftyp"): AV1 pictures, HEVC
// pictures, or a still-image container that says no more (taken as HEIC,
// libheif reads whichever it holds).
Kind heifBrand(const uint8_t* d, size_t n)
{
    // Sixteen bytes cover the box size, "ftyp", the major brand and the minor version.
    if (n < 16 || std::memcmp(d + 4, "ftyp", 4) != 0)
        return Kind::Unknown;
    const uint32_t box = be32(d);
    // A box shorter than 16 bytes, or not a whole number of 4-byte brands, is rejected.
    if (box < 16 || box % 4)
        return Kind::Unknown;
    // The scan stops at the box end or the buffer end, whichever comes first. For example, a
    // 32-byte box in a 20-byte buffer checks offsets 8 and 16 only.
    const size_t end = box < n ? box : n;
    bool heic = false, still = false;
    for (size_t at = 8; at + 4 <= end; at += 4) {
        if (at == 12)
            continue;   // the minor version
        const uint8_t* b = d + at;
        // An AV1 brand returns at once, even when an HEVC brand came earlier.
        if (std::memcmp(b, "avif", 4) == 0 || std::memcmp(b, "avis", 4) == 0)
            return Kind::Avif;
        for (const char* brand : {"heic", "heix", "heim", "heis", "hevc", "hevx"})
            heic = heic || std::memcmp(b, brand, 4) == 0;
        still = still || std::memcmp(b, "mif1", 4) == 0 || std::memcmp(b, "msf1", 4) == 0;
    }
    return heic || still ? Kind::Heic : Kind::Unknown;
}

} // namespace

Kind sniff(const uint8_t* d, size_t n)
{
    // Bytes 4 to 7 hold the RIFF size and are not checked.
    if (n >= 12 && std::memcmp(d, "RIFF", 4) == 0 && std::memcmp(d + 8, "WEBP", 4) == 0)
        return Kind::Webp;
    if (const Kind k = heifBrand(d, n); k != Kind::Unknown)
        return k;
    // Classic and big TIFF, either byte order.
    if (n >= 8 && (std::memcmp(d, "II*\0", 4) == 0 || std::memcmp(d, "MM\0*", 4) == 0 || std::memcmp(d, "II+\0", 4) == 0 || std::memcmp(d, "MM\0+", 4) == 0))
        return Kind::Tiff;
    if (n >= 8 && std::memcmp(d, "\x89PNG\r\n\x1a\n", 8) == 0)
        return Kind::Png;
    // A JPEG start-of-image marker, followed by the first byte of the next marker.
    if (n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF)
        return Kind::Jpeg;
    if (n >= 6 && (std::memcmp(d, "GIF87a", 6) == 0 || std::memcmp(d, "GIF89a", 6) == 0))
        return Kind::Gif;
    // Eighteen bytes reach the 4-byte DIB header size at offset 14. Only the listed header sizes
    // are accepted.
    if (n >= 18 && d[0] == 'B' && d[1] == 'M') {
        const uint32_t header = le32(d + 14);
        if (header == 12 || header == 40 || header == 52 || header == 56 || header == 64 || header == 108 || header == 124)
            return Kind::Bmp;
    }
    // An icon directory: reserved word 0, type 1 or 2, and at least one image.
    if (n >= 6 && le16(d) == 0 && (le16(d + 2) == 1 || le16(d + 2) == 2) && le16(d + 4) > 0)
        return le16(d + 2) == 1 ? Kind::Ico : Kind::Cur;
    // A fixed 32-bit key marks the other metafile form, tried before the plain one below.
    if (n >= 4 && le32(d) == 0x9AC6CDD7u)
        return Kind::Wmf;
    // A plain metafile: type 1 (memory) or 2 (disk), a 9-word header, version 1 or 3.
    if (n >= 18 && (le16(d) == 1 || le16(d) == 2) && le16(d + 2) == 9 && (le16(d + 4) == 0x0100 || le16(d + 4) == 0x0300))
        return Kind::Wmf;
    // The first record's type must be 1, and bytes 40 to 43 must spell " EMF".
    if (n >= 44 && le32(d) == 1 && std::memcmp(d + 40, " EMF", 4) == 0)
        return Kind::Emf;
    // This also covers an empty buffer, since every check needs some bytes.
    return Kind::Unknown;
}

} // namespace zorva::wire
