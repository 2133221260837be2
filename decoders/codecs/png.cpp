/*
 * Reads a PNG held in memory through libpng. probePng reads only the header for the size, and
 * decodePng decodes the picture shrunk to a target size. A Png holds libpng's read and info
 * structs along with a Reader that feeds bytes from memory and records which Fault to report.
 * Every libpng error longjmps back to the setjmp in the entry point, which returns that fault.
 * decodePng asks libpng for 8-bit BGRA rows with opaque filler, premultiplies them and passes them
 * to a Shrinker.
 */
#include "decoders/codecs/codecs.h"
#include "decoders/codecs/shrink.h"

#include <csetjmp>
#include <cstring>
#include <memory>
#include <png.h>

namespace zorva::codecs {

namespace {

// The fault starts as Damaged, so any libpng error not recognised as a size limit is reported as
// damage.
struct Reader {
    Bytes in;
    size_t pos = 0;
    Fault fault = Fault::Damaged;
};

void readData(png_structp png, png_bytep out, png_size_t n)
{
    auto* r = static_cast<Reader*>(png_get_io_ptr(png));
    // Comparing against size - pos cannot overflow, and pos never passes size because it only
    // grows by an n checked here. png_error does not return; it ends in onError's longjmp.
    if (n > r->in.size - r->pos)
        png_error(png, "cut off");
    std::memcpy(out, r->in.data + r->pos, n);
    r->pos += n;
}

void onError(png_structp png, png_const_charp message)
{
    auto* r = static_cast<Reader*>(png_get_error_ptr(png));
    // libpng's own limits speak of the image's size; everything else is damage.
    if (std::strstr(message, "exceeds user limit") || std::strstr(message, "too large") || std::strstr(message, "Out of Memory")
        || std::strstr(message, "out of memory") || std::strstr(message, "Insufficient memory"))
        r->fault = Fault::TooLarge;
    // This must not return to libpng: the jump lands in the setjmp of probePng or decodePng, which
    // then reads r->fault.
    png_longjmp(png, 1);
}

// libpng warns of a size over its limits, then fails with "Invalid IHDR data".
void onWarning(png_structp png, png_const_charp message)
{
    // Without this the later error would count as damage; onError leaves a TooLarge already set
    // here as it is.
    if (std::strstr(message, "exceeds user limit") || std::strstr(message, "too large"))
        static_cast<Reader*>(png_get_error_ptr(png))->fault = Fault::TooLarge;
}

struct Png {
    Reader reader;
    png_structp png = nullptr;
    png_infop info = nullptr;
    // If creation fails, png or info stays null and callers report TooLarge.
    explicit Png(Bytes b)
    {
        reader.in = b;
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader, onError, onWarning);
        if (!png)
            return;
        info = png_create_info_struct(png);
        png_set_read_fn(png, &reader, readData);
        // Rows no wider, and chunks no larger, than the budget allows.
        const size_t limit = memoryLimit();
        // Width is limited to a memoryLimit()/8 pixels, capped at 0x7FFFFFFF, and height only to
        // that cap; for example, a 1 GiB limit allows rows 134217728 pixels wide.
        png_set_user_limits(png, png_uint_32(limit / 8 > 0x7FFFFFFF ? 0x7FFFFFFF : limit / 8), 0x7FFFFFFF);
        png_set_chunk_malloc_max(png, limit / 4);
        // At most 1000 ancillary chunks are kept.
        png_set_chunk_cache_max(png, 1000);
        // Text and the like are never used: skipped unread rather than
        // allocated at whatever length they claim.
        static const png_byte unused[] = "tEXt\0zTXt\0iTXt\0sPLT\0eXIf\0tIME\0pCAL\0sCAL\0hIST\0bKGD\0"
                                         "sBIT\0pHYs\0oFFs";
        // Each name is four letters and a NUL, 5 bytes; the literal's own closing NUL completes
        // the last, so 65 bytes give 13 names.
        png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, unused, int(sizeof unused / 5));
    }
    // A null info is passed as a null pointer when its creation failed.
    ~Png() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

// The colours as browsers read them: an sRGB chunk wins, then a profile,
// then gAMA and cHRM. libpng has checked each (a profile's header against
// the picture's colour type) and dropped what it found wrong.
ColourSpace colourOf(png_structp png, png_infop info)
{
    ColourSpace c;
    // Palette pictures have the colour bit set, so only grey and grey-with-alpha count as Grey.
    c.data = png_get_color_type(png, info) & PNG_COLOR_MASK_COLOR ? ColourSpace::Data::Rgb : ColourSpace::Data::Grey;
    // With sRGB nothing but the data kind is set.
    if (png_get_valid(png, info, PNG_INFO_sRGB))
        return c;
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 length = 0;
    // An empty profile is passed over and the gAMA and cHRM chunks are read instead.
    if (png_get_iCCP(png, info, &name, &compression, &profile, &length) && profile && length) {
        c.icc.assign(profile, profile + length);
        return c;
    }
    png_fixed_point gamma = 0;
    if (png_get_gAMA_fixed(png, info, &gamma) && gamma > 0)
        c.gamma = uint32_t(gamma);
    double* x = c.chrm;
    // The order is the white point, then red, green and blue, each as x then y.
    c.chromaticities = png_get_cHRM(png, info, &x[0], &x[1], &x[2], &x[3], &x[4], &x[5], &x[6], &x[7]) != 0;
    return c;
}

} // namespace

