/*
 * Reads GIF sizes and decodes the first picture through giflib, which pulls the input bytes from
 * memory through a read callback. Gif owns the giflib handle over a Reader that tracks how much of
 * the input has been consumed. firstFrame walks past extensions to the first image descriptor,
 * noting its transparent index, and must run before any line is read. probeGif reports the canvas
 * size, while decodeGif builds a 256-entry palette, paints each decoded row across a canvas-wide
 * row and hands it to a Shrinker, which makes the target picture.
 */
#include "decoders/codecs/codecs.h"
#include "decoders/codecs/shrink.h"

#include <cstring>
#include <gif_lib.h>
#include <memory>

namespace zorva::codecs {

namespace {

struct Reader {
    Bytes in;
    size_t pos = 0;
};

// giflib's input callback copies at most n bytes, fewer near the end, and returns the count; a
// negative n copies nothing. With 10 bytes left and n = 16, it returns 10.
int readData(GifFileType* g, GifByteType* out, int n)
{
    auto* r = static_cast<Reader*>(g->UserData);
    const size_t left = r->in.size - r->pos;
    const size_t take = n < 0 ? 0 : (size_t(n) < left ? size_t(n) : left);
    std::memcpy(out, r->in.data + r->pos, take);
    r->pos += take;
    return int(take);
}

struct Gif {
    Reader reader;
    GifFileType* g = nullptr;
    explicit Gif(Bytes b)
    {
        reader.in = b;
        int err = 0;
        // g stays null when opening fails, and every caller checks for that before using it.
        g = DGifOpen(&reader, readData, &err);
    }
    ~Gif()
    {
        int err = 0;
        if (g)
            DGifCloseFile(g, &err);
    }
};

struct Frame {
    int left = 0, top = 0, width = 0, height = 0;
    bool interlaced = false;
    // -1 means no transparent colour; any other value is a palette index.
    int transparent = -1;
    uint32_t canvasW = 0, canvasH = 0;
};

// Walks to the first picture's descriptor: its place, and the transparent
// colour its graphic control names.
bool firstFrame(GifFileType* g, Frame& f)
{
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(g, &type) == GIF_ERROR)
            return false;
        if (type == TERMINATE_RECORD_TYPE)
            return false;
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* ext = nullptr;
            if (DGifGetExtension(g, &code, &ext) == GIF_ERROR)
                return false;
            // ext[0] is the block's length, bit 0 of ext[1] says a transparent index is given, and
            // ext[4] holds that index.
            if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4 && (ext[1] & 1))
                f.transparent = ext[4];
            // The extension's remaining sub-blocks must be drained before the next record type can
            // be read.
            while (ext) {
                if (DGifGetExtensionNext(g, &ext) == GIF_ERROR)
                    return false;
            }
            continue;
        }
        // Any other record before an image ends the walk as a failure.
        if (type != IMAGE_DESC_RECORD_TYPE)
            return false;
        if (DGifGetImageDesc(g) == GIF_ERROR)
            return false;
        f.left = g->Image.Left;
        f.top = g->Image.Top;
        f.width = g->Image.Width;
        f.height = g->Image.Height;
        f.interlaced = g->Image.Interlace;
        if (f.width <= 0 || f.height <= 0)
            return false;
        // A screen of no size (some writers leave it out) takes the picture's.
        f.canvasW = g->SWidth > 0 ? uint32_t(g->SWidth) : uint32_t(f.left + f.width);
        f.canvasH = g->SHeight > 0 ? uint32_t(g->SHeight) : uint32_t(f.top + f.height);
        return true;
    }
}

} // namespace

Info probeGif(Bytes b)
{
    Info out;
    out.kind = Kind::Gif;
    Gif gif(b);
    Frame f;
    if (!gif.g || !firstFrame(gif.g, f)) {
        out.fault = Fault::Damaged;
        return out;
    }
    out.width = f.canvasW;
    out.height = f.canvasH;
    out.himetricWidth = int32_t(himetric(out.width));
    out.himetricHeight = int32_t(himetric(out.height));
    return out;
}

Image decodeGif(Bytes b, uint32_t w, uint32_t h)
{
    Image out;
    Gif gif(b);
    Frame f;
    if (!gif.g || !firstFrame(gif.g, f)) {
        out.fault = Fault::Damaged;
        return out;
    }
    clampTarget(f.canvasW, f.canvasH, w, h);
    // The picture's own colour table wins over the global one; with neither, every entry is opaque
    // black.
    const ColorMapObject* map = gif.g->Image.ColorMap ? gif.g->Image.ColorMap : gif.g->SColorMap;
    uint32_t palette[256];
    for (int i = 0; i < 256; ++i) {
        if (map && i < map->ColorCount) {
            const GifColorType& c = map->Colors[i];
            // Packed as opaque ARGB: alpha in the top byte, then red, green and blue.
            palette[i] = 0xFF000000u | uint32_t(c.Red) << 16 | uint32_t(c.Green) << 8 | c.Blue;
        } else {
            palette[i] = 0xFF000000u;
        }
    }
    // The transparent entry becomes 0 in all four bytes; since ext[4] is a byte, it always lands
    // inside the 256 entries.
    if (f.transparent >= 0)
        palette[f.transparent] = 0;
    std::unique_ptr<Shrinker> shrink;
    std::vector<GifPixelType> line;
    std::vector<uint32_t> row;
    try {
        shrink = std::make_unique<Shrinker>(f.canvasW, f.canvasH, w, h);
        line.resize(size_t(f.width));
        // row is reused for every line, and only the picture's columns are written, so canvas
        // columns outside it stay 0.
        row.assign(f.canvasW, 0);
    } catch (const std::bad_alloc&) {
        out.fault = Fault::TooLarge;
        return out;
    }
    // Interlaced rows come in four passes.
    static const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
    const int passes = f.interlaced ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        // Pass 0 reads rows 0, 8, 16 and so on, pass 1 rows 4, 12, pass 2 rows 2, 6, 10, and pass
        // 3 the odd rows; a plain picture reads every row once, in order.
        const int first = f.interlaced ? start[pass] : 0, by = f.interlaced ? step[pass] : 1;
        for (int y = first; y < f.height; y += by) {
            if (DGifGetLine(gif.g, line.data(), f.width) == GIF_ERROR) {
                out.fault = Fault::Damaged;
                return out;
            }
            const int64_t cy = int64_t(f.top) + y;
            // A row below the canvas is still read, so the stream stays in step, but it is not
            // passed on.
            if (cy >= f.canvasH)
                continue;
            for (int x = 0; x < f.width; ++x) {
                const int64_t cx = int64_t(f.left) + x;
                if (cx < f.canvasW)
                    row[size_t(cx)] = palette[line[size_t(x)]];
            }
            // Rows reach the Shrinker by their canvas row index, out of order when interlaced.
            shrink->addRow(uint32_t(cy), row.data());
        }
    }
    return shrink->finish();
}

} // namespace zorva::codecs
