#include "decoders/codecs/codecs.h"
#include "decoders/codecs/shrink.h"

#include <algorithm>
#include <cmath>
#include <libheif/heif.h>
#include <memory>

namespace zorva::codecs {

namespace {

// libheif's own tile threads: the decoder process has two cores' worth of work.
constexpr int DecodingThreads = 2;

Fault faultOf(const heif_error& e)
{
    if (e.code == heif_error_Memory_allocation_error || e.subcode == heif_suberror_Security_limit_exceeded)
        return Fault::TooLarge;
    // What libheif cannot make sense of, unsupported parts included, is a
    // file the person cannot have shown: damaged, as far as they can tell.
    return Fault::Damaged;
}

struct Heif {
    heif_context* ctx = nullptr;
    heif_image_handle* primary = nullptr;
    heif_error error{heif_error_Ok, heif_suberror_Unspecified, ""};
    explicit Heif(Bytes b)
    {
        ctx = heif_context_alloc();
        if (!ctx) {
            error.code = heif_error_Memory_allocation_error;
            return;
        }
        // A side no longer than a picture of the budget's size in bytes per
        // pixel would have: claims past it are refused before any allocation.
        const double side = std::sqrt(double(memoryLimit()) / 4);
        heif_context_set_maximum_image_size_limit(ctx, side > 1e9 ? 1000000000 : int(side));
        heif_context_set_max_decoding_threads(ctx, DecodingThreads);
        error = heif_context_read_from_memory_without_copy(ctx, b.data, b.size, nullptr);
        if (error.code == heif_error_Ok)
            error = heif_context_get_primary_image_handle(ctx, &primary);
    }
    ~Heif()
    {
        if (primary)
            heif_image_handle_release(primary);
        if (ctx)
            heif_context_free(ctx);
    }
};

// The stored thumbnail, where one is at least w x h and the same shape as
// the picture (a thumbnail of a different crop or turn is another picture).
heif_image_handle* thumbnailFor(heif_image_handle* primary, uint32_t w, uint32_t h)
{
    const int n = heif_image_handle_get_number_of_thumbnails(primary);
    if (n <= 0 || n > 16)
        return nullptr;
    heif_item_id ids[16];
    heif_image_handle_get_list_of_thumbnail_IDs(primary, ids, n);
    const double pw = heif_image_handle_get_width(primary), ph = heif_image_handle_get_height(primary);
    heif_image_handle* best = nullptr;
    for (int i = 0; i < n; ++i) {
        heif_image_handle* t = nullptr;
        if (heif_image_handle_get_thumbnail(primary, ids[i], &t).code != heif_error_Ok || !t)
            continue;
        const int tw = heif_image_handle_get_width(t), th = heif_image_handle_get_height(t);
        const bool fits = tw > 0 && th > 0 && uint32_t(tw) >= w && uint32_t(th) >= h
            && std::abs(pw * th - ph * tw) <= std::max(pw, ph)   // within a pixel of the same shape
            && (!best || tw < heif_image_handle_get_width(best));
        if (fits) {
            if (best)
                heif_image_handle_release(best);
            best = t;
        } else {
            heif_image_handle_release(t);
        }
    }
    return best;
}

} // namespace

Info probeHeif(Bytes b)
{
    Info out;
    out.kind = sniff(b) == Kind::Avif ? Kind::Avif : Kind::Heic;
    Heif f(b);
    if (f.error.code != heif_error_Ok) {
        out.fault = faultOf(f.error);
        return out;
    }
    // The size as shown: after the file's own rotation.
    const int w = heif_image_handle_get_width(f.primary), h = heif_image_handle_get_height(f.primary);
    if (w <= 0 || h <= 0) {
        out.fault = Fault::Damaged;
        return out;
    }
    out.width = uint32_t(w);
    out.height = uint32_t(h);
    out.himetricWidth = int32_t(himetric(out.width));
    out.himetricHeight = int32_t(himetric(out.height));
    return out;
}

Image decodeHeif(Bytes b, uint32_t w, uint32_t h)
{
    Image out;
    Heif f(b);
    if (f.error.code != heif_error_Ok) {
        out.fault = faultOf(f.error);
        return out;
    }
    const int pw = heif_image_handle_get_width(f.primary), ph = heif_image_handle_get_height(f.primary);
    if (pw <= 0 || ph <= 0) {
        out.fault = Fault::Damaged;
        return out;
    }
    clampTarget(uint32_t(pw), uint32_t(ph), w, h);
    heif_image_handle* thumb = thumbnailFor(f.primary, w, h);
    struct Release {
        heif_image_handle* h;
        ~Release()
        {
            if (h)
                heif_image_handle_release(h);
        }
    } releaseThumb{thumb};
    heif_image_handle* source = thumb ? thumb : f.primary;
    const uint32_t sw = uint32_t(heif_image_handle_get_width(source)), sh = uint32_t(heif_image_handle_get_height(source));
    // The coded planes, the RGBA picture and the target, at most.
    if ((uint64_t(sw) * sh * 10 + uint64_t(w) * h * 20) > memoryLimit()) {
        out.fault = Fault::TooLarge;
        return out;
    }
    std::unique_ptr<heif_decoding_options, void (*)(heif_decoding_options*)> options(heif_decoding_options_alloc(),
                                                                                     heif_decoding_options_free);
    if (!options) {
        out.fault = Fault::TooLarge;
        return out;
    }
    options->ignore_transformations = 0;   // rotation, mirror and crop as the file says
    options->convert_hdr_to_8bit = 1;
    heif_image* img = nullptr;
    const heif_error e = heif_decode_image(source, &img, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, options.get());
    if (e.code != heif_error_Ok || !img) {
        out.fault = faultOf(e);
        return out;
    }
    std::unique_ptr<heif_image, void (*)(const heif_image*)> image(img, heif_image_release);
    int stride = 0;
    const uint8_t* p = heif_image_get_plane_readonly(img, heif_channel_interleaved, &stride);
    const int iw = heif_image_get_width(img, heif_channel_interleaved), ih = heif_image_get_height(img, heif_channel_interleaved);
    if (!p || iw <= 0 || ih <= 0 || stride < iw * 4) {
        out.fault = Fault::Damaged;
        return out;
    }
    const bool premultiplied = heif_image_handle_is_premultiplied_alpha(source) != 0;
    try {
        clampTarget(uint32_t(iw), uint32_t(ih), w, h);
        Shrinker shrink(uint32_t(iw), uint32_t(ih), w, h);
        std::vector<uint32_t> row(static_cast<size_t>(iw));
        for (int y = 0; y < ih; ++y) {
            const uint8_t* s = p + size_t(y) * size_t(stride);
            for (int x = 0; x < iw; ++x, s += 4) {
                const uint32_t a = s[3];
                row[size_t(x)] = premultiplied || a == 255 ? a << 24 | uint32_t(s[0]) << 16 | uint32_t(s[1]) << 8 | s[2]
                                                           : premultiply(a, s[0], s[1], s[2]);
            }
            shrink.addRow(uint32_t(y), row.data());
        }
        out = shrink.finish();
    } catch (const std::bad_alloc&) {
        out = Image{};
        out.fault = Fault::TooLarge;
        return out;
    }
    const size_t iccSize = heif_image_handle_get_raw_color_profile_size(f.primary);
    if (iccSize > 0 && iccSize < memoryLimit() / 4) {
        out.colour.icc.resize(iccSize);
        if (heif_image_handle_get_raw_color_profile(f.primary, out.colour.icc.data()).code != heif_error_Ok)
            out.colour.icc.clear();
    }
    return out;
}

} // namespace zorva::codecs
