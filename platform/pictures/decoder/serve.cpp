/*
 * Runs one decoding session over descriptor 0. The loader sends a header giving the file's length
 * and then the file; the process sends a probe reply, then answers any number of decode requests
 * with a reply header and, on success, the pixels. Limits are set before anything is read, and the
 * whole file is read before the sandbox is entered. The memory left after holding the file becomes
 * the decoders' limit. Exit status 2 means a broken protocol and 3 a sandbox that could not be
 * entered; 0 covers everything else, including faults reported to the loader.
 */
#include "serve.h"
#include "codecs.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <unistd.h>

namespace zorva::codecs {

namespace {

bool readAll(void* buf, size_t n)
{
    auto* p = static_cast<uint8_t*>(buf);
    while (n) {
        // A return of 0 is end of input, so a short stream fails instead of looping; interrupted
        // reads are retried.
        const ssize_t got = ::read(0, p, n);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        p += got;
        n -= size_t(got);
    }
    return true;
}

bool writeAll(const void* buf, size_t n)
{
    auto* p = static_cast<const uint8_t*>(buf);
    while (n) {
        // Replies go back on descriptor 0, the same socket the requests come in on.
        const ssize_t put = ::write(0, p, n);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        p += put;
        n -= size_t(put);
    }
    return true;
}

bool replyProbe(const Info& info)
{
    wire::ProbeReply r{};
    r.magic = wire::Magic;
    r.fault = info.fault;
    // r is zero-filled and at most size-1 bytes are copied, so the name stays terminated even when
    // cut short.
    std::strncpy(r.format, kindName(info.kind), sizeof r.format - 1);
    r.width = info.width;
    r.height = info.height;
    r.himetricWidth = info.himetricWidth;
    r.himetricHeight = info.himetricHeight;
    return writeAll(&r, sizeof r);
}

} // namespace

int serve(sandbox::Allow allow)
{
    // The budget is the whole process: what is mapped already, the file and
    // the decoders' buffers.
    sandbox::limitResources(BudgetBytes, CpuSeconds);
    wire::FileHeader head{};
    if (!readAll(&head, sizeof head) || head.magic != wire::Magic)
        return 2;
    const size_t inUse = sandbox::addressSpaceInUse();
    const size_t reserve = size_t(16) << 20;   // stacks, libraries' own small allocations
    // The first test keeps the subtraction from wrapping. With 100 MiB in use and the 16 MiB
    // reserve, a file may take at most BudgetBytes minus 116 MiB.
    if (inUse + reserve >= BudgetBytes || head.length > BudgetBytes - inUse - reserve) {
        Info big;
        big.fault = Fault::TooLarge;
        replyProbe(big);
        return 0;
    }
    std::vector<uint8_t> file;
    try {
        // The allocation can still fail under the address-space limit; that is reported as too
        // large in the same way.
        file.resize(size_t(head.length));
    } catch (const std::bad_alloc&) {
        Info big;
        big.fault = Fault::TooLarge;
        replyProbe(big);
        return 0;
    }
    if (!readAll(file.data(), file.size()))
        return 2;
    // The budget left after what is mapped, the reserve and the file is the limit the decoders
    // allocate against.
    setMemoryLimit(BudgetBytes - inUse - reserve - file.size());
    if (!sandbox::enter(allow))
        return 3;

    const Bytes bytes{file.data(), file.size()};
    Info info;
    try {
        info = probe(bytes);
    } catch (const std::bad_alloc&) {
        info.fault = Fault::TooLarge;
    }
    // A fault in the probe ends the session once it has been reported; no decode requests are
    // read.
    if (!replyProbe(info) || info.fault != Fault::None)
        return 0;
    for (;;) {
        wire::DecodeRequest req{};
        if (!readAll(&req, sizeof req))
            return 0;   // the loader is done
        if (req.magic != wire::Magic)
            return 2;
        Image img;
        try {
            img = decode(bytes, info.kind, req.width, req.height);
        } catch (const std::bad_alloc&) {
            img = Image{};
            img.fault = Fault::TooLarge;
        }
        // Pixels go out as width times height four-byte values, so a pixel count that does not
        // match is reported as a failure.
        if (img.fault == Fault::None && img.pixels.size() != size_t(img.width) * img.height)
            img.fault = Fault::Failed;
        wire::DecodeReply r{wire::Magic, img.fault, img.width, img.height};
        // Faulted replies carry no size and are not followed by pixels.
        if (img.fault != Fault::None)
            r.width = r.height = 0;
        if (!writeAll(&r, sizeof r))
            return 0;
        if (img.fault == Fault::None && !writeAll(img.pixels.data(), img.pixels.size() * 4))
            return 0;
    }
}

} // namespace zorva::codecs
