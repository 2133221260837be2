// zorva-picture-decoder: reads one picture file from the loader and hands
// back its pixels, inside a sandbox. Bitmaps, icons, JPEG, GIF, PNG, WMF.
#include "serve.h"

int main()
{
    // Metafiles' text needs the fonts libwmf finds through its font map; a
    // large JPEG is decoded by two threads.
    return zorva::codecs::serve({.fonts = true, .threads = true});
}
