#include "codecs.h"

namespace zorva::codecs {

// Enhanced metafiles are drawn by zorva-emf-decoder, which carries Qt.
Image decodeEmf(Bytes, uint32_t, uint32_t)
{
    Image i;
    i.fault = Fault::Failed;
    return i;
}

} // namespace zorva::codecs
