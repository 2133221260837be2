// zorva-picture-decoder: reads one picture file from the loader and hands
// back its pixels, inside a sandbox. Bitmaps, icons, JPEG, GIF, PNG,
// WebP, HEIC, AVIF, TIFF.
#include "decoders/programs/serve.h"

int main()
{
    using namespace zorva::codecs;
    // A large JPEG is decoded by two threads. A raster picture's pixels are
    // the same on any backdrop.
    return serve({.fonts = false, .threads = true},
                 {probe, [](Bytes b, Kind kind, uint32_t w, uint32_t h, uint32_t) { return decode(b, kind, w, h); }});
}
