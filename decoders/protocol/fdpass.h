#pragma once
// A file handed over a Unix socket as a descriptor beside a few bytes: the
// loader gives the decoder the file it opened, so the decoder needs no right
// to open anything.
#include <cstddef>
#include <sys/types.h>

namespace zorva::fdpass {

// Sends the n bytes in one message, with fd beside them unless it is -1.
// Returns what send returns.
ssize_t send(int sock, const void* data, size_t n, int fd);

// Receives up to n bytes and the descriptor that came with them (-1 when
// none, close-on-exec when one). A message whose descriptors did not all fit
// is refused whole: -1, and nothing left open.
ssize_t receive(int sock, void* data, size_t n, int* fd);

} // namespace zorva::fdpass
