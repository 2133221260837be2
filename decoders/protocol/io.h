#pragma once
// Whole reads and writes on the decoder's socket, through interruptions.
#include <cstddef>

namespace zorva::wire {

// False at the end of the stream or on an error before n bytes.
bool readAll(int fd, void* buf, size_t n);
bool writeAll(int fd, const void* buf, size_t n);

} // namespace zorva::wire
