// The size of an enhanced metafile, from its header: the frame is in
// HiMetric already.
#include "decoders/codecs/codecs.h"

#include <cmath>

namespace zorva::codecs {

Info probeEmf(Bytes b)
{
    Info out;
    out.kind = Kind::Emf;
    auto i32 = [&b](size_t at) {
        return int32_t(uint32_t(b.data[at]) | uint32_t(b.data[at + 1]) << 8 | uint32_t(b.data[at + 2]) << 16
                       | uint32_t(b.data[at + 3]) << 24);
    };
    if (b.size < 88 || uint32_t(i32(4)) > b.size || i32(4) < 88) {
        out.fault = Fault::Damaged;
        return out;
    }
    // A file shorter than its header says was cut off.
    if (uint32_t(i32(48)) > b.size) {
        out.fault = Fault::Damaged;
        return out;
    }
    const int64_t w = int64_t(i32(32)) - i32(24), h = int64_t(i32(36)) - i32(28);
    if (w < 1 || h < 1 || w > 100000000 || h > 100000000) {
        out.fault = Fault::Damaged;
        return out;
    }
    out.himetricWidth = int32_t(w);
    out.himetricHeight = int32_t(h);
    out.width = uint32_t(std::max<int64_t>(1, std::llround(double(w) * 96 / 2540)));
    out.height = uint32_t(std::max<int64_t>(1, std::llround(double(h) * 96 / 2540)));
    return out;
}

} // namespace zorva::codecs
