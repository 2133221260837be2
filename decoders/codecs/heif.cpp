#include "decoders/codecs/codecs.h"
#include "decoders/codecs/hevc.h"
#include "decoders/codecs/shrink.h"

#include <algorithm>
#include <cmath>
#include <libheif/heif.h>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>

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
        useThreadedHevc();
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

// One plane of 8-bit samples shrunk area-true to the target, as Shrinker
// does a picture's pixels, in one lane instead of four.
class PlaneShrinker {
public:
    PlaneShrinker(uint32_t srcW, uint32_t srcH, uint32_t dstW, uint32_t dstH)
        : m_dstW(dstW), m_cols(spans(srcW, dstW)), m_rows(spans(srcH, dstH)), m_across(size_t(dstW) + 1), m_sums(size_t(dstW) * (size_t(dstH) + 1))
    {
    }

    void addRow(uint32_t y, const uint8_t* row)
    {
        // A target pixel's weights add up to 65536: across, a sum stays
        // under 256 * 65536; down, in 256ths of a level, under 2^32.
        std::fill(m_across.begin(), m_across.end(), 0u);
        for (size_t x = 0; x < m_cols.size(); ++x) {
            const Span& c = m_cols[x];
            m_across[c.first] += row[x] * c.part;
            m_across[c.first + 1] += row[x] * c.rest;
        }
        const Span& r = m_rows[y];
        uint32_t* first = m_sums.data() + size_t(r.first) * m_dstW;
        uint32_t* next = first + m_dstW;   // the spare row past the last takes nothing
        for (size_t x = 0; x < m_dstW; ++x) {
            const uint32_t v = (m_across[x] + 128) >> 8;
            first[x] += v * r.part;
            next[x] += v * r.rest;
        }
    }

    // Target pixel i's level: Shrinker's arithmetic, so the same to the level.
    uint32_t level(size_t i) const { return (m_sums[i] + (1u << 23)) >> 24; }

private:
    using Span = ShrinkSpan;
    static std::vector<Span> spans(uint32_t from, uint32_t to) { return shrinkSpans(from, to); }

    size_t m_dstW;
    std::vector<Span> m_cols, m_rows;
    std::vector<uint32_t> m_across, m_sums;
};

// libheif's RGB planes shrunk to w x h, a plane at a time: libheif 1.15
// turns every picture into planar RGB before anything else, and its RGBA is
// those planes interleaved. Nothing when the planes are of another kind.
std::optional<Image> fromPlanes(const heif_image* img, uint32_t w, uint32_t h)
{
    const int pw = heif_image_get_width(img, heif_channel_R), ph = heif_image_get_height(img, heif_channel_R);
    if (pw <= 0 || ph <= 0 || heif_image_get_colorspace(img) != heif_colorspace_RGB || heif_image_get_chroma_format(img) != heif_chroma_444
        || heif_image_has_channel(img, heif_channel_Alpha))
        return std::nullopt;
    clampTarget(uint32_t(pw), uint32_t(ph), w, h);
    const heif_channel channels[3] = {heif_channel_R, heif_channel_G, heif_channel_B};
    const uint8_t* planes[3];
    int strides[3];
    for (int c = 0; c < 3; ++c) {
        planes[c] = heif_image_get_plane_readonly(img, channels[c], &strides[c]);
        if (!planes[c] || heif_image_get_bits_per_pixel_range(img, channels[c]) != 8 || heif_image_get_width(img, channels[c]) != pw
            || heif_image_get_height(img, channels[c]) != ph || strides[c] < pw)
            return std::nullopt;
    }
    std::vector<PlaneShrinker> shrink(3, PlaneShrinker(uint32_t(pw), uint32_t(ph), w, h));
    auto run = [&](int c) {
        for (int y = 0; y < ph; ++y)
            shrink[size_t(c)].addRow(uint32_t(y), planes[c] + size_t(y) * size_t(strides[c]));
    };
    // The decoder's workers are done by now: the planes are shrunk side by
    // side, on this thread too; without threads (refused), one after another.
    std::vector<std::thread> threads;
    for (int c = 0; c < 2; ++c) {
        try {
            threads.emplace_back(run, c);
        } catch (const std::system_error&) {
            run(c);
        }
    }
    run(2);
    for (std::thread& t : threads)
        t.join();
    Image out;
    out.width = w;
    out.height = h;
    out.pixels.resize(size_t(w) * h);
    for (size_t i = 0; i < out.pixels.size(); ++i)
        out.pixels[i] = 0xFF000000u | shrink[0].level(i) << 16 | shrink[1].level(i) << 8 | shrink[2].level(i);
    return out;
}

// libheif's RGBA, shrunk: what has alpha or more than 8 bits.
Fault fromRgba(const heif_image_handle* source, heif_image* img, uint32_t w, uint32_t h, Image& out)
{
    std::unique_ptr<heif_image, void (*)(const heif_image*)> image(img, heif_image_release);
    int stride = 0;
    const uint8_t* p = heif_image_get_plane_readonly(img, heif_channel_interleaved, &stride);
    const int iw = heif_image_get_width(img, heif_channel_interleaved), ih = heif_image_get_height(img, heif_channel_interleaved);
    if (!p || iw <= 0 || ih <= 0 || stride < iw * 4)
        return Fault::Damaged;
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
        return Fault::TooLarge;
    }
    return Fault::None;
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
    // Without alpha, libheif's RGB planes are shrunk as they are: no RGBA
    // picture of the whole size is made.
    const bool planar = !heif_image_handle_has_alpha_channel(source) && heif_image_handle_get_luma_bits_per_pixel(source) == 8
        && heif_image_handle_get_chroma_bits_per_pixel(source) == 8;
    if (planar) {
        const heif_error e = heif_decode_image(source, &img, heif_colorspace_RGB, heif_chroma_444, options.get());
        if (e.code != heif_error_Ok || !img) {
            out.fault = faultOf(e);
            return out;
        }
        std::unique_ptr<heif_image, void (*)(const heif_image*)> image(img, heif_image_release);
        img = nullptr;
        try {
            if (std::optional<Image> shrunk = fromPlanes(image.get(), w, h))
                out = std::move(*shrunk);
        } catch (const std::bad_alloc&) {
            out.fault = Fault::TooLarge;
            return out;
        }
    }
    if (out.pixels.empty()) {
        const heif_error e = heif_decode_image(source, &img, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, options.get());
        if (e.code != heif_error_Ok || !img) {
            out.fault = faultOf(e);
            return out;
        }
        if (Fault f = fromRgba(source, img, w, h, out); f != Fault::None) {
            out = Image{};
            out.fault = f;
            return out;
        }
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
