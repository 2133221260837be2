#pragma once
// JPEGs in the colour spaces and modes Qt's writer does not make: grey,
// 4:2:0, 4:2:2, 4:4:4 and CMYK, progressive or not, arithmetic-coded, with
// restart markers, flat or textured.
#include <QByteArray>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <jpeglib.h>
#include <vector>

namespace testpictures {

enum class JpegKind {
    Grey,
    Ycc444,
    Cmyk,
    Ycc420,
    Ycc422
};

struct JpegMode {
    bool arithmetic = false;
    int restartRows = 0;   // a restart marker every this many MCU rows
    int restartMcus = 0;   // or every this many MCUs
    int quality = 75;
    bool optimized = false;   // Huffman tables made for the picture
    // Smooth light, noise and hard colour edges (every kind of coefficient,
    // short codes and long) instead of flat grey.
    bool textured = false;
    // Or quarters: red top left, green top right, blue bottom left, white
    // bottom right (colour kinds only).
    bool quarters = false;
    QByteArray app1;   // an APP1 block's contents (Exif), if any
};

// An Exif block whose first directory holds a camera maker's name and then
// the orientation: the block as cameras write it, in either byte order.
inline QByteArray exifBlock(int orientation, bool bigEndian = false)
{
    QByteArray b("Exif\0\0", 6);
    auto u16 = [&](int v) {
        const char lo = char(v & 0xFF), hi = char((v >> 8) & 0xFF);
        b.append(bigEndian ? hi : lo).append(bigEndian ? lo : hi);
    };
    auto u32 = [&](uint32_t v) {
        bigEndian ? (u16(int(v >> 16)), u16(int(v & 0xFFFF))) : (u16(int(v & 0xFFFF)), u16(int(v >> 16)));
    };
    b.append(bigEndian ? "MM" : "II");
    u16(42);
    u32(8);   // the first directory, right after this header
    u16(2);
    u16(0x010F), u16(2), u32(6), u32(8 + 2 + 2 * 12 + 4);   // Make, ASCII, 6 bytes, after the directory
    u16(0x0112), u16(3), u32(1), u16(orientation), u16(0);
    u32(0);   // no next directory
    b.append("Zorva", 6);
    return b;
}

inline QByteArray jpegOf(int w, int h, JpegKind kind, bool progressive, JpegMode mode = {})
{
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = JDIMENSION(w);
    c.image_height = JDIMENSION(h);
    c.input_components = kind == JpegKind::Grey ? 1
        : kind == JpegKind::Cmyk                ? 4
                                                : 3;
    c.in_color_space = kind == JpegKind::Grey ? JCS_GRAYSCALE
        : kind == JpegKind::Cmyk              ? JCS_CMYK
                                              : JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, mode.quality, TRUE);
    if (c.input_components == 3) {
        c.comp_info[0].h_samp_factor = kind == JpegKind::Ycc444 ? 1 : 2;
        c.comp_info[0].v_samp_factor = kind == JpegKind::Ycc420 ? 2 : 1;
    }
    if (progressive)
        jpeg_simple_progression(&c);
    c.arith_code = mode.arithmetic;
    c.restart_in_rows = mode.restartRows;
    c.restart_interval = unsigned(mode.restartMcus);
    c.optimize_coding = mode.optimized;
    jpeg_start_compress(&c, TRUE);
    if (!mode.app1.isEmpty())
        jpeg_write_marker(&c, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(mode.app1.constData()),
                          unsigned(mode.app1.size()));
    std::vector<unsigned char> row(size_t(w) * c.input_components, 0x80);
    unsigned seed = 7;
    while (c.next_scanline < c.image_height) {
        const int y = int(c.next_scanline);
        for (int x = 0; mode.quarters && c.input_components == 3 && x < w; ++x) {
            const int q = (x >= w / 2) + 2 * (y >= h / 2);
            const unsigned char rgb[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
            std::copy(rgb[q], rgb[q] + 3, &row[size_t(x) * 3]);
        }
        for (int x = 0; mode.textured && x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int noise = int(seed >> 26);
            const bool square = ((x / 13) + (y / 11)) % 2;
            const int v[4] = {(x * 255 / w + noise) & 255, square ? 250 : (y * 255 / h), square ? 20 : noise * 4, 40};
            for (int k = 0; k < c.input_components; ++k)
                row[size_t(x) * c.input_components + k] = (unsigned char)v[k];
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    QByteArray out(reinterpret_cast<const char*>(mem), qsizetype(size));
    std::free(mem);
    return out;
}


// A 4:2:0 JPEG whose scan is written here, block by block, as libjpeg's
// writer never would: every block flat but for three AC values an eighth
// never shows, each luma DC the one before it plus lumaStep(block) (0 or
// 16384..32767 either way), chroma grey. Every block takes whole bytes, so
// each MCU begins on a byte; bytes after the end marker then put the
// scan's middle byte, where the decoder's second thread starts, at the
// start of the first MCU from `middleMcu` on.
inline QByteArray jpegOfLumaSteps(int mcusAcross, int mcuRows, const std::function<int(int)>& lumaStep, int middleMcu)
{
    QByteArray out;
    auto byte = [&](int b) { out.append(char(b)); };
    auto word = [&](int w) { byte(w >> 8), byte(w & 0xFF); };
    word(0xFFD8);
    // Quantisation: all ones.
    word(0xFFDB), word(67), byte(0);
    for (int i = 0; i < 64; ++i)
        byte(1);
    word(0xFFC0), word(17), byte(8), word(mcuRows * 16), word(mcusAcross * 16), byte(3);
    byte(1), byte(0x22), byte(0);
    byte(2), byte(0x11), byte(0);
    byte(3), byte(0x11), byte(0);
    // DC: category 15 is 0000, category 0 is 0001000 (with an end of block,
    // a byte). AC: end of block 0, run 0 size 10 is 10.
    word(0xFFC4), word(3 + 16 + 2), byte(0x00);
    for (int l = 1; l <= 16; ++l)
        byte(l == 4 || l == 7 ? 1 : 0);
    byte(15), byte(0);
    word(0xFFC4), word(3 + 16 + 2), byte(0x10);
    for (int l = 1; l <= 16; ++l)
        byte(l <= 2 ? 1 : 0);
    byte(0x00), byte(0x0A);
    word(0xFFDA), word(12), byte(3), byte(1), byte(0), byte(2), byte(0), byte(3), byte(0), byte(0), byte(63), byte(0);

    const qsizetype scanStart = out.size();
    uint32_t acc = 0;
    int bits = 0;
    auto put = [&](uint32_t v, int n) {
        for (int i = n - 1; i >= 0; --i) {
            acc = acc << 1 | ((v >> i) & 1);
            if (++bits == 8) {
                byte(int(acc));
                if (acc == 0xFF)
                    byte(0);
                acc = 0;
                bits = 0;
            }
        }
    };
    auto block = [&](int step) {
        if (step == 0) {
            put(0b00010000, 8);
            return;
        }
        put(0b0000, 4);
        put(uint32_t(step > 0 ? step : step - 1) & 0x7FFF, 15);
        for (int i = 0; i < 3; ++i)
            put(0b10, 2), put(0b1000000000, 10);
        put(0, 1);
    };
    std::vector<qsizetype> mcuStarts;
    int luma = 0;
    for (int m = 0; m < mcusAcross * mcuRows; ++m) {
        mcuStarts.push_back(out.size() - scanStart);
        for (int i = 0; i < 4; ++i)
            block(lumaStep(luma++));
        block(0), block(0);
    }
    word(0xFFD9);
    const qsizetype scanBytes = out.size() - scanStart;
    for (int m = middleMcu; m >= 0 && m < int(mcuStarts.size()); ++m) {
        if (mcuStarts[size_t(m)] * 2 >= scanBytes) {
            out.append(QByteArray(mcuStarts[size_t(m)] * 2 - scanBytes, '\0'));
            break;
        }
    }
    return out;
}

} // namespace testpictures
