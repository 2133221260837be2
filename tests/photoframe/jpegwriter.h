#pragma once
// JPEGs in the colour spaces and modes Qt's writer does not make: grey,
// 4:2:0, 4:2:2, 4:4:4 and CMYK, progressive or not, arithmetic-coded, with
// restart markers, flat or textured.
#include <QByteArray>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <vector>

namespace testpictures {

enum class JpegKind { Grey, Ycc444, Cmyk, Ycc420, Ycc422 };

struct JpegMode {
    bool arithmetic = false;
    int restartRows = 0;   // a restart marker every this many MCU rows
    int restartMcus = 0;   // or every this many MCUs
    int quality = 75;
    bool optimized = false;   // Huffman tables made for the picture
    // Smooth light, noise and hard colour edges (every kind of coefficient,
    // short codes and long) instead of flat grey.
    bool textured = false;
};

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
    c.input_components = kind == JpegKind::Grey ? 1 : kind == JpegKind::Cmyk ? 4 : 3;
    c.in_color_space = kind == JpegKind::Grey ? JCS_GRAYSCALE : kind == JpegKind::Cmyk ? JCS_CMYK : JCS_RGB;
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
    std::vector<unsigned char> row(size_t(w) * c.input_components, 0x80);
    unsigned seed = 7;
    while (c.next_scanline < c.image_height) {
        const int y = int(c.next_scanline);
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

} // namespace testpictures
