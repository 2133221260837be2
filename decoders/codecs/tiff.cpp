/*
 * Reads a TIFF held in memory through libtiff's client callbacks. probeTiff gives the current
 * page's size, turned by its orientation, and decodeTiff decodes that page shrunk to a target.
 * Layouts that ownLayout accepts are read band by band through Bands and converted pixel by pixel
 * by toArgb; the rest go through libtiff's RGBA reader in decodeRgba. Both paths feed
 * premultiplied rows to a Shrinker that applies the orientation. Size limits surface as
 * std::bad_alloc and damage found while setting up Bands as a thrown Fault; decodeTiff catches
 * both and then attaches any ICC profile.
 */
#include "decoders/codecs/codecs.h"
#include "decoders/codecs/shrink.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <tiffio.h>

namespace zorva::codecs {

namespace {

// The file in memory, read through libtiff's client procedures: the walled
// decoder opens nothing by name and maps nothing.
struct Source {
    Bytes in;
    toff_t pos = 0;
    // Counts errors and warnings from quiet.
    int messages = 0;
};

tsize_t readProc(thandle_t h, tdata_t buf, tsize_t n)
{
    auto* s = static_cast<Source*>(h);
    // A read at or past the end gives 0 bytes.
    if (n < 0 || s->pos >= s->in.size)
        return 0;
    // For example, with a 100-byte file, pos 90 and n 20, only 10 bytes are copied.
    const size_t take = std::min(size_t(n), size_t(s->in.size - s->pos));
    std::memcpy(buf, s->in.data + s->pos, take);
    s->pos += take;
    return tsize_t(take);
}
// The file is opened read-only, so any write is refused with -1.
tsize_t writeProc(thandle_t, tdata_t, tsize_t) { return -1; }
toff_t seekProc(thandle_t h, toff_t off, int whence)
{
    auto* s = static_cast<Source*>(h);
    // SEEK_SET and any other value count from 0.
    const uint64_t base = whence == SEEK_CUR ? s->pos : whence == SEEK_END ? s->in.size
                                                                           : 0;
    // Only overflow is refused. A position past the end is allowed, and readProc then gives 0
    // bytes.
    if (off > UINT64_MAX - base)
        return toff_t(-1);
    s->pos = base + off;
    return s->pos;
}
int closeProc(thandle_t) { return 0; }
toff_t sizeProc(thandle_t h) { return static_cast<Source*>(h)->in.size; }
// Returning 0 tells libtiff the file is not mapped.
int mapProc(thandle_t, tdata_t*, toff_t*) { return 0; }
void unmapProc(thandle_t, tdata_t, toff_t) {}

// Errors and warnings are counted, never printed: a damaged file can raise
// thousands.
int quiet(TIFF*, void* user, const char*, const char*, va_list)
{
    ++static_cast<Source*>(user)->messages;
    // A nonzero result tells libtiff the message was handled.
    return 1;
}

struct Tiff {
    Source source;
    TIFF* tif = nullptr;
    explicit Tiff(Bytes b)
    {
        // This runs once per process and clears the global handlers, which would otherwise print.
        static const bool silenced = [] {
            TIFFSetErrorHandler(nullptr);
            TIFFSetWarningHandler(nullptr);
            return true;
        }();
        (void)silenced;
        source.in = b;
        TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
        if (!opts)
            return;
        // No single allocation by libtiff may exceed half the memory limit.
        TIFFOpenOptionsSetMaxSingleMemAlloc(opts, tmsize_t(memoryLimit() / 2));
        TIFFOpenOptionsSetErrorHandlerExtR(opts, quiet, &source);
        TIFFOpenOptionsSetWarningHandlerExtR(opts, quiet, &source);
        // "m": never mapped.
        tif = TIFFClientOpenExt("picture", "rm", &source, readProc, writeProc, seekProc, closeProc, sizeProc, mapProc,
                                unmapProc, opts);
        // If the open failed, tif stays null and readPage reports damage.
        TIFFOpenOptionsFree(opts);
    }
    ~Tiff()
    {
        if (tif)
            TIFFClose(tif);
    }
    // v is written through a pointer, so T must match the tag's own type, such as uint16_t for
    // BITSPERSAMPLE or uint32_t for ROWSPERSTRIP.
    template <class T> T field(ttag_t tag, T fallback) const
    {
        T v = fallback;
        return TIFFGetFieldDefaulted(tif, tag, &v) == 1 ? v : fallback;
    }
};

struct Page {
    uint32_t width = 0, height = 0;
    uint8_t orientation = 1;
};

bool readPage(const Tiff& t, Page& p)
{
    if (!t.tif)
        return false;
    uint32_t w = 0, h = 0;
    // A zero width or height counts as damage.
    if (!TIFFGetField(t.tif, TIFFTAG_IMAGEWIDTH, &w) || !TIFFGetField(t.tif, TIFFTAG_IMAGELENGTH, &h) || !w || !h)
        return false;
    p.width = w;
    p.height = h;
    const uint16_t o = t.field<uint16_t>(TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    // An orientation outside 1-8 is treated as 1, as stored.
    p.orientation = o >= 1 && o <= 8 ? uint8_t(o) : 1;
    return true;
}

// Rounds 16 bits to 8: 65535 gives 255 and 32768 gives 128.
uint32_t level16(uint32_t v) { return (v * 255 + 32767) / 65535; }

// The layouts read here sample by sample: 8 and 16 bits of grey, palette,
// RGB and CMYK, in strips or tiles, interleaved or in planes. The rest
// (fewer bits, YCbCr, colour-science encodings) goes through libtiff's
// RGBA reader, which gives 8 bits.
struct Layout {
    uint16_t bits = 8, samples = 1, photometric = PHOTOMETRIC_MINISBLACK, planar = PLANARCONFIG_CONTIG;
    uint16_t colours = 1;   // samples before the extra ones
    bool alpha = false, associated = false;
    const uint16_t* map[3] = {};   // a palette's
    bool map8 = false;             // a palette written in 8 bits by an old writer
};

bool ownLayout(const Tiff& t, Layout& l)
{
    // A missing tag reads as 1 bit, which falls to the RGBA reader.
    l.bits = t.field<uint16_t>(TIFFTAG_BITSPERSAMPLE, 1);
    l.samples = t.field<uint16_t>(TIFFTAG_SAMPLESPERPIXEL, 1);
    l.planar = t.field<uint16_t>(TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // Only unsigned integer samples of 8 or 16 bits are accepted.
    if (t.field<uint16_t>(TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_UINT) != SAMPLEFORMAT_UINT || (l.bits != 8 && l.bits != 16))
        return false;
    uint16_t photometric = 0;
    if (!TIFFGetField(t.tif, TIFFTAG_PHOTOMETRIC, &photometric))
        return false;
    l.photometric = photometric;
    switch (photometric) {
    case PHOTOMETRIC_MINISBLACK:
    case PHOTOMETRIC_MINISWHITE: l.colours = 1; break;
    case PHOTOMETRIC_RGB: l.colours = 3; break;
    case PHOTOMETRIC_SEPARATED:
        if (t.field<uint16_t>(TIFFTAG_INKSET, INKSET_CMYK) != INKSET_CMYK)
            return false;
        l.colours = 4;
        break;
    case PHOTOMETRIC_PALETTE: {
        l.colours = 1;
        uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
        if (!TIFFGetField(t.tif, TIFFTAG_COLORMAP, &r, &g, &b) || !r || !g || !b)
            return false;
        l.map[0] = r, l.map[1] = g, l.map[2] = b;
        // There are 2^bits entries, 256 or 65536. If every entry is under 256, the palette is
        // taken as 8-bit values.
        const size_t n = size_t(1) << l.bits;
        l.map8 = true;
        for (size_t i = 0; i < n && l.map8; ++i)
            l.map8 = r[i] < 256 && g[i] < 256 && b[i] < 256;
        break;
    }
    default: return false;
    }
    // Too few samples for the colour model sends the page to the RGBA reader.
    if (l.samples < l.colours)
        return false;
    uint16_t extras = 0;
    uint16_t* kinds = nullptr;
    // Only the first extra sample is examined; it sits at index colours within a pixel.
    if (TIFFGetField(t.tif, TIFFTAG_EXTRASAMPLES, &extras, &kinds) && extras && kinds && l.samples > l.colours) {
        l.alpha = kinds[0] == EXTRASAMPLE_ASSOCALPHA || kinds[0] == EXTRASAMPLE_UNASSALPHA;
        l.associated = kinds[0] == EXTRASAMPLE_ASSOCALPHA;
    }
    return true;
}

// A band of rows, as interleaved samples, read strip by strip or a row of
// tiles at a time.
class Bands {
public:
    // Throws Fault::Damaged for a tile of zero size, and std::bad_alloc when a band or a chunk is
    // empty or over a quarter of the memory limit.
    Bands(const Tiff& t, const Layout& l, uint32_t width, uint32_t height)
        : m_t(t), m_l(l), m_width(width), m_height(height)
    {
        m_tiled = TIFFIsTiled(t.tif);
        if (m_tiled) {
            TIFFGetField(t.tif, TIFFTAG_TILEWIDTH, &m_tileW);
            TIFFGetField(t.tif, TIFFTAG_TILELENGTH, &m_band);
            if (!m_tileW || !m_band)
                throw Fault::Damaged;
        } else {
            m_band = t.field<uint32_t>(TIFFTAG_ROWSPERSTRIP, height);
            // A missing or huge rows-per-strip value becomes the whole height; 0 becomes 1.
            m_band = std::clamp<uint32_t>(m_band, 1, height);
        }
        m_sampleBytes = l.bits / 8;
        m_pixelBytes = size_t(m_sampleBytes) * l.samples;
        // For example, 64 rows of 1000 pixels of 8-bit RGBA take 64 * 1000 * 4 = 256000 bytes.
        const uint64_t band = uint64_t(m_band) * width * m_pixelBytes;
        const uint64_t chunk = m_tiled ? uint64_t(TIFFTileSize64(t.tif)) : uint64_t(TIFFStripSize64(t.tif));
        if (band > memoryLimit() / 4 || chunk > memoryLimit() / 4 || !chunk)
            throw std::bad_alloc();
        // The band is always interleaved, whatever the planar configuration.
        m_rows.resize(size_t(band));
        m_chunk.resize(size_t(chunk));
    }
    uint32_t bandHeight() const { return m_band; }

    // Rows y .. y + bandHeight() (fewer at the bottom); false when damaged.
    bool read(uint32_t y)
    {
        // At the bottom the band is shorter: with height 100, band 64 and y 64, it has 36 rows.
        const uint32_t rows = std::min(m_band, m_height - y);
        // With separate planes, each sample has its own strips or tiles, picked by s.
        const uint16_t planes = m_l.planar == PLANARCONFIG_SEPARATE ? m_l.samples : 1;
        for (uint16_t s = 0; s < planes; ++s) {
            if (!m_tiled) {
                const tmsize_t got = TIFFReadEncodedStrip(m_t.tif, TIFFComputeStrip(m_t.tif, y, s), m_chunk.data(),
                                                          tmsize_t(m_chunk.size()));
                if (got < 0)
                    return false;
                // A strip is as wide as the picture.
                place(s, planes, m_chunk.data(), size_t(got), 0, m_width, rows, m_width);
                continue;
            }
            for (uint32_t x = 0; x < m_width; x += m_tileW) {
                const tmsize_t got = TIFFReadEncodedTile(m_t.tif, TIFFComputeTile(m_t.tif, x, y, 0, s), m_chunk.data(),
                                                         tmsize_t(m_chunk.size()));
                if (got < 0)
                    return false;
                // The last tile in a row is clipped: with width 1000, tile 256 and x 768, only 232
                // columns are kept from a 256-wide chunk.
                place(s, planes, m_chunk.data(), size_t(got), x, std::min(m_tileW, m_width - x), rows, m_tileW);
            }
        }
        return true;
    }
    const uint8_t* row(uint32_t i) const { return m_rows.data() + size_t(i) * m_width * m_pixelBytes; }

private:
    // A chunk `stride` pixels wide into the band at column x, `cols` of them;
    // a plane's samples go to their place in each pixel. Missing data stays
    // as it was (zero at first).
    void place(uint16_t sample, uint16_t planes, const uint8_t* chunk, size_t got, uint32_t x, uint32_t cols,
               uint32_t rows, uint32_t stride)
    {
        // The bytes per pixel in the chunk are all samples when interleaved, or one sample per
        // plane.
        const size_t inPixel = planes == 1 ? m_pixelBytes : m_sampleBytes;
        for (uint32_t r = 0; r < rows; ++r) {
            const size_t from = size_t(r) * stride * inPixel;
            if (from >= got)
                break;
            // Only whole pixels present in a short chunk are copied.
            const size_t n = std::min(size_t(cols), (got - from) / inPixel);
            uint8_t* to = m_rows.data() + (size_t(r) * m_width + x) * m_pixelBytes;
            if (planes == 1) {
                std::memcpy(to, chunk + from, n * m_pixelBytes);
            } else {
                for (size_t i = 0; i < n; ++i)
                    std::memcpy(to + i * m_pixelBytes + size_t(sample) * m_sampleBytes, chunk + from + i * m_sampleBytes,
                                m_sampleBytes);
            }
        }
    }
    // These are references, so Bands must not outlive the Tiff and Layout it was made from.
    const Tiff& m_t;
    const Layout& m_l;
    uint32_t m_width, m_height;
    bool m_tiled = false;
    uint32_t m_tileW = 0, m_band = 0;
    size_t m_sampleBytes = 1, m_pixelBytes = 1;
    std::vector<uint8_t> m_rows, m_chunk;
};

// Writes one row of premultiplied ARGB words, taking 16-bit samples in the byte order libtiff
// gives decoded data.
void toArgb(const Layout& l, const uint8_t* in, uint32_t width, uint32_t* out)
{
    auto sample = [&](uint32_t x, uint32_t s) -> uint32_t {
        const size_t i = size_t(x) * l.samples + s;
        if (l.bits == 8)
            return in[i];
        uint16_t v;
        std::memcpy(&v, in + i * 2, 2);
        return level16(v);
    };
    for (uint32_t x = 0; x < width; ++x) {
        uint32_t r, g, b;
        switch (l.photometric) {
        case PHOTOMETRIC_MINISWHITE: r = g = b = 255 - sample(x, 0); break;
        case PHOTOMETRIC_RGB:
            r = sample(x, 0), g = sample(x, 1), b = sample(x, 2);
            break;
        case PHOTOMETRIC_SEPARATED: {
            const uint32_t k = 255 - sample(x, 3);
            // Inks are subtracted from white and scaled by what black leaves; for example, C, M
            // and Y at 0 with K at 128 give k 127 and r = 255 * 127 / 255 = 127.
            r = (255 - sample(x, 0)) * k / 255, g = (255 - sample(x, 1)) * k / 255, b = (255 - sample(x, 2)) * k / 255;
            break;
        }
        case PHOTOMETRIC_PALETTE: {
            // The palette index is the first sample, read again as 16 bits when the picture has
            // 16.
            size_t i = in[size_t(x) * l.samples];
            if (l.bits == 16) {
                uint16_t v;
                std::memcpy(&v, in + size_t(x) * l.samples * 2, 2);
                i = v;
            }
            auto c = [&](int ch) { return l.map8 ? uint32_t(l.map[ch][i]) : level16(l.map[ch][i]); };
            r = c(0), g = c(1), b = c(2);
            break;
        }
        default: r = g = b = sample(x, 0); break;
        }
        // The alpha is the first sample after the colours.
        const uint32_t a = l.alpha ? sample(x, l.colours) : 255;
        if (l.associated || a == 255)
            out[x] = a << 24 | std::min(r, a) << 16 | std::min(g, a) << 8 | std::min(b, a);
        else
            out[x] = premultiply(a, r, g, b);
    }
}

Image decodeOwn(const Tiff& t, const Layout& l, const Page& p, uint32_t w, uint32_t h)
{
    // Both constructors can throw; decodeTiff catches it.
    Bands bands(t, l, p.width, p.height);
    Shrinker shrink(p.width, p.height, w, h, p.orientation);
    std::vector<uint32_t> row(p.width);
    for (uint32_t y = 0; y < p.height; y += bands.bandHeight()) {
        // A failed band abandons the rows already given to the shrinker.
        if (!bands.read(y)) {
            Image out;
            out.fault = Fault::Damaged;
            return out;
        }
        const uint32_t rows = std::min(bands.bandHeight(), p.height - y);
        for (uint32_t r = 0; r < rows; ++r) {
            toArgb(l, bands.row(r), p.width, row.data());
            shrink.addRow(y + r, row.data());
        }
    }
    return shrink.finish();
}

// libtiff's RGBA reader, a strip or a row of tiles at a time. It gives each
// strip bottom row first, and ABGR words not yet premultiplied where the
// alpha is unassociated.
Image decodeRgba(const Tiff& t, const Page& p, uint32_t w, uint32_t h)
{
    Image out;
    char message[1024];
    // Failed rather than Damaged: libtiff cannot read this layout as RGBA.
    if (!TIFFRGBAImageOK(t.tif, message)) {
        out.fault = Fault::Failed;
        return out;
    }
    const bool tiled = TIFFIsTiled(t.tif);
    // A strip's block is the full width; a tile's is its own width.
    uint32_t bw = p.width, bh = 0;
    if (tiled) {
        TIFFGetField(t.tif, TIFFTAG_TILEWIDTH, &bw);
        TIFFGetField(t.tif, TIFFTAG_TILELENGTH, &bh);
    } else {
        bh = std::clamp<uint32_t>(t.field<uint32_t>(TIFFTAG_ROWSPERSTRIP, p.height), 1, p.height);
    }
    // A zero tile size counts as damage, and a block over a quarter of the limit counts as too
    // large.
    if (!bw || !bh || uint64_t(bw) * bh * 4 > memoryLimit() / 4) {
        out.fault = bw && bh ? Fault::TooLarge : Fault::Damaged;
        return out;
    }
    uint16_t extras = 0;
    uint16_t* kinds = nullptr;
    // Only unassociated alpha still needs premultiplying.
    const bool unassociated = TIFFGetField(t.tif, TIFFTAG_EXTRASAMPLES, &extras, &kinds) && extras && kinds
        && kinds[0] == EXTRASAMPLE_UNASSALPHA;
    Shrinker shrink(p.width, p.height, w, h, p.orientation);
    std::vector<uint32_t> chunk(size_t(bw) * bh), band(size_t(p.width) * bh);
    for (uint32_t y = 0; y < p.height; y += bh) {
        const uint32_t rows = std::min(bh, p.height - y);
        for (uint32_t x = 0; x < p.width; x += bw) {
            // The last argument stops the read at the first error.
            const int ok = tiled ? TIFFReadRGBATileExt(t.tif, x, y, chunk.data(), 1)
                                 : TIFFReadRGBAStripExt(t.tif, y, chunk.data(), 1);
            if (!ok) {
                out.fault = Fault::Damaged;
                return out;
            }
            // A tile's rows are tile-high, bottom up; a strip's only as high as it is.
            const uint32_t cols = std::min(bw, p.width - x), high = tiled ? bh : rows;
            for (uint32_t r = 0; r < rows; ++r)
                std::memcpy(&band[size_t(r) * p.width + x], &chunk[size_t(high - 1 - r) * bw], size_t(cols) * 4);
        }
        for (uint32_t r = 0; r < rows; ++r) {
            uint32_t* px = &band[size_t(r) * p.width];
            for (uint32_t x = 0; x < p.width; ++x) {
                const uint32_t v = px[x];
                const uint32_t rr = TIFFGetR(v), gg = TIFFGetG(v), bb = TIFFGetB(v), a = TIFFGetA(v);
                // The ABGR word is rebuilt as 0xAARRGGBB.
                px[x] = unassociated ? premultiply(a, rr, gg, bb) : a << 24 | rr << 16 | gg << 8 | bb;
            }
            shrink.addRow(y + r, px);
        }
    }
    return shrink.finish();
}

} // namespace

Info probeTiff(Bytes b)
{
    Info out;
    out.kind = Kind::Tiff;
    Tiff t(b);
    Page p;
    if (!readPage(t, p)) {
        out.fault = Fault::Damaged;
        return out;
    }
    // Orientations 5-8 swap the sides as displayed.
    out.width = p.orientation >= 5 ? p.height : p.width;
    out.height = p.orientation >= 5 ? p.width : p.height;
    out.himetricWidth = int32_t(himetric(out.width));
    out.himetricHeight = int32_t(himetric(out.height));
    return out;
}

Image decodeTiff(Bytes b, uint32_t w, uint32_t h)
{
    Image out;
    Tiff t(b);
    Page p;
    if (!readPage(t, p)) {
        out.fault = Fault::Damaged;
        return out;
    }
    // The target comes in display orientation and is swapped here to the stored one; the Shrinker
    // turns the result back.
    if (p.orientation >= 5)
        std::swap(w, h);
    clampTarget(p.width, p.height, w, h);
    try {
        Layout l;
        out = ownLayout(t, l) ? decodeOwn(t, l, p, w, h) : decodeRgba(t, p, w, h);
    } catch (const std::bad_alloc&) {
        // A partly made image is discarded.
        out = Image{};
        out.fault = Fault::TooLarge;
        return out;
    } catch (Fault f) {
        out = Image{};
        out.fault = f;
        return out;
    }
    uint32_t iccSize = 0;
    void* icc = nullptr;
    // A profile is attached only to an image that decoded without fault.
    if (out.fault == Fault::None && TIFFGetField(t.tif, TIFFTAG_ICCPROFILE, &iccSize, &icc) && icc && iccSize) {
        out.colour.icc.assign(static_cast<uint8_t*>(icc), static_cast<uint8_t*>(icc) + iccSize);
        // A profile describes the stored samples: one for grey or ink is
        // not applied to the RGB made of them.
        uint16_t photometric = PHOTOMETRIC_RGB;
        TIFFGetField(t.tif, TIFFTAG_PHOTOMETRIC, &photometric);
        if (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE)
            out.colour.data = ColourSpace::Data::Grey;
        else if (photometric == PHOTOMETRIC_SEPARATED)
            out.colour.data = ColourSpace::Data::Cmyk;
    }
    return out;
}

} // namespace zorva::codecs
