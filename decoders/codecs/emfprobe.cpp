// The size of an enhanced metafile, from its header: the frame is in
// HiMetric already.
#include "decoders/codecs/codecs.h"
#include "decoders/protocol/emfheader.h"

#include <algorithm>
#include <cmath>

namespace zorva::codecs {

Info probeEmf(Bytes b)
{
    Info out;
    out.kind = Kind::Emf;
    wire::EmfHeader head;
    if (!wire::readEmfHeader(b.data, b.size, head)) {
        out.fault = Fault::Damaged;
        return out;
    }
    const int64_t w = head.frameWidth(), h = head.frameHeight();
    out.himetricWidth = int32_t(w);
    out.himetricHeight = int32_t(h);
    out.width = uint32_t(std::max<int64_t>(1, std::llround(double(w) * 96 / 2540)));
    out.height = uint32_t(std::max<int64_t>(1, std::llround(double(h) * 96 / 2540)));
    return out;
}

} // namespace zorva::codecs
