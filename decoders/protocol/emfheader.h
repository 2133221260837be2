#pragma once
// An enhanced metafile's header: the size the decoders report and the frame
// the player maps to the picture.
#include <cstddef>
#include <cstdint>

namespace zorva::wire {

struct EmfHeader {
    int64_t frame[4] = {};   // left, top, right, bottom in 0.01 mm
    double pxPerMmX = 0, pxPerMmY = 0;   // the reference device's
    int64_t frameWidth() const { return frame[2] - frame[0]; }
    int64_t frameHeight() const { return frame[3] - frame[1]; }
};

// False for a header that is not one, is cut off, claims more than the file
// holds, or frames nothing (or more than a kilometre).
bool readEmfHeader(const uint8_t* d, size_t n, EmfHeader& h);

} // namespace zorva::wire
