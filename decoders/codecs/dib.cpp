// Windows bitmaps, and icons and cursors (which hold bitmaps or PNGs).
#include "decoders/codecs/codecs.h"
#include "decoders/codecs/shrink.h"

#include <cstring>
#include <memory>

namespace zorva::codecs {

namespace {

// The header's compression codes handled here; readDib refuses any other value.
enum {
    RGB = 0,
    RLE8 = 1,
    RLE4 = 2,
    BITFIELDS = 3,
    ALPHABITFIELDS = 6
};

// A device-independent bitmap: an info header, its colours, its rows.
struct Dib {
    // Both positive once readDib succeeds; a negative stored height only sets topDown.
    uint32_t width = 0, height = 0;
    bool topDown = false;
    int bpp = 0;
    uint32_t compression = RGB;
    uint32_t masks[4] = {};   // r, g, b, a
    // Filled to all 256 entries, so any 8-bit index reads a defined colour.
    uint32_t palette[256] = {};
    uint32_t paletteSize = 0;
    // Runs from the first stored row to the end of the input, so it may also hold an icon's mask
    // rows.
    Bytes bits;               // from the first row on
    bool alphaFromFile = false;
    Bytes profile;            // an embedded ICC profile (version 5 headers)
};

// Reads the info header at `at`; the pixels start at `bitsOffset` (or right
// after the colours when it is 0, as in icons). With `fourthByteAlpha`, a
// plain 32-bit bitmap's fourth byte is taken as alpha where any is not zero.
Fault readDib(Bytes b, size_t at, size_t bitsOffset, bool inIcon, bool fourthByteAlpha, Dib& d)
{
    // Twelve bytes cover the smallest header, the 12-byte core one, whose last field is at offset
    // 10.
    if (at + 12 > b.size)
        return Fault::Damaged;
    const uint8_t* h = b.data + at;
    const uint32_t header = le32(h);
    int64_t w, ht;
    size_t colourSize = 4;
    size_t masksAfterHeader = 0;
    // Core header: 16-bit sizes and 3-byte colours, with no compression or palette count.
    if (header == 12) {
        w = le16(h + 4);
        ht = int16_t(le16(h + 6));
        d.bpp = le16(h + 10);
        colourSize = 3;
    } else if (header >= 40 && header <= 124) {
        if (at + header > b.size)
            return Fault::Damaged;
        w = int32_t(le32(h + 4));
        ht = int32_t(le32(h + 8));
        d.bpp = le16(h + 14);
        d.compression = le32(h + 16);
        d.paletteSize = le32(h + 32);
        if (d.compression == BITFIELDS || d.compression == ALPHABITFIELDS) {
            // The masks follow a 40-byte header, or sit inside a longer one.
            const size_t m = at + 40;
            // Headers of 56 bytes or more hold an alpha mask too, so four masks are read there.
            const int count = d.compression == ALPHABITFIELDS || header >= 56 ? 4 : 3;
            if (m + size_t(count) * 4 > b.size)
                return Fault::Damaged;
            for (int i = 0; i < count; ++i)
                d.masks[i] = le32(b.data + m + size_t(i) * 4);
            // With a plain 40-byte header the masks follow it, so the colours start 12 or 16 bytes
            // later.
            if (header == 40)
                masksAfterHeader = size_t(count) * 4;
        } else if (header >= 56) {
            d.masks[3] = le32(h + 52);
        }
        // 'MBED': a profile at an offset from the header; a linked one
        // names a path, never opened.
        if (header >= 124 && le32(h + 56) == 0x4D424544) {
            const size_t offset = le32(h + 112), size = le32(h + 116);
            // at + header <= b.size held above, so b.size - at cannot wrap. sub cuts a profile
            // that runs past the end, and the size test then drops it, so only a whole profile is
            // kept.
            if (offset <= b.size - at)
                d.profile = b.sub(at + offset, size);
            if (d.profile.size != size)
                d.profile = {};
        }
    } else {
        return Fault::Damaged;
    }
    if (inIcon)
        ht /= 2;   // the colour rows, then the mask rows
    d.topDown = ht < 0;
    if (ht < 0)
        ht = -ht;
    // Rejects zero and negative sizes after the flip, and keeps both within 32-bit signed range.
    if (w <= 0 || ht <= 0 || w > 0x7FFFFFFF || ht > 0x7FFFFFFF)
        return Fault::Damaged;
    d.width = uint32_t(w);
    d.height = uint32_t(ht);
    switch (d.bpp) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32: break;
    default: return Fault::Damaged;
    }
    if (d.compression == RLE8 && d.bpp != 8)
        return Fault::Damaged;
    if (d.compression == RLE4 && d.bpp != 4)
        return Fault::Damaged;
    if (d.compression != RGB && d.compression != RLE8 && d.compression != RLE4 && d.compression != BITFIELDS
        && d.compression != ALPHABITFIELDS)
        return Fault::Damaged;   // embedded JPEG or PNG, or unknown
    if ((d.compression == BITFIELDS || d.compression == ALPHABITFIELDS) && d.bpp != 16 && d.bpp != 32)
        return Fault::Damaged;
    // Plain 16-bit pixels are 5-5-5; plain 32-bit ones are 8-8-8 with a spare high byte.
    if (d.compression == RGB && d.bpp == 16) {
        d.masks[0] = 0x7C00, d.masks[1] = 0x03E0, d.masks[2] = 0x001F;
    } else if (d.compression == RGB && d.bpp == 32) {
        d.masks[0] = 0xFF0000, d.masks[1] = 0xFF00, d.masks[2] = 0xFF;
        // Icons carry alpha in the fourth byte, and so do some writers'
        // bitmaps: where it is zero throughout it was left unused.
        if (inIcon || fourthByteAlpha)
            d.masks[3] = 0xFF000000u;
    }
    d.alphaFromFile = d.masks[3] != 0;
    // Colours.
    const size_t colours = at + header + masksAfterHeader;
    if (d.bpp <= 8) {
        // A count of 0 means a full table: 4 bpp gives 16 entries. Counts above 256 are capped,
        // and the unread entries become opaque black.
        uint32_t n = d.paletteSize ? d.paletteSize : (1u << d.bpp);
        if (n > 256)
            n = 256;
        if (colours + size_t(n) * colourSize > b.size)
            return Fault::Damaged;
        for (uint32_t i = 0; i < n; ++i) {
            const uint8_t* c = b.data + colours + size_t(i) * colourSize;
            d.palette[i] = 0xFF000000u | uint32_t(c[2]) << 16 | uint32_t(c[1]) << 8 | c[0];
        }
        for (uint32_t i = n; i < 256; ++i)
            d.palette[i] = 0xFF000000u;
        if (!bitsOffset)
            bitsOffset = colours + size_t(n) * colourSize;
    } else if (!bitsOffset) {
        // Deeper bitmaps may still carry a colour table, which is skipped; a count above 256 is
        // taken as none.
        bitsOffset = colours + (d.paletteSize > 256 ? 0 : size_t(d.paletteSize) * colourSize);
    }
    if (bitsOffset > b.size)
        return Fault::Damaged;
    // sub clamps the length, so bits runs from bitsOffset to the end of the input.
    d.bits = b.sub(bitsOffset, b.size);
    return Fault::None;
}

// Rows are padded to 4 bytes: 3 pixels at 24 bpp are 72 bits, (72 + 31) / 32 * 4 = 12 bytes.
uint64_t stride(const Dib& d) { return (uint64_t(d.width) * uint64_t(d.bpp) + 31) / 32 * 4; }

// Scales a masked field to 0..255 with rounding. With mask 0x7C00 the field is 5 bits (max 31), so
// 16 gives (16*255 + 15) / 31 = 132. A zero mask gives 0.
uint32_t channel(uint32_t v, uint32_t mask)
{
    if (!mask)
        return 0;
    const int shift = __builtin_ctz(mask);
    const uint32_t m = mask >> shift;
    const uint64_t max = uint64_t(m);
    return uint32_t((uint64_t((v >> shift) & m) * 255 + max / 2) / max);
}

// Writes d.width pixels to out. 1-bit pixels take the high bit first, and 4-bit pixels take the
// high nibble first. 16- and 32-bit pixels go through the masks and are premultiplied.
void unpackRow(const Dib& d, const uint8_t* src, uint32_t* out)
{
    const uint32_t w = d.width;
    switch (d.bpp) {
    case 1:
        for (uint32_t x = 0; x < w; ++x)
            out[x] = d.palette[(src[x >> 3] >> (7 - (x & 7))) & 1];
        break;
    case 4:
        for (uint32_t x = 0; x < w; ++x)
            out[x] = d.palette[(src[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF];
        break;
    case 8:
        for (uint32_t x = 0; x < w; ++x)
            out[x] = d.palette[src[x]];
        break;
    case 24:
        for (uint32_t x = 0; x < w; ++x, src += 3)
            out[x] = 0xFF000000u | uint32_t(src[2]) << 16 | uint32_t(src[1]) << 8 | src[0];
        break;
    case 16:
    case 32:
        for (uint32_t x = 0; x < w; ++x) {
            const uint32_t v = d.bpp == 16 ? le16(src + size_t(x) * 2) : le32(src + size_t(x) * 4);
            const uint32_t a = d.alphaFromFile ? channel(v, d.masks[3]) : 255;
            out[x] = premultiply(a, channel(v, d.masks[0]), channel(v, d.masks[1]), channel(v, d.masks[2]));
        }
        break;
    }
}

// Run-length bitmaps jump about; they are unpacked whole (within the budget).
Fault unpackRle(const Dib& d, std::vector<uint32_t>& whole)
{
    // 4 bytes a pixel are checked against the budget before the whole picture is allocated. Pixels
    // that no code writes keep palette entry 0.
    if (uint64_t(d.width) * d.height * 4 > memoryLimit())
        return Fault::TooLarge;
    try {
        whole.assign(size_t(d.width) * d.height, d.palette[0]);
    } catch (const std::bad_alloc&) {
        return Fault::TooLarge;
    }
    const uint8_t* p = d.bits.data;
    const uint8_t* end = p + d.bits.size;
    uint64_t x = 0, y = 0;   // y counts rows from the first one stored
    // Pixels that land outside the picture, after a move or an overlong run, are dropped, but x
    // still advances.
    auto put = [&](uint32_t index) {
        if (x < d.width && y < d.height)
            whole[size_t(y) * d.width + size_t(x)] = d.palette[index & 0xFF];
        ++x;
    };
    const bool four = d.compression == RLE4;
    while (p + 2 <= end) {
        const uint8_t n = p[0], v = p[1];
        p += 2;
        if (n) {
            for (uint32_t i = 0; i < n; ++i)
                put(four ? ((i & 1) ? v & 0xF : v >> 4) : v);
            continue;
        }
        if (v == 0) {   // end of line
            x = 0;
            ++y;
        } else if (v == 1) {   // end of bitmap
            return Fault::None;
        } else if (v == 2) {   // move
            if (p + 2 > end)
                return Fault::Damaged;
            x += p[0];
            y += p[1];
            p += 2;
        } else {   // v pixels stored as they are, padded to a word
            // An RLE4 run of 5 pixels takes 3 bytes.
            const size_t bytes = four ? (size_t(v) + 1) / 2 : v;
            if (p + bytes > end)
                return Fault::Damaged;
            for (uint32_t i = 0; i < v; ++i)
                put(four ? ((i & 1) ? p[i / 2] & 0xF : p[i / 2] >> 4) : p[i]);
            // Absolute runs are padded to an even byte count: 3 RLE8 pixels skip 4 bytes.
            p += (bytes + 1) & ~size_t(1);
        }
        // Once past the last row the bitmap is complete, with or without an end code.
        if (y >= d.height)
            return Fault::None;
    }
    // Input that ends before an end code or the last row counts as damaged.
    return Fault::Damaged;
}

// Decodes `d` into a shrinker; `mask` is an icon's transparency mask (or empty).
Image decodeDib(const Dib& d, Bytes mask, uint32_t w, uint32_t h)
{
    Image out;
    // Only for a plain 32-bit alpha byte whose rows are all present: a short scan saves a whole
    // decode when every alpha byte is zero.
    if (d.alphaFromFile && d.bpp == 32 && d.masks[3] == 0xFF000000u && stride(d) * d.height <= d.bits.size) {
        // The fourth bytes alone, looked at first: a bitmap whose writer
        // left them zero is decoded once, opaque, not twice.
        bool anyAlpha = false;
        const uint8_t* p = d.bits.data + 3;
        for (uint64_t i = 0, n = uint64_t(d.width) * d.height; i < n && !anyAlpha; ++i, p += 4)
            anyAlpha = *p != 0;
        if (!anyAlpha) {
            Dib opaque = d;
            opaque.alphaFromFile = false;
            opaque.masks[3] = 0;
            return decodeDib(opaque, mask, w, h);
        }
    }
    // The target is fitted before the shrinker is sized to it.
    clampTarget(d.width, d.height, w, h);
    std::unique_ptr<Shrinker> shrink;
    std::vector<uint32_t> row, whole;
    try {
        shrink = std::make_unique<Shrinker>(d.width, d.height, w, h);
        row.resize(d.width);
    } catch (const std::bad_alloc&) {
        out.fault = Fault::TooLarge;
        return out;
    }
    const bool rle = d.compression == RLE8 || d.compression == RLE4;
    const uint64_t s = stride(d);
    if (rle) {
        if (Fault f = unpackRle(d, whole); f != Fault::None) {
            out.fault = f;
            return out;
        }
    } else if (s * d.height > d.bits.size) {
        out.fault = Fault::Damaged;   // cut off
        return out;
    }
    // Mask rows are 1 bit a pixel, padded to 4 bytes: a width of 16 gives 4 bytes.
    const uint64_t maskStride = (uint64_t(d.width) + 31) / 32 * 4;
    // The mask applies only where the pixels carry no alpha and every mask row is present. A set
    // bit makes the pixel fully transparent (0).
    const bool useMask = !d.alphaFromFile && mask.size >= maskStride * d.height;
    bool anyAlpha = false;
    for (uint32_t i = 0; i < d.height; ++i) {
        // Stored rows run bottom-up unless the height was negative.
        const uint32_t stored = i;
        // Row i in storage is row height-1-i on screen for bottom-up bitmaps: with height 4,
        // stored row 0 is drawn at y=3.
        const uint32_t y = d.topDown ? stored : d.height - 1 - stored;
        uint32_t* px = row.data();
        if (rle)
            px = &whole[size_t(stored) * d.width];
        else
            unpackRow(d, d.bits.data + stored * s, px);
        if (useMask) {
            const uint8_t* m = mask.data + stored * maskStride;
            for (uint32_t x = 0; x < d.width; ++x)
                if ((m[x >> 3] >> (7 - (x & 7))) & 1)
                    px[x] = 0;
        }
        if (d.alphaFromFile)
            for (uint32_t x = 0; x < d.width && !anyAlpha; ++x)
                anyAlpha = (px[x] >> 24) != 0;
        shrink->addRow(y, px);
    }
    // Catches the cases the early scan skipped, such as 16-bit or masked alpha. The copy has
    // alphaFromFile off, so it recurses only once.
    if (d.alphaFromFile && !anyAlpha) {
        // Every alpha zero: a writer that left the byte unused. Shown opaque.
        Dib opaque = d;
        opaque.alphaFromFile = false;
        opaque.masks[3] = 0;
        return decodeDib(opaque, mask, w, h);
    }
    return shrink->finish();
}

// himetric maps 96-dpi pixels to hundredths of a millimetre: 96 px gives (96*2540 + 48) / 96 =
// 2540.
Info infoOf(Kind kind, uint32_t w, uint32_t h)
{
    Info i;
    i.kind = kind;
    i.width = w;
    i.height = h;
    i.himetricWidth = int32_t(himetric(w));
    i.himetricHeight = int32_t(himetric(h));
    return i;
}

// The icon's entry that is drawn: the largest, then the deepest.
bool bestEntry(Bytes b, Bytes& entry, uint32_t& w, uint32_t& h)
{
    // The count comes from the 6-byte directory header; each 16-byte entry follows it, and the
    // loop stops at the first one cut off.
    const uint16_t count = le16(b.data + 4);
    uint64_t bestScore = 0;
    bool found = false;
    for (uint16_t i = 0; i < count; ++i) {
        const size_t e = 6 + size_t(i) * 16;
        if (e + 16 > b.size)
            break;
        const uint8_t* p = b.data + e;
        // A stored size byte of 0 means 256.
        const uint32_t ew = p[0] ? p[0] : 256, eh = p[1] ? p[1] : 256;
        const uint32_t size = le32(p + 8), offset = le32(p + 12);
        // Entries pointing past the file, or claiming no bytes, are skipped; sub cuts an overlong
        // size to what is present.
        if (offset >= b.size || size == 0)
            continue;
        // The area fills the high bits and the bit count the low 8, so area decides and depth
        // breaks ties. A 48x48 entry at 8 bits beats a 32x32 entry at 32 bits.
        const uint64_t score = (uint64_t(ew) * eh) << 8 | le16(p + 6);
        // With a strict comparison, the first of equal entries is kept.
        if (!found || score > bestScore) {
            bestScore = score;
            entry = b.sub(offset, size);
            w = ew;
            h = eh;
            found = true;
        }
    }
    return found;
}

} // namespace

EmbeddedDib decodeEmbeddedDib(Bytes record, size_t at, size_t bitsAt, uint32_t w, uint32_t h, bool alpha)
{
    EmbeddedDib out;
    Dib d;
    // The fourth byte becomes alpha only through `alpha`, and only for uncompressed 32-bit
    // bitmaps.
    out.image.fault = readDib(record, at, bitsAt, false, false, d);
    if (out.image.fault != Fault::None)
        return out;
    if (alpha && d.bpp == 32 && d.compression == RGB) {
        d.masks[3] = 0xFF000000u;
        d.alphaFromFile = true;
    }
    out.width = d.width;
    out.height = d.height;
    out.topDown = d.topDown;
    // Embedded bitmaps have no transparency mask.
    out.image = decodeDib(d, {}, w, h);
    return out;
}

Info probeBmp(Bytes b)
{
    Dib d;
    // A 14-byte file header plus the smallest info header. The pixel offset at 10 counts from the
    // start of the file.
    if (b.size < 14 + 12)
        return Info{Fault::Damaged, Kind::Bmp};
    const Fault f = readDib(b, 14, le32(b.data + 10), false, true, d);
    if (f != Fault::None)
        return Info{f, Kind::Bmp};
    return infoOf(Kind::Bmp, d.width, d.height);
}

Image decodeBmp(Bytes b, uint32_t w, uint32_t h)
{
    Dib d;
    Image out;
    if (b.size < 14 + 12) {
        out.fault = Fault::Damaged;
        return out;
    }
    out.fault = readDib(b, 14, le32(b.data + 10), false, true, d);
    if (out.fault != Fault::None)
        return out;
    out = decodeDib(d, {}, w, h);
    // The profile is handed up raw; decode() converts the pixels with it afterwards.
    out.colour.icc.assign(d.profile.data, d.profile.data + d.profile.size);
    return out;
}

Info probeIco(Bytes b)
{
    // An image type of 2 at offset 2 marks a cursor.
    const Kind kind = le16(b.data + 2) == 2 ? Kind::Cur : Kind::Ico;
    Bytes entry;
    uint32_t w = 0, h = 0;
    if (!bestEntry(b, entry, w, h))
        return Info{Fault::Damaged, kind};
    // An entry may be a whole PNG; its size comes from PNG, and the kind stays icon or cursor.
    if (sniff(entry) == Kind::Png) {
        Info i = probePng(entry);
        i.kind = kind;
        return i;
    }
    Dib d;
    const Fault f = readDib(entry, 0, 0, true, true, d);
    if (f != Fault::None)
        return Info{f, kind};
    return infoOf(kind, d.width, d.height);
}

Image decodeIco(Bytes b, uint32_t w, uint32_t h)
{
    Image out;
    Bytes entry;
    uint32_t ew = 0, eh = 0;
    if (!bestEntry(b, entry, ew, eh)) {
        out.fault = Fault::Damaged;
        return out;
    }
    if (sniff(entry) == Kind::Png)
        return decodePng(entry, w, h);
    Dib d;
    out.fault = readDib(entry, 0, 0, true, true, d);
    if (out.fault != Fault::None)
        return out;
    // readDib halved the height, so this covers only the colour rows; the mask rows follow them in
    // bits.
    const uint64_t colourBytes = stride(d) * d.height;
    if (colourBytes > d.bits.size) {
        out.fault = Fault::Damaged;
        return out;
    }
    return decodeDib(d, d.bits.sub(size_t(colourBytes), d.bits.size), w, h);
}

} // namespace zorva::codecs
