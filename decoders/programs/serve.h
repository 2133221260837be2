#pragma once
#include "decoders/codecs/codecs.h"
#include "decoders/sandbox/sandbox.h"

namespace zorva::codecs {

// What a decoder program reads: codecs::probe and decode, or the metafile
// player's. decode's last argument is the backdrop (DecodeRequest).
struct Decoders {
    Info (*probe)(Bytes);
    Image (*decode)(Bytes, Kind, uint32_t, uint32_t, uint32_t);
};

// The decoder process's life: limits, the file from the loader on fd 0, the
// sandbox, then what it is and its pixels at each size asked for.
// traceBytes: how much a trace may write when its standard error is a file.
int serve(sandbox::Allow allow, Decoders decoders, size_t traceBytes = 0);

// Its budget: the whole address space of the process.
constexpr size_t BudgetBytes = size_t(256) << 20;
constexpr int CpuSeconds = 10;
// A record trace's room, when its standard error is a file.
constexpr size_t TraceBytes = size_t(64) << 20;

} // namespace zorva::codecs
