// zorva-picture-decoder: reads one picture file from the loader and hands
// back its pixels, inside a sandbox. Bitmaps, icons, JPEG, GIF, PNG,
// WebP, HEIC, AVIF, TIFF.
#include "decoders/programs/serve.h"

int main()
{
    // A large JPEG is decoded by two threads.
    return zorva::codecs::serve({.fonts = false, .threads = true}, {zorva::codecs::probe, zorva::codecs::decode});
}
