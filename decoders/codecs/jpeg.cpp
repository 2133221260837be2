#include "decoders/codecs/codecs.h"
#include "decoders/codecs/jpegeighth.h"
#include "decoders/codecs/shrink.h"

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "ARGB32 words are written as BGRA bytes");

namespace zorva::codecs {

namespace {

bool g_eighthShortcut = true;

struct ErrorMgr {
    jpeg_error_mgr pub;
    jmp_buf jump;
    Fault fault = Fault::None;
    int warnings = 0;
};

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
    longjmp(e->jump, 1);
}

void onMessage(j_common_ptr c, int level)
{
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
        info.mem->max_memory_to_use = long(memoryLimit());
    }
    ~Decompress() { jpeg_destroy_decompress(&info); }
};

} // namespace

// Every read is checked against the block's end.
uint8_t exifOrientation(Bytes t)
{
    if (t.size < 8)
        return 1;
    const bool little = t.data[0] == 'I' && t.data[1] == 'I';
    if (!little && !(t.data[0] == 'M' && t.data[1] == 'M'))
        return 1;
    auto u16 = [&](uint64_t at) {
        const uint8_t* p = t.data + at;
        return little ? uint16_t(p[0] | p[1] << 8) : uint16_t(p[0] << 8 | p[1]);
    };
    auto u32 = [&](uint64_t at) {
        return little ? uint32_t(u16(at)) | uint32_t(u16(at + 2)) << 16 : uint32_t(u16(at)) << 16 | u16(at + 2);
    };
    if (u16(2) != 42)
        return 1;
    const uint64_t dir = u32(4);
    if (dir + 2 > t.size)
        return 1;
    const uint32_t entries = u16(dir);
    for (uint32_t i = 0; i < entries; ++i) {
        const uint64_t e = dir + 2 + uint64_t(i) * 12;
        if (e + 12 > t.size)
            return 1;
        if (u16(e) != 0x0112)
            continue;
        // One number, held in the entry: a SHORT, or a LONG as some writers have it.
        const uint16_t type = u16(e + 2);
        if ((type != 3 && type != 4) || u32(e + 4) != 1)
            return 1;
        const uint32_t v = type == 3 ? u16(e + 8) : u32(e + 8);
        return v >= 1 && v <= 8 ? uint8_t(v) : 1;
    }
    return 1;
}

namespace {

bool turnsSideways(uint8_t orientation)
{
    return orientation >= 5;
}

struct Markers {
    uint8_t orientation = 1;   // of the first Exif block
    std::vector<uint8_t> icc;
};

// The ICC profile of APP2 chunks, each numbered n of m: joined in their
// numbers' order when all m are there once each, else none.
std::vector<uint8_t> joinIcc(const std::vector<std::pair<uint8_t, Bytes>>& chunks, uint8_t count)
{
    if (chunks.empty() || chunks.size() != count)
        return {};
    const Bytes* inOrder[256] = {};
    size_t total = 0;
    for (const auto& [number, data] : chunks) {
        if (number < 1 || number > count || inOrder[number])
            return {};
        inOrder[number] = &data;
        total += data.size;
    }
    std::vector<uint8_t> icc;
    icc.reserve(total);
    for (unsigned n = 1; n <= count; ++n)
        icc.insert(icc.end(), inOrder[n]->data, inOrder[n]->data + inOrder[n]->size);
    return icc;
}

// The markers before the first scan, as libjpeg reads them; every read is
// checked against the file's end.
Markers readMarkers(Bytes b, bool withIcc)
{
    Markers out;
    bool exifSeen = false;
    std::vector<std::pair<uint8_t, Bytes>> iccChunks;
    uint8_t iccCount = 0;
    size_t at = 2;
    while (at + 4 <= b.size && b.data[at] == 0xFF) {
        const uint8_t marker = b.data[at + 1];
        if (marker == 0xFF) {
            ++at;   // fill
            continue;
        }
        if (marker == 0xDA || marker == 0xD9)
            break;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            at += 2;   // no length
            continue;
        }
        const size_t length = size_t(b.data[at + 2]) << 8 | b.data[at + 3];
        if (length < 2)
            break;
        const Bytes body = b.sub(at + 4, length - 2);
        if (marker == 0xE1 && !exifSeen && body.size >= 6 && std::memcmp(body.data, "Exif\0\0", 6) == 0) {
            out.orientation = exifOrientation(body.sub(6, body.size));
            exifSeen = true;
            if (!withIcc)
                return out;
        }
        // "ICC_PROFILE", its number, how many there are, a piece of it.
        if (withIcc && marker == 0xE2 && body.size >= 14 && std::memcmp(body.data, "ICC_PROFILE\0", 12) == 0
            && length - 2 == body.size) {
            if (iccChunks.empty())
                iccCount = body.data[13];
            if (body.data[13] != iccCount || iccChunks.size() >= 255)
                iccCount = 0;   // inconsistent: none
            iccChunks.emplace_back(body.data[12], body.sub(14, body.size));
        }
        at += 2 + length;
    }
    if (withIcc)
        out.icc = joinIcc(iccChunks, iccCount);
    return out;
}

} // namespace

