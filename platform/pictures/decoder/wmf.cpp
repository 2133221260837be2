// Windows metafiles, played by libwmf into its own bitmap (the gd device).
#include "codecs.h"
#include "shrink.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <libwmf/api.h>
#include <libwmf/gd.h>
#include <libwmf/gd/gd.h>

namespace zorva::codecs {

namespace {

// libwmf plays a metafile onto the box its records cover, which would crop
// a drawing to its content. A placeable file's picture is its header's box:
// two points at its corners, added before the end record, give the box in
// libwmf's own coordinates when the file is scanned.
std::vector<unsigned char> withFrameCorners(Bytes b)
{
    std::vector<unsigned char> out(b.data, b.data + b.size);
    if (b.size < 22 + 18 + 6 || le16(b.data) != 0xCDD7)
        return out;
    const size_t end = b.size - 6;
    static const unsigned char eof[6] = {3, 0, 0, 0, 0, 0};
    if (std::memcmp(b.data + end, eof, 6) != 0)
        return out;
    auto setPixel = [](std::vector<unsigned char>& v, int16_t x, int16_t y) {
        const uint16_t words[] = {7, 0, 0x041F, 0, 0, uint16_t(y), uint16_t(x)};
        for (uint16_t w : words) {
            v.push_back(uint8_t(w & 0xFF));
            v.push_back(uint8_t(w >> 8));
        }
    };
    std::vector<unsigned char> corners;
    setPixel(corners, int16_t(le16(b.data + 6)), int16_t(le16(b.data + 8)));
    setPixel(corners, int16_t(le16(b.data + 10)), int16_t(le16(b.data + 12)));
    out.insert(out.begin() + long(end), corners.begin(), corners.end());
    return out;
}

// libwmf sizes some of its buffers from the file's header, not from what the
// file holds; every allocation it makes is counted against the decoder's
// limit, and one past it fails (libwmf then stops with an error).
struct Budget {
    size_t used = 0;
};

constexpr size_t kHead = 16;   // keeps the block's size; malloc's alignment

void* budgetMalloc(void* ctx, size_t size)
{
    auto* b = static_cast<Budget*>(ctx);
    if (size > memoryLimit() || b->used + size > memoryLimit())
        return nullptr;
    auto* p = static_cast<unsigned char*>(std::malloc(size + kHead));
    if (!p)
        return nullptr;
    std::memcpy(p, &size, sizeof size);
    b->used += size;
    return p + kHead;
}

void budgetFree(void* ctx, void* mem)
{
    if (!mem)
        return;
    auto* p = static_cast<unsigned char*>(mem) - kHead;
    size_t size;
    std::memcpy(&size, p, sizeof size);
    static_cast<Budget*>(ctx)->used -= size;
    std::free(p);
}

void* budgetRealloc(void* ctx, void* mem, size_t size)
{
    if (!mem)
        return budgetMalloc(ctx, size);
    auto* b = static_cast<Budget*>(ctx);
    auto* p = static_cast<unsigned char*>(mem) - kHead;
    size_t old;
    std::memcpy(&old, p, sizeof old);
    if (size > memoryLimit() || b->used - old + size > memoryLimit())
        return nullptr;
    auto* q = static_cast<unsigned char*>(std::realloc(p, size + kHead));
    if (!q)
        return nullptr;
    std::memcpy(q, &size, sizeof size);
    b->used = b->used - old + size;
    return q + kHead;
}

struct Player {
    std::unique_ptr<Budget> budget = std::make_unique<Budget>();
    wmfAPI* api = nullptr;
    std::vector<unsigned char> copy;   // libwmf wants a writable buffer
    wmfD_Rect bbox{};
    bool ok = false;
    explicit Player(Bytes b, bool frame = false)
    {
        wmfAPI_Options opts{};
        opts.function = wmf_gd_function;
        opts.context = budget.get();
        opts.malloc = budgetMalloc;
        opts.realloc = budgetRealloc;
        opts.free = budgetFree;
        // Quiet, and no error is ever taken as a reason to exit the process.
        const unsigned long flags = WMF_OPT_ALLOC | WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
        if (wmf_api_create(&api, flags, &opts) != wmf_E_None) {
            api = nullptr;
            return;
        }
        try {
            if (frame)
                copy = withFrameCorners(b);
            else
                copy.assign(b.data, b.data + b.size);
        } catch (const std::bad_alloc&) {
            return;
        }
        if (wmf_mem_open(api, copy.data(), long(copy.size())) != wmf_E_None)
            return;
        if (wmf_scan(api, 0, &bbox) != wmf_E_None)
            return;
        ok = bbox.BR.x > bbox.TL.x && bbox.BR.y > bbox.TL.y;
    }
    ~Player()
    {
        if (api)
            wmf_api_destroy(api);
    }
};

// The natural size: the placeable header's box at its units per inch, or
// for a plain metafile the extent its records draw, at 1440 units per inch.
bool naturalSize(Bytes b, Player& p, Info& out)
{
    double wHi = 0, hHi = 0;
    if (b.size >= 22 && le16(b.data) == 0xCDD7) {
        const int16_t l = int16_t(le16(b.data + 6)), t = int16_t(le16(b.data + 8));
        const int16_t r = int16_t(le16(b.data + 10)), bo = int16_t(le16(b.data + 12));
        const uint16_t inch = le16(b.data + 14);
        if (!inch)
            return false;
        wHi = std::fabs(double(r) - l) * 2540.0 / inch;
        hHi = std::fabs(double(bo) - t) * 2540.0 / inch;
    } else {
        float w = 0, h = 0;
        if (wmf_size(p.api, &w, &h) != wmf_E_None)
            return false;
        wHi = std::fabs(double(w)) * 2540.0 / 1440.0;
        hHi = std::fabs(double(h)) * 2540.0 / 1440.0;
    }
    if (!(wHi >= 1 && hHi >= 1) || wHi > 1e8 || hHi > 1e8)
        return false;
    out.himetricWidth = int32_t(std::lround(wHi));
    out.himetricHeight = int32_t(std::lround(hHi));
    out.width = uint32_t(std::max<long>(1, std::lround(wHi * 96 / 2540)));
    out.height = uint32_t(std::max<long>(1, std::lround(hHi * 96 / 2540)));
    return true;
}

} // namespace

// A file shorter than its header says was cut off.
bool cutOff(Bytes b)
{
    const size_t header = b.size >= 4 && le16(b.data) == 0xCDD7 && le16(b.data + 2) == 0x9AC6 ? 22 : 0;
    if (b.size < header + 18)
        return true;
    const uint8_t* h = b.data + header;
    const uint64_t words = uint64_t(le16(h + 6)) | uint64_t(le16(h + 8)) << 16;
    return header + words * 2 > b.size;
}

Info probeWmf(Bytes b)
{
    Info out;
    out.kind = Kind::Wmf;
    if (cutOff(b)) {
        out.fault = Fault::Damaged;
        return out;
    }
    Player p(b);
    if (!p.api) {
        out.fault = Fault::Failed;
        return out;
    }
    if (!p.ok || !naturalSize(b, p, out))
        out.fault = Fault::Damaged;
    return out;
}

Image decodeWmf(Bytes b, uint32_t w, uint32_t h)
{
    Image out;
    if (cutOff(b)) {
        out.fault = Fault::Damaged;
        return out;
    }
    wmfD_Rect frame{};
    {
        Player framed(b, true);
        if (framed.ok)
            frame = framed.bbox;
    }
    Player p(b);
    Info info;
    if (!p.api) {
        out.fault = Fault::Failed;
        return out;
    }
    if (!p.ok || !naturalSize(b, p, info)) {
        out.fault = Fault::Damaged;
        return out;
    }
    clampTarget(info.width, info.height, w, h);
    if (frame.BR.x > frame.TL.x && frame.BR.y > frame.TL.y)
        p.bbox = frame;
    if (uint64_t(w) * h * 8 > memoryLimit()) {
        out.fault = Fault::TooLarge;
        return out;
    }
    wmf_gd_t* gd = WMF_GD_GetData(p.api);
    gd->type = wmf_gd_image;
    gd->width = w;
    gd->height = h;
    gd->bbox = p.bbox;
    gd->flags &= ~(WMF_GD_OUTPUT_FILE | WMF_GD_OUTPUT_MEMORY);
    if (wmf_play(p.api, 0, &p.bbox) != wmf_E_None || !gd->gd_image) {
        out.fault = Fault::Damaged;
        return out;
    }
    auto* img = static_cast<gdImagePtr>(gd->gd_image);
    if (!img->trueColor || !img->tpixels || uint32_t(img->sx) != w || uint32_t(img->sy) != h) {
        out.fault = Fault::Failed;
        return out;
    }
    out.width = w;
    out.height = h;
    try {
        out.pixels.resize(size_t(w) * h);
    } catch (const std::bad_alloc&) {
        out.fault = Fault::TooLarge;
        return out;
    }
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            const int c = img->tpixels[y][x];
            const uint32_t a = 255 - (uint32_t(gdTrueColorGetAlpha(c)) * 255 + 63) / 127;
            out.pixels[size_t(y) * w + x] = premultiply(a, gdTrueColorGetRed(c), gdTrueColorGetGreen(c), gdTrueColorGetBlue(c));
        }
    }
    return out;
}

} // namespace zorva::codecs
