#pragma once
// Windows metafiles: their header and records, played onto the player.
#include "decoders/metafile/player.h"
#include "decoders/metafile/trace.h"

namespace zorva::codecs::metafile {

struct WmfLayout {
    bool placeable = false;
    QRectF box;          // the placeable header's frame, logical units
    uint16_t inch = 0;
    size_t records = 0;  // where the first record starts
    uint16_t objects = 0;
};

// Plays every record, and tells whether the window's extent was set.
bool playWmf(Bytes b, const WmfLayout& l, Player& pl, const Trace& trace, bool* sawWindow = nullptr);
// The frame a Windows metafile is drawn in, in its logical units, and its
// natural size.
bool wmfFrame(Bytes b, WmfLayout& l, QRectF& frame, Info& info);

} // namespace zorva::codecs::metafile
