#pragma once
// Enhanced metafiles: their records, checked by libUEMF and by their own
// reads, played onto the player.
#include "decoders/metafile/player.h"
#include "decoders/metafile/trace.h"

namespace zorva::codecs::metafile {

// Plays every record; false if the file is damaged in a way that shows it
// cannot be drawn (records running past the end, no end).
bool playEmf(Bytes b, Player& pl, const Trace& trace = Trace());

} // namespace zorva::codecs::metafile
