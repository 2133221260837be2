/*
 * Reads JPEG headers and decodes JPEGs into ARGB32 pixels through libjpeg, whose errors longjmp
 * back to a setjmp in each entry point and become a Fault. decodeJpeg picks the smallest libjpeg
 * scale that covers the target. At one eighth, it first tries the DC-only decoder. Otherwise it
 * reads scanlines, converting CMYK by hand, into a Shrinker that scales them to the target size.
 */
#include "codecs.h"
#include "jpegeighth.h"
#include "shrink.h"

#include <algorithm>
#include <csetjmp>
#include <memory>
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "ARGB32 words are written as BGRA bytes");

namespace zorva::codecs {

namespace {

// Lets the DC-only path be switched off through setJpegEighthShortcut; decodeJpeg reads it at each
// call.
bool g_eighthShortcut = true;

struct ErrorMgr {
    jpeg_error_mgr pub;
    jmp_buf jump;
    Fault fault = Fault::None;
    int warnings = 0;
};

// Errors about resource limits become TooLarge; every other libjpeg error counts as damaged data.
Fault faultOf(int code)
{
    switch (code) {
    case JERR_OUT_OF_MEMORY:
    case JERR_NO_BACKING_STORE:
    case JERR_TFILE_CREATE:
    case JERR_WIDTH_OVERFLOW:
    case JERR_IMAGE_TOO_BIG:
        return Fault::TooLarge;
    default:
        return Fault::Damaged;
    }
}

void onError(j_common_ptr c)
{
    auto* e = reinterpret_cast<ErrorMgr*>(c->err);
    e->fault = faultOf(c->err->msg_code);
    // libjpeg's standard error_exit would end the process; jumping back to the caller's setjmp
    // leaves Decompress to destroy the decoder as the stack unwinds.
    longjmp(e->jump, 1);
}

void onMessage(j_common_ptr c, int level)
{
    // libjpeg passes -1 for warnings and 0 or more for trace messages, so only warnings go on.
    if (level >= 0)
        return;   // trace output
    auto* e = reinterpret_cast<ErrorMgr*>(c->err);
    // A file that stops early (or whose data stops before a marker) would be
    // filled up with grey; a flood of
    // corrupt-data warnings makes a slow decode of rubbish.
    if (c->err->msg_code == JWRN_JPEG_EOF || c->err->msg_code == JWRN_HIT_MARKER || ++e->warnings > 100) {
        e->fault = Fault::Damaged;
        longjmp(e->jump, 1);
    }
}

struct Decompress {
    jpeg_decompress_struct info{};
    ErrorMgr err;
    Decompress()
    {
        info.err = jpeg_std_error(&err.pub);
        err.pub.error_exit = onError;
        err.pub.emit_message = onMessage;
        jpeg_create_decompress(&info);
        // Caps libjpeg's own allocations at the same limit the decoders apply elsewhere.
        info.mem->max_memory_to_use = long(memoryLimit());
    }
    ~Decompress() { jpeg_destroy_decompress(&info); }
};

} // namespace

void setJpegEighthShortcut(bool on)
{
    g_eighthShortcut = on;
}

Info probeJpeg(Bytes b)
{
    Info out;
    out.kind = Kind::Jpeg;
    Decompress d;
    // setjmp returns nonzero when onError or onMessage jumps back, with the fault already
    // recorded.
    if (setjmp(d.err.jump)) {
        out.fault = d.err.fault;
        return out;
    }
    jpeg_mem_src(&d.info, b.data, (unsigned long)b.size);
    jpeg_read_header(&d.info, TRUE);
    out.width = d.info.image_width;
    out.height = d.info.image_height;
    if (!out.width || !out.height)
        out.fault = Fault::Damaged;
    out.himetricWidth = int32_t(himetric(out.width));
    out.himetricHeight = int32_t(himetric(out.height));
    return out;
}

Image decodeJpeg(Bytes b, uint32_t w, uint32_t h)
{
    Image out;
    Decompress d;
    // Kept outside the jump: destroyed normally whichever way the decode ends.
    std::vector<uint8_t> row;
    std::vector<uint32_t> argb;
    std::unique_ptr<Shrinker> shrink;
    if (setjmp(d.err.jump)) {
        out.fault = d.err.fault;
        return out;
    }
    jpeg_mem_src(&d.info, b.data, (unsigned long)b.size);
    jpeg_read_header(&d.info, TRUE);
    clampTarget(d.info.image_width, d.info.image_height, w, h);
    // The smallest of the decoder's own scales (eighths) that is not smaller
    // than the target: most of a large photograph is never made.
    d.info.scale_denom = 8;
    // Example: a 4000 x 3000 photograph with a target of 600 x 450; m = 1 gives 500 x 375, too
    // small, and m = 2 gives 1000 x 750, so 2/8 is used. If no m fits, the loop ends at 8/8, the
    // full size.
    for (unsigned m = 1; m <= 8; ++m) {
        d.info.scale_num = m;
        jpeg_calc_output_dimensions(&d.info);
        if (d.info.output_width >= w && d.info.output_height >= h)
            break;
    }
    // decodeEighth gets copies of the source pointer and length, so when it returns false libjpeg
    // carries on from where the header left off.
    if (d.info.scale_num == 1 && g_eighthShortcut) {
        const uint32_t fw = std::min(w, uint32_t(d.info.output_width)), fh = std::min(h, uint32_t(d.info.output_height));
        try {
            Shrinker eighth(d.info.output_width, d.info.output_height, fw, fh);
            if (decodeEighth(d.info, d.info.src->next_input_byte, d.info.src->bytes_in_buffer, eighth))
                return eighth.finish();
        } catch (const std::bad_alloc&) {
            out.fault = Fault::TooLarge;
            return out;
        }
    }
    const bool cmyk = d.info.jpeg_color_space == JCS_CMYK || d.info.jpeg_color_space == JCS_YCCK;
    d.info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    d.info.dct_method = JDCT_ISLOW;
    jpeg_start_decompress(&d.info);
    const uint32_t ow = d.info.output_width, oh = d.info.output_height;
    // When even the chosen scale is smaller than the target, the target shrinks to the output, so
    // the Shrinker never enlarges.
    if (ow < w || oh < h)
        w = ow < w ? ow : w, h = oh < h ? oh : h;
    try {
        shrink = std::make_unique<Shrinker>(ow, oh, w, h);
        if (cmyk)
            row.resize(size_t(ow) * 4);
        argb.resize(ow);
    } catch (const std::bad_alloc&) {
        out.fault = Fault::TooLarge;
        return out;
    }
    // Adobe writes CMYK inverted.
    const bool inverted = cmyk && d.info.saw_Adobe_marker;
    while (d.info.output_scanline < oh) {
        const uint32_t y = d.info.output_scanline;
        // BGRA bytes with alpha 255 are ARGB32 words on this machine.
        JSAMPROW rows[1] = {cmyk ? row.data() : reinterpret_cast<JSAMPROW>(argb.data())};
        if (jpeg_read_scanlines(&d.info, rows, 1) != 1)
            break;
        const uint8_t* p = row.data();
        if (cmyk) {
            for (uint32_t x = 0; x < ow; ++x, p += 4) {
                uint32_t c = p[0], m = p[1], yy = p[2], k = p[3];
                if (!inverted)
                    c = 255 - c, m = 255 - m, yy = 255 - yy, k = 255 - k;
                // Example: a non-Adobe pixel storing full cyan ink (255, 0, 0, 0) is inverted to
                // (0, 255, 255, 255), giving red 0, green 255, blue 255.
                argb[x] = 0xFF000000u | (c * k / 255) << 16 | (m * k / 255) << 8 | (yy * k / 255);
            }
        }
        shrink->addRow(y, argb.data());
    }
    // Aborts rather than finishes, so the data after the last scanline is not read and cannot
    // raise a late error.
    jpeg_abort_decompress(&d.info);
    return shrink->finish();
}

} // namespace zorva::codecs
