#pragma once
// The metafile player: Windows and enhanced metafiles played onto Qt's
// painter (metafile.cpp names its parts), in zorva-metafile-decoder alone.
#include "decoders/codecs/codecs.h"

#include <cstdio>

namespace zorva::codecs {

// `backdrop` (ARGB) is what the picture will be drawn on: where it is opaque
// the records are played onto it, so that raster operations combine with it
// as they would on the page; otherwise onto transparency.
Info probeWmf(Bytes b);
Image decodeWmf(Bytes b, uint32_t w, uint32_t h, uint32_t backdrop = 0);
Image decodeEmf(Bytes b, uint32_t w, uint32_t h, uint32_t backdrop = 0);

// From now on, a line to `out` for each record of each metafile drawn (null:
// none): its index, its name, its size, and "played" or why it was skipped.
void traceMetafiles(std::FILE* out);

// As probe and decode, with metafiles played.
Info probeWithMetafiles(Bytes b);
Image decodeWithMetafiles(Bytes b, Kind kind, uint32_t w, uint32_t h, uint32_t backdrop = 0);

} // namespace zorva::codecs
