/*
 * Registers with libheif a decoder plugin that decodes HEVC with libde265 on worker threads,
 * ranked above libheif's own HEVC decoder so it is chosen. libheif drives it through the plugin
 * table: newDecoder makes a libde265 context with its threads, pushData feeds the length-prefixed
 * NAL units, and decodeImage flushes, decodes and turns the last picture into a heif_image.
 * freeDecoder then ends the context. useThreadedHevc registers the plugin once per process and
 * must run before libheif decodes, as heif.cpp's Heif constructor does.
 */
#include "decoders/codecs/hevc.h"

#include <cstdint>
#include <cstring>
#include <libde265/de265.h>
#include <libheif/heif.h>
#include <libheif/heif_plugin.h>
#include <mutex>

namespace zorva::codecs {

namespace {

// The decoder process has two cores' worth of work.
constexpr int Workers = 2;
// Above libheif's own HEVC decoder (100).
constexpr int Priority = 110;

// The value every successful call returns.
const heif_error Ok{heif_error_Ok, heif_suberror_Unspecified, "Success"};

// Every decoding failure is reported as a plugin error; the suberror, unspecified by default,
// narrows it down.
heif_error failed(heif_suberror_code sub = heif_suberror_Unspecified)
{
    return {heif_error_Decoder_plugin_error, sub, "HEVC decoding failed"};
}

struct Decoder {
    de265_decoder_context* ctx = nullptr;
};

const char* name() { return "libde265 HEVC decoder, threaded"; }
void initPlugin() { de265_init(); }
void deinitPlugin() { de265_free(); }
// Any other compression format gets 0, which declines it.
int supports(heif_compression_format format) { return format == heif_compression_HEVC ? Priority : 0; }

heif_error newDecoder(void** out)
{
    // The nothrow new lets a failed allocation come back to libheif as a memory error rather than
    // an exception.
    auto* d = new (std::nothrow) Decoder;
    if (!d)
        return {heif_error_Memory_allocation_error, heif_suberror_Unspecified, "out of memory"};
    d->ctx = de265_new_decoder();
    if (!d->ctx) {
        delete d;
        return {heif_error_Memory_allocation_error, heif_suberror_Unspecified, "out of memory"};
    }
    // Starts Workers (2) libde265 threads for this context.
    de265_start_worker_threads(d->ctx, Workers);
    *out = d;
    return Ok;
}

// Frees the libde265 context, then the wrapper that newDecoder made.
void freeDecoder(void* raw)
{
    auto* d = static_cast<Decoder*>(raw);
    de265_free_decoder(d->ctx);
    delete d;
}

// libheif hands the coded picture over as NAL units, each after its length
// in four bytes, its parameter sets first.
heif_error pushData(void* raw, const void* data, size_t size)
{
    auto* d = static_cast<Decoder*>(raw);
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t at = 0; at < size;) {
        if (size - at < 4)
            return failed(heif_suberror_End_of_data);
        // The length is big-endian: the bytes 00 00 01 2C give a unit of 300 bytes.
        const uint32_t n = uint32_t(p[at]) << 24 | uint32_t(p[at + 1]) << 16 | uint32_t(p[at + 2]) << 8 | p[at + 3];
        at += 4;
        // A length past the end of the data, or one too big for de265_push_NAL's int argument,
        // fails rather than reading beyond the buffer.
        if (n > size - at || n > uint32_t(INT32_MAX))
            return failed(heif_suberror_End_of_data);
        // Each unit is pushed without its four-byte length.
        if (de265_push_NAL(d->ctx, p + at, int(n), 0, nullptr) != DE265_OK)
            return failed();
        at += n;
    }
    return Ok;
}

// The decoded picture as libheif's own decoder hands it on: its planes as
// coded, and the colours its stream says it has.
heif_error toHeifImage(const de265_image* pic, heif_image** out)
{
    const bool mono = de265_get_chroma_format(pic) == de265_chroma_mono;
    const int bits = de265_get_bits_per_pixel(pic, 0);
    heif_image* img = nullptr;
    // The image takes the luma plane's size, and a monochrome picture gets a monochrome colour
    // space with only the Y plane.
    heif_error e = heif_image_create(de265_get_image_width(pic, 0), de265_get_image_height(pic, 0),
                                     mono ? heif_colorspace_monochrome : heif_colorspace_YCbCr,
                                     heif_chroma(de265_get_chroma_format(pic)), &img);
    if (e.code != heif_error_Ok)
        return e;
    const heif_channel channels[3] = {heif_channel_Y, heif_channel_Cb, heif_channel_Cr};
    for (int c = 0; c < (mono ? 1 : 3); ++c) {
        const int w = de265_get_image_width(pic, c), h = de265_get_image_height(pic, c);
        int stride = 0, outStride = 0;
        const uint8_t* from = de265_get_image_plane(pic, c, &stride);
        // A plane of another bit depth, with no size or with no data, fails the picture, and the
        // half-built image is released.
        if (de265_get_bits_per_pixel(pic, c) != bits || w <= 0 || h <= 0 || !from) {
            heif_image_release(img);
            return failed(heif_suberror_Invalid_image_size);
        }
        e = heif_image_add_plane(img, channels[c], w, h, bits);
        uint8_t* to = e.code == heif_error_Ok ? heif_image_get_plane(img, channels[c], &outStride) : nullptr;
        if (!to) {
            heif_image_release(img);
            return e.code != heif_error_Ok ? e : failed();
        }
        // Bytes per row are one per sample up to 8 bits and two above, so a 100-sample row at 10
        // bits copies 200 bytes. Rows are copied one at a time because the two strides can differ.
        const size_t row = size_t(w) * size_t((bits + 7) / 8);
        for (int y = 0; y < h; ++y)
            std::memcpy(to + size_t(y) * size_t(outStride), from + size_t(y) * size_t(stride), row);
    }
    // The stream's colour description is carried over as an nclx profile; if that allocation
    // fails, the image goes out without one.
    heif_color_profile_nclx* nclx = heif_nclx_color_profile_alloc();
    if (nclx) {
        heif_nclx_color_profile_set_color_primaries(nclx, uint16_t(de265_get_image_colour_primaries(pic)));
        heif_nclx_color_profile_set_transfer_characteristics(nclx, uint16_t(de265_get_image_transfer_characteristics(pic)));
        heif_nclx_color_profile_set_matrix_coefficients(nclx, uint16_t(de265_get_image_matrix_coefficients(pic)));
        nclx->full_range_flag = uint8_t(de265_get_image_full_range_flag(pic) != 0);
        heif_image_set_nclx_color_profile(img, nclx);
        heif_nclx_color_profile_free(nclx);
    }
    *out = img;
    return Ok;
}

heif_error decodeImage(void* raw, heif_image** out)
{
    auto* d = static_cast<Decoder*>(raw);
    *out = nullptr;
    // Flushing marks the end of the pushed data, so the decoder will finish all of it.
    if (de265_flush_data(d->ctx) != DE265_OK)
        return failed();
    // One picture is asked for; should a stream hold more, the last is it.
    for (int more = 1; more;) {
        more = 0;
        // A decoding error only stops the loop; a picture that has already come out is still
        // returned.
        if (de265_decode(d->ctx, &more) != DE265_OK)
            break;
        if (const de265_image* pic = de265_get_next_picture(d->ctx)) {
            // An earlier picture is dropped in favour of the newer one.
            if (*out)
                heif_image_release(*out);
            *out = nullptr;
            const heif_error e = toHeifImage(pic, out);
            // libde265's picture is released after the copy, whether the copy succeeded or not.
            de265_release_next_picture(d->ctx);
            if (e.code != heif_error_Ok)
                return e;
        }
    }
    // A stream that gave no picture at all is a failure.
    return *out ? Ok : failed();
}

// Strict decoding is not offered, so the request is ignored.
void setStrict(void*, int) {}

// Plugin table version 3, with the callbacks in the table's order; the last string names the
// plugin.
const heif_decoder_plugin plugin{
    3,
    name,
    initPlugin,
    deinitPlugin,
    supports,
    newDecoder,
    freeDecoder,
    pushData,
    decodeImage,
    setStrict,
    "libde265-threaded",
};

} // namespace

void useThreadedHevc()
{
    static std::once_flag once;
    // call_once registers the plugin a single time, however many Heif objects are made, even when
    // several threads make them at once.
    std::call_once(once, [] { heif_register_decoder_plugin(&plugin); });
}

} // namespace zorva::codecs
