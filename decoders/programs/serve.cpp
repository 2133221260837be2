#include "decoders/programs/serve.h"
#include "decoders/codecs/codecs.h"
#include "decoders/codecs/pagebuffer.h"
#include "decoders/protocol/fdpass.h"
#include "decoders/protocol/io.h"
#ifdef ZORVA_SANDBOX_TRIALS
#include "decoders/trials/trials.h"
#endif

#include <cerrno>
#include <cstring>
#include <malloc.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace zorva::codecs {

namespace {

// The loader is on fd 0.
bool readAll(void* buf, size_t n) { return wire::readAll(0, buf, n); }
bool writeAll(const void* buf, size_t n) { return wire::writeAll(0, buf, n); }

// The header, and the file it speaks of as a descriptor beside it; -1 when
// none came.
bool readHeader(wire::FileHeader* head, int* fd)
{
    const ssize_t got = fdpass::receive(0, head, sizeof *head, fd);
    if (got <= 0)
        return false;
    return size_t(got) == sizeof *head || readAll(reinterpret_cast<uint8_t*>(head) + got, sizeof *head - size_t(got));
}

// Exactly n bytes from the start of the file; fewer there (it shrank) is a
// damaged picture.
Fault readFile(int fd, uint8_t* p, size_t n)
{
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return Fault::Unreadable;
    for (off_t at = 0; n;) {
        const ssize_t got = ::pread(fd, p, n, at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return got == 0 ? Fault::Damaged : Fault::Unreadable;
        p += got;
        at += got;
        n -= size_t(got);
    }
    return Fault::None;
}

bool replyProbe(const Info& info)
{
    wire::ProbeReply r{};
    r.magic = wire::Magic;
    r.fault = info.fault;
    std::strncpy(r.format, kindName(info.kind), sizeof r.format - 1);
    r.width = info.width;
    r.height = info.height;
    r.himetricWidth = info.himetricWidth;
    r.himetricHeight = info.himetricHeight;
    return writeAll(&r, sizeof r);
}

} // namespace

int serve(sandbox::Allow allow, Decoders decoders, size_t traceBytes)
{
    // The budget is the whole process: what is mapped already, the file and
    // the decoders' buffers.
    sandbox::limitResources(BudgetBytes, CpuSeconds, traceBytes);
    // Threads that allocate (libde265's workers) share the one heap: a heap
    // of their own would hold 64 MB of the budget's address space each.
    mallopt(M_ARENA_MAX, 1);
    wire::FileHeader head{};
    int fd = -1;
    const bool headed = readHeader(&head, &fd);
    struct Closer {
        int& fd;
        ~Closer()
        {
            if (fd >= 0)
                ::close(fd);
        }
    } closer{fd};
    if (!headed || head.magic != wire::Magic || fd < 0)
        return 2;
    const size_t inUse = sandbox::addressSpaceInUse();
    const size_t reserve = size_t(16) << 20;   // stacks, libraries' own small allocations
    if (inUse + reserve >= BudgetBytes || head.length > BudgetBytes - inUse - reserve) {
        Info big;
        big.fault = Fault::TooLarge;
        replyProbe(big);
        return 0;
    }
    PageBuffer file;
    try {
        file = PageBuffer(size_t(head.length));
    } catch (const std::bad_alloc&) {
        Info big;
        big.fault = Fault::TooLarge;
        replyProbe(big);
        return 0;
    }
    if (const Fault f = readFile(fd, file.data(), file.size()); f != Fault::None) {
        Info cut;
        cut.fault = f;
        replyProbe(cut);
        return 0;
    }
    ::close(fd);
    fd = -1;
    setMemoryLimit(BudgetBytes - inUse - reserve - file.size());
    if (!sandbox::enter(allow))
        return 3;

    const Bytes bytes{file.data(), file.size()};
    Info info;
    try {
        info = decoders.probe(bytes);
    } catch (const std::bad_alloc&) {
        info.fault = Fault::TooLarge;
    }
    if (!replyProbe(info) || info.fault != Fault::None)
        return 0;
    for (;;) {
        wire::DecodeRequest req{};
        if (!readAll(&req, sizeof req))
            return 0;   // the loader is done
        if (req.magic != wire::Magic) {
#ifdef ZORVA_SANDBOX_TRIALS
            if (sandbox::isTrial(req.magic)) {
                if (!sandbox::answerTrial(&req, sizeof req))
                    return 0;
                continue;
            }
#endif
            return 2;
        }
        Image img;
        try {
            img = decoders.decode(bytes, info.kind, req.width, req.height, req.backdrop);
        } catch (const std::bad_alloc&) {
            img = Image{};
            img.fault = Fault::TooLarge;
        }
        if (img.fault == Fault::None && img.pixels.size() != size_t(img.width) * img.height)
            img.fault = Fault::Failed;
        wire::DecodeReply r{wire::Magic, img.fault, img.width, img.height};
        if (img.fault != Fault::None)
            r.width = r.height = 0;
        if (!writeAll(&r, sizeof r))
            return 0;
        if (img.fault == Fault::None && !writeAll(img.pixels.data(), img.pixels.size() * 4))
            return 0;
    }
}

} // namespace zorva::codecs
