/*
 * Checks an enhanced metafile's header and reads its frame and its device's pixels per millimetre.
 * It rejects a wrong record type or signature, a header size that does not fit, and a frame under
 * 1 or over 1e8 in either side.
 */
#include "decoders/protocol/emfheader.h"
#include "decoders/protocol/sniff.h"

#include <algorithm>

namespace zorva::wire {

bool readEmfHeader(const uint8_t* d, size_t n, EmfHeader& h)
{
    auto i32 = [d](size_t at) { return int32_t(le32(d + at)); };
    if (n < 88 || le32(d) != 1 || le32(d + 40) != 0x464D4520)
        return false;
    const uint32_t size = le32(d + 4);
    if (size < 88 || size > n)
        return false;
    // A file shorter than its header says was cut off.
    if (le32(d + 48) > n)
        return false;
    for (int i = 0; i < 4; ++i)
        h.frame[i] = i32(24 + size_t(i) * 4);
    const int64_t w = h.frameWidth(), fh = h.frameHeight();
    if (w < 1 || fh < 1 || w > 100000000 || fh > 100000000)
        return false;
    const double devX = i32(72), devY = i32(76), mmX = i32(80), mmY = i32(84);
    // The header's later fields are there only when its description starts after them.
    const uint32_t chars = le32(d + 60), offset = le32(d + 64);
    // With a description at offset 100 in a header of size 108, fixed is 100, so the micrometre
    // fields at 100 to 108 are not read.
    const size_t fixed = chars && offset >= 88 ? std::min<size_t>(size, offset) : size;
    h.pxPerMmX = h.pxPerMmY = 0;
    if (fixed >= 108 && i32(100) > 0 && i32(104) > 0) {
        // Micrometres divided by 1000 give millimetres: 1920 pixels over 508000 come to 3.78.
        h.pxPerMmX = devX / (i32(100) / 1000.0);
        h.pxPerMmY = devY / (i32(104) / 1000.0);
    } else if (mmX > 0 && mmY > 0) {
        h.pxPerMmX = devX / mmX;
        h.pxPerMmY = devY / mmY;
    }
    // Any missing or absurd value falls back to 96 dpi for both axes.
    if (!(h.pxPerMmX > 0.01 && h.pxPerMmX < 1e6 && h.pxPerMmY > 0.01 && h.pxPerMmY < 1e6))
        h.pxPerMmX = h.pxPerMmY = 96 / 25.4;
    return true;
}

} // namespace zorva::wire