uint8_t jpegOrientation(Bytes b)
{
    return readMarkers(b, false).orientation;
}

void setJpegEighthShortcut(bool on)
{
    g_eighthShortcut = on;
}

Info probeJpeg(Bytes b)
{
    Info out;
    out.kind = Kind::Jpeg;
    Decompress d;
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
    if (turnsSideways(jpegOrientation(b)))
        std::swap(out.width, out.height);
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
    Markers markers = readMarkers(b, true);
    if (setjmp(d.err.jump)) {
        out.fault = d.err.fault;
        return out;
    }
    jpeg_mem_src(&d.info, b.data, (unsigned long)b.size);
    jpeg_read_header(&d.info, TRUE);
    const ColourSpace::Data data = d.info.num_components == 1 ? ColourSpace::Data::Grey
        : d.info.jpeg_color_space == JCS_CMYK || d.info.jpeg_color_space == JCS_YCCK
        ? ColourSpace::Data::Cmyk
        : ColourSpace::Data::Rgb;
    // Handed up with the pixels; none in most pictures.
    auto withColour = [&](Image img) {
        img.colour.data = data;
        img.colour.icc = std::move(markers.icc);
        return img;
    };
    // The target is the turned picture's: fitted to the picture as stored.
    const uint8_t orientation = markers.orientation;
    if (turnsSideways(orientation))
        std::swap(w, h);
    clampTarget(d.info.image_width, d.info.image_height, w, h);
    // The smallest of the decoder's own scales (eighths) that is not smaller
    // than the target: most of a large photograph is never made.
    d.info.scale_denom = 8;
    for (unsigned m = 1; m <= 8; ++m) {
        d.info.scale_num = m;
        jpeg_calc_output_dimensions(&d.info);
        if (d.info.output_width >= w && d.info.output_height >= h)
            break;
    }
    if (d.info.scale_num == 1 && g_eighthShortcut) {
        const uint32_t fw = std::min(w, uint32_t(d.info.output_width)), fh = std::min(h, uint32_t(d.info.output_height));
        try {
            Shrinker eighth(d.info.output_width, d.info.output_height, fw, fh, orientation);
            if (decodeEighth(d.info, d.info.src->next_input_byte, d.info.src->bytes_in_buffer, eighth))
                return withColour(eighth.finish());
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
    if (ow < w || oh < h)
        w = ow < w ? ow : w, h = oh < h ? oh : h;
    try {
        shrink = std::make_unique<Shrinker>(ow, oh, w, h, orientation);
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
                argb[x] = 0xFF000000u | (c * k / 255) << 16 | (m * k / 255) << 8 | (yy * k / 255);
            }
        }
        shrink->addRow(y, argb.data());
    }
    jpeg_abort_decompress(&d.info);
    return withColour(shrink->finish());
}

} // namespace zorva::codecs
