#include "decoders/codecs/codecs.h"

namespace zorva::codecs {

// Metafiles are played by zorva-metafile-decoder, which carries Qt.
Info probeWmf(Bytes)
{
    Info i;
    i.kind = Kind::Wmf;
    i.fault = Fault::Failed;
    return i;
}

Image decodeWmf(Bytes, uint32_t, uint32_t)
{
    Image i;
    i.fault = Fault::Failed;
    return i;
}

Image decodeEmf(Bytes, uint32_t, uint32_t)
{
    Image i;
    i.fault = Fault::Failed;
    return i;
}

} // namespace zorva::codecs
