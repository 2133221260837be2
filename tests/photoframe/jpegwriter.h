#pragma once
// JPEGs in the colour spaces and modes Qt's writer does not make: grey,
// 4:4:4 and CMYK, progressive or not, arithmetic-coded, with restart markers.
#include <QByteArray>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>

namespace testpictures {

enum class JpegKind { Grey, Ycc444, Cmyk };

struct JpegMode {
    bool arithmetic = false;
    int restartRows = 0;   // a restart marker every this many MCU rows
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
    if (kind == JpegKind::Ycc444)
        for (int i = 0; i < 3; ++i)
            c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
    if (progressive)
        jpeg_simple_progression(&c);
    c.arith_code = mode.arithmetic;
    c.restart_in_rows = mode.restartRows;
    jpeg_start_compress(&c, TRUE);
    QByteArray row(w * c.input_components, char(0x80));
    while (c.next_scanline < c.image_height) {
        JSAMPROW r = reinterpret_cast<JSAMPROW>(row.data());
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    QByteArray out(reinterpret_cast<const char*>(mem), qsizetype(size));
    std::free(mem);
    return out;
}

} // namespace testpictures
