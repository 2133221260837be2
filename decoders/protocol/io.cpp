/*
 * Moves exactly n bytes by looping over read or write, advancing past partial transfers and
 * retrying on EINTR. A zero return counts as failure in both loops, so end of stream is an error.
 * With n zero, neither loop runs and the call returns true.
 */
#include "decoders/protocol/io.h"

#include <cerrno>
#include <cstdint>
#include <unistd.h>

namespace zorva::wire {

bool readAll(int fd, void* buf, size_t n)
{
    auto* p = static_cast<uint8_t*>(buf);
    while (n) {
        const ssize_t got = ::read(fd, p, n);
        if (got < 0 && errno == EINTR)
            continue;
        // Zero from read is end of stream, and it fails here rather than looping forever.
        if (got <= 0)
            return false;
        p += got;
        n -= size_t(got);
    }
    return true;
}

bool writeAll(int fd, const void* buf, size_t n)
{
    auto* p = static_cast<const uint8_t*>(buf);
    while (n) {
        const ssize_t put = ::write(fd, p, n);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        p += put;
        n -= size_t(put);
    }
    return true;
}

} // namespace zorva::wire