Info probePng(Bytes b)
{
    Info out;
    out.kind = Kind::Png;
    Png p(b);
    // A failure to create libpng's structs is taken as running out of memory.
    if (!p.png || !p.info) {
        out.fault = Fault::TooLarge;
        return out;
    }
    if (setjmp(png_jmpbuf(p.png))) {
        out.fault = p.reader.fault;
        return out;
    }
    png_read_info(p.png, p.info);
    out.width = png_get_image_width(p.png, p.info);
    out.height = png_get_image_height(p.png, p.info);
    out.himetricWidth = int32_t(himetric(out.width));
    out.himetricHeight = int32_t(himetric(out.height));
    return out;
}

Image decodePng(Bytes b, uint32_t w, uint32_t h)
{
    Image out;
    Png p(b);
    if (!p.png || !p.info) {
        out.fault = Fault::TooLarge;
        return out;
    }
    // These are declared before setjmp so that after a jump back they are in scope and are
    // destroyed on the return.
    std::unique_ptr<Shrinker> shrink;
    std::vector<uint32_t> row;
    std::vector<uint32_t> whole;   // interlaced pictures only: passes revisit every row
    ColourSpace colour;
    if (setjmp(png_jmpbuf(p.png))) {
        out.fault = p.reader.fault;
        return out;
    }
    png_read_info(p.png, p.info);
    const uint32_t sw = png_get_image_width(p.png, p.info), sh = png_get_image_height(p.png, p.info);
    clampTarget(sw, sh, w, h);
    // Palettes, low bit depths and tRNS become 8-bit channels with alpha; 16 bits become 8, and
    // grey becomes RGB. The order is B, G, R and a filler of 0xFF after, which on a little-endian
    // machine reads as one 0xAARRGGBB word per pixel.
    png_set_expand(p.png);
    png_set_strip_16(p.png);
    png_set_gray_to_rgb(p.png);
    png_set_bgr(p.png);
    png_set_filler(p.png, 0xFF, PNG_FILLER_AFTER);
    // Adam7 interlacing gives 7 passes, otherwise 1.
    const int passes = png_set_interlace_handling(p.png);
    colour = colourOf(p.png, p.info);
    png_read_update_info(p.png, p.info);
    try {
        shrink = std::make_unique<Shrinker>(sw, sh, w, h);
        if (passes > 1) {
            // The whole picture takes sw * sh * 4 bytes; for example, 10000 x 10000 needs
            // 400000000.
            if (uint64_t(sw) * sh * 4 > memoryLimit())
                throw std::bad_alloc();
            whole.assign(size_t(sw) * sh, 0);
        } else {
            row.resize(sw);
        }
    } catch (const std::bad_alloc&) {
        out.fault = Fault::TooLarge;
        return out;
    }
    // Opaque pixels are left as they are, since premultiplying would not change them.
    auto premultiplyRow = [sw](uint32_t* r) {
        for (uint32_t x = 0; x < sw; ++x) {
            const uint32_t v = r[x], a = v >> 24;
            if (a != 255)
                r[x] = premultiply(a, (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
        }
    };
    if (passes > 1) {
        // Each pass writes only its own pixels of a row, so every row must stay in place across
        // all the passes.
        for (int pass = 0; pass < passes; ++pass)
            for (uint32_t y = 0; y < sh; ++y)
                png_read_row(p.png, reinterpret_cast<png_bytep>(&whole[size_t(y) * sw]), nullptr);
        for (uint32_t y = 0; y < sh; ++y) {
            premultiplyRow(&whole[size_t(y) * sw]);
            shrink->addRow(y, &whole[size_t(y) * sw]);
        }
    } else {
        for (uint32_t y = 0; y < sh; ++y) {
            png_read_row(p.png, reinterpret_cast<png_bytep>(row.data()), nullptr);
            premultiplyRow(row.data());
            shrink->addRow(y, row.data());
        }
    }
    out = shrink->finish();
    out.colour = std::move(colour);
    return out;
}

} // namespace zorva::codecs
