/*
 * Reads WebP files through libwebp's demuxer. A Demuxed object parses the container once and takes
 * its first frame, then gives the canvas size, raw chunks and the EXIF orientation. probeWebp
 * reports the canvas size, turned for orientations 5 to 8, with its himetric size. decodeWebp
 * checks a memory estimate and decodes the first frame into premultiplied BGRA words. It then
 * either hands those words over unchanged or feeds their rows through a Shrinker that turns,
 * scales and places them on the canvas, and last copies the ICC profile chunk. Faults travel in
 * the returned value, and allocation failures in either stage become Fault::TooLarge.
 */
#include "decoders/codecs/codecs.h"
#include "decoders/codecs/shrink.h"

#include <cstring>
#include <memory>
#include <webp/decode.h>
#include <webp/demux.h>

namespace zorva::codecs {

namespace {

// Owns the demuxer and the first frame's iterator for one scope; the iterator is released only
// when it was obtained. The demuxer reads the caller's bytes in place, so these bytes must outlive
// every Bytes that chunk() returns.
struct Demuxed {
    WebPDemuxer* demux = nullptr;
    WebPIterator frame{};
    bool framed = false;
    explicit Demuxed(Bytes b)
    {
        WebPData data{b.data, b.size};
        demux = WebPDemux(&data);
        // libwebp numbers frames from 1, so this asks for the first frame; `framed` records
        // whether one exists.
        if (demux)
            framed = WebPDemuxGetFrame(demux, 1, &frame) != 0;
    }
    ~Demuxed()
    {
        if (framed)
            WebPDemuxReleaseIterator(&frame);
        WebPDemuxDelete(demux);
    }
    // These are the canvas's sizes, which for an animation can exceed its first frame's.
    uint32_t width() const { return WebPDemuxGetI(demux, WEBP_FF_CANVAS_WIDTH); }
    uint32_t height() const { return WebPDemuxGetI(demux, WEBP_FF_CANVAS_HEIGHT); }
    Bytes chunk(const char* fourcc) const
    {
        WebPChunkIterator it{};
        if (!WebPDemuxGetChunk(demux, fourcc, 1, &it))
            return {};
        const Bytes out{it.chunk.bytes, it.chunk.size};
        WebPDemuxReleaseChunkIterator(&it);
        return out;   // points into the file, which outlives the iterator
    }
    uint8_t orientation() const
    {
        Bytes exif = chunk("EXIF");
        // The chunk holds the TIFF header; some writers put JPEG's prefix first.
        if (exif.size >= 6 && std::memcmp(exif.data, "Exif\0\0", 6) == 0)
            exif = exif.sub(6, exif.size);
        return exifOrientation(exif);
    }
};

// Out-of-memory is the only status reported as TooLarge; every other failure counts as Damaged.
Fault faultOf(VP8StatusCode status)
{
    return status == VP8_STATUS_OUT_OF_MEMORY ? Fault::TooLarge : Fault::Damaged;
}

} // namespace

Info probeWebp(Bytes b)
{
    Info out;
    out.kind = Kind::Webp;
    Demuxed d(b);
    if (!d.demux || !d.framed || !d.width() || !d.height()) {
        out.fault = Fault::Damaged;
        return out;
    }
    out.width = d.width();
    out.height = d.height();
    // Orientations 5 to 8 transpose the picture, so a stored 4000×3000 picture with orientation 6
    // is reported as 3000×4000.
    if (d.orientation() >= 5)
        std::swap(out.width, out.height);
    out.himetricWidth = int32_t(himetric(out.width));
    out.himetricHeight = int32_t(himetric(out.height));
    return out;
}

Image decodeWebp(Bytes b, uint32_t w, uint32_t h)
{
    Image out;
    Demuxed d(b);
    if (!d.demux || !d.framed || !d.width() || !d.height()) {
        out.fault = Fault::Damaged;
        return out;
    }
    const uint8_t orientation = d.orientation();
    // The requested size is in displayed orientation; swapping it back puts it in the stored
    // picture's axes, the ones the decoder and clampTarget work in.
    if (orientation >= 5)
        std::swap(w, h);
    const uint32_t cw = d.width(), ch = d.height();
    clampTarget(cw, ch, w, h);
    const WebPIterator& f = d.frame;
    // libwebp holds a lossless or alpha picture whole while it decodes.
    if ((uint64_t(f.width) * f.height + uint64_t(w) * h) * 8 > memoryLimit()) {
        out.fault = Fault::TooLarge;
        return out;
    }
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) {
        out.fault = Fault::Failed;
        return out;
    }
    // Premultiplied BGRA bytes are ARGB32 words on this machine.
    config.output.colorspace = MODE_bgrA;
    // The library writes into `frame`'s storage instead of allocating its own, and
    // WebPFreeDecBuffer leaves that storage alone.
    config.output.is_external_memory = 1;
    // A lossy picture's edges are filtered, and its rows scaled and turned
    // into RGB, on a thread of their own while the next rows are decoded.
    config.options.use_threads = 1;
    // Only a frame covering the whole canvas from its origin can be scaled by libwebp; any other
    // frame is decoded at its own size and placed on the canvas afterwards.
    const bool whole = f.x_offset == 0 && f.y_offset == 0 && uint32_t(f.width) == cw && uint32_t(f.height) == ch;
    std::vector<uint32_t> frame;
    uint32_t fw = uint32_t(f.width), fh = uint32_t(f.height);
    try {
        if (whole) {
            // The library's own scaling averages what each pixel covers.
            fw = w, fh = h;
            if (w != cw || h != ch) {
                config.options.use_scaling = 1;
                config.options.scaled_width = int(w);
                config.options.scaled_height = int(h);
            }
        }
        frame.resize(size_t(fw) * fh);
    } catch (const std::bad_alloc&) {
        out.fault = Fault::TooLarge;
        return out;
    }
    config.output.u.RGBA.rgba = reinterpret_cast<uint8_t*>(frame.data());
    // Rows are fw words of four bytes, packed with no padding.
    config.output.u.RGBA.stride = int(fw * 4);
    config.output.u.RGBA.size = frame.size() * 4;
    const VP8StatusCode status = WebPDecode(f.fragment.bytes, f.fragment.size, &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK) {
        out.fault = faultOf(status);
        return out;
    }
    try {
        if (whole) {
            // Orientation 1 needs no turning, so the decoded buffer becomes the result without a
            // copy.
            if (orientation == 1) {
                out.width = fw;
                out.height = fh;
                out.pixels = std::move(frame);
            } else {
                // Equal source and target sizes make the Shrinker only reorient the picture.
                Shrinker turn(fw, fh, fw, fh, orientation);
                for (uint32_t y = 0; y < fh; ++y)
                    turn.addRow(y, &frame[size_t(y) * fw]);
                out = turn.finish();
            }
        } else {
            // An animation's first frame smaller than its canvas: the rest is clear.
            Shrinker shrink(cw, ch, w, h, orientation);
            // Zeroed once and reused: the frame's columns are overwritten on every row, and the
            // columns outside them stay transparent.
            std::vector<uint32_t> row(cw, 0);
            // Frame rows that fall below the canvas's bottom are dropped.
            for (uint32_t y = uint32_t(f.y_offset); y < uint32_t(f.y_offset) + fh && y < ch; ++y) {
                // Columns are cut at the canvas's right edge: with cw 100, x_offset 90 and fw 20,
                // only 10 are copied.
                const uint32_t n = std::min(fw, cw - uint32_t(f.x_offset));
                std::memcpy(&row[size_t(f.x_offset)], &frame[size_t(y - uint32_t(f.y_offset)) * fw], size_t(n) * 4);
                shrink.addRow(y, row.data());
            }
            out = shrink.finish();
        }
    } catch (const std::bad_alloc&) {
        // A half-built image is discarded so that only the fault is returned.
        out = Image{};
        out.fault = Fault::TooLarge;
        return out;
    }
    const Bytes icc = d.chunk("ICCP");
    // When there is no ICCP chunk, the profile stays empty.
    out.colour.icc.assign(icc.data, icc.data + icc.size);
    return out;
}

} // namespace zorva::codecs
