#include "platform/pictures/decoderclient.h"
#include "platform/pictures/fdpass.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace zorva {

namespace {

constexpr const char* PictureProgram = "zorva-picture-decoder";
constexpr const char* MetafileProgram = "zorva-metafile-decoder";

// What the loader keeps between loads, all in one place: where the decoders
// are and how long one may take (tests change both), the decoder kept ready
// for the next load, and decoders killed but not yet gone.
struct Decoders {
    QString dir;
    int timeoutMs = Picture::TimeoutMs;
    // Started decoders waiting for the next load, one of each program, kept
    // by programs that show pictures for a living; the others start one for
    // each load. The metafile decoder's start (Qt and its fonts) is most of
    // the time a metafile takes to show.
    std::shared_ptr<PictureDecoder> spare, metafileSpare;
    bool keepSpare = false;
    // A process with tens of megabytes takes a millisecond or two to end;
    // nobody waits for that, they are reaped later.
    std::vector<pid_t> unreaped;

    void reap(bool wait)
    {
        std::erase_if(unreaped, [wait](pid_t pid) {
            pid_t r;
            do
                r = ::waitpid(pid, nullptr, wait ? 0 : WNOHANG);
            while (r < 0 && errno == EINTR);
            return r != 0;
        });
    }
    ~Decoders()
    {
        spare.reset();
        metafileSpare.reset();
        reap(true);
    }
};
Decoders g_decoders;

QString decoderDir()
{
    return g_decoders.dir.isEmpty() ? QCoreApplication::applicationDirPath() : g_decoders.dir;
}

PictureFault faultOf(int32_t f)
{
    switch (f) {
    case wire::None: return PictureFault::None;
    case wire::Unreadable: return PictureFault::Unreadable;
    case wire::NotAPicture: return PictureFault::NotAPicture;
    case wire::Damaged: return PictureFault::Damaged;
    case wire::TooLarge: return PictureFault::TooLarge;
    case wire::TimedOut: return PictureFault::TimedOut;
    default: return PictureFault::Failed;
    }
}

// Windows metafiles, placeable or plain, and enhanced metafiles.
bool isMetafile(const uchar* d, size_t n)
{
    if (n >= 44 && d[0] == 1 && d[1] == 0 && d[2] == 0 && d[3] == 0 && std::memcmp(d + 40, " EMF", 4) == 0)
        return true;
    if (n >= 4 && std::memcmp(d, "\xD7\xCD\xC6\x9A", 4) == 0)
        return true;
    return n >= 18 && (d[0] == 1 || d[0] == 2) && d[1] == 0 && d[2] == 9 && d[3] == 0 && (d[5] == 1 || d[5] == 3) && d[4] == 0;
}

QByteArray decoderPath(const char* program)
{
    return QFile::encodeName(decoderDir() + QLatin1Char('/') + QLatin1String(program));
}

// The decoder's environment: ours, with its allocator asking for huge pages.
// A decoder touches megabytes once and ends; where page faults are dear (in a
// virtual machine above all) they were a third of a photograph's decode.
std::vector<char*> decoderEnvironment(std::vector<QByteArray>& store)
{
    QByteArray tunables = qgetenv("GLIBC_TUNABLES");
    tunables = "GLIBC_TUNABLES=" + (tunables.isEmpty() ? QByteArray() : tunables + ':') + "glibc.malloc.hugetlb=1";
    store = {tunables};
    std::vector<char*> env;
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, "GLIBC_TUNABLES=", 15) != 0)
            env.push_back(*e);
    }
    env.push_back(store.front().data());
    env.push_back(nullptr);
    return env;
}
} // namespace

std::shared_ptr<PictureDecoder> PictureDecoder::start(const char* program)
{
    int sv[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0)
        return nullptr;
    const QByteArray exe = decoderPath(program);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, sv[1], 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&fa, 3);
    char* argv[] = {const_cast<char*>(program), nullptr};
    std::vector<QByteArray> store;
    std::vector<char*> env = decoderEnvironment(store);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, exe.constData(), &fa, nullptr, argv, env.data());
    posix_spawn_file_actions_destroy(&fa);
    ::close(sv[1]);
    if (rc != 0) {
        ::close(sv[0]);
        return nullptr;
    }
    ::fcntl(sv[0], F_SETFL, ::fcntl(sv[0], F_GETFL) | O_NONBLOCK);
    auto dec = std::make_shared<PictureDecoder>();
    dec->m_pid = pid;
    dec->m_sock = sv[0];
    dec->m_exe = exe;
    return dec;
}

bool PictureDecoder::running()
{
    if (m_pid <= 0)
        return false;
    pid_t r;
    do
        r = ::waitpid(m_pid, nullptr, WNOHANG);
    while (r < 0 && errno == EINTR);
    if (r == 0)
        return true;
    m_pid = -1;   // reaped
    stop();
    return false;
}

std::shared_ptr<PictureDecoder> PictureDecoder::takeSpare(const char* program)
{
    std::shared_ptr<PictureDecoder>& slot = program == MetafileProgram ? g_decoders.metafileSpare : g_decoders.spare;
    std::shared_ptr<PictureDecoder> dec = std::move(slot);
    slot.reset();
    if (g_decoders.keepSpare && QCoreApplication::instance()) {
        // The next one starts once this load is done and shown.
        QTimer::singleShot(200, QCoreApplication::instance(), [] { PictureDecoder::startSpare(); });
    }
    // One started from elsewhere (the decoders' place changed) or one that
    // has ended is of no use.
    if (dec && dec->m_exe == decoderPath(program) && dec->running())
        return dec;
    return start(program);
}

void PictureDecoder::startSpare()
{
    auto ready = [](const std::shared_ptr<PictureDecoder>& d, const char* program) {
        return d && d->m_exe == decoderPath(program) && d->running();
    };
    if (!ready(g_decoders.spare, PictureProgram))
        g_decoders.spare = start(PictureProgram);
    if (!ready(g_decoders.metafileSpare, MetafileProgram))
        g_decoders.metafileSpare = start(MetafileProgram);
}

void PictureDecoder::stop()
{
    if (m_sock >= 0)
        ::close(m_sock);
    m_sock = -1;
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        g_decoders.unreaped.push_back(m_pid);
    }
    m_pid = -1;
    g_decoders.reap(false);
}

PictureFault PictureDecoder::broken()
{
    if (m_timedOut || !m_closed || m_pid <= 0) {
        stop();
        return m_timedOut ? PictureFault::TimedOut : PictureFault::Failed;
    }
    // The decoder closed its end: it has ended, or is about to. Asked briefly
    // how, and killed if it lingers.
    int status = 0;
    pid_t r = 0;
    for (int i = 0; i < 100 && r == 0; ++i) {
        r = ::waitpid(m_pid, &status, WNOHANG);
        if (r < 0 && errno == EINTR)
            r = 0;
        if (r == 0)
            ::usleep(2000);
    }
    if (r == m_pid)
        m_pid = -1;
    stop();
    // Its CPU time ran out.
    if (r > 0 && WIFSIGNALED(status) && (WTERMSIG(status) == SIGXCPU))
        return PictureFault::TimedOut;
    return PictureFault::Failed;
}

bool PictureDecoder::send(const void* data, size_t n)
{
    auto* p = static_cast<const char*>(data);
    while (n) {
        const ssize_t put = ::send(m_sock, p, n, MSG_NOSIGNAL);
        if (put > 0) {
            p += put;
            n -= size_t(put);
            continue;
        }
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0 && errno != EAGAIN)
            return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - Clock::now()).count();
        pollfd pfd{m_sock, POLLOUT, 0};
        if (left <= 0 || ::poll(&pfd, 1, int(left)) == 0) {
            m_timedOut = true;
            return false;
        }
    }
    return true;
}

bool PictureDecoder::receive(void* data, size_t n)
{
    auto* p = static_cast<char*>(data);
    while (n) {
        const ssize_t got = ::recv(m_sock, p, n, 0);
        if (got > 0) {
            p += got;
            n -= size_t(got);
            continue;
        }
        if (got == 0) {
            m_closed = true;
            return false;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN)
            return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - Clock::now()).count();
        pollfd pfd{m_sock, POLLIN, 0};
        if (left <= 0 || ::poll(&pfd, 1, int(left)) == 0) {
            m_timedOut = true;
            return false;
        }
    }
    return true;
}

std::shared_ptr<PictureDecoder> PictureDecoder::open(const QString& path, PictureFault* fault, wire::ProbeReply* info)
{
    // Not blocking: a FIFO or a device is refused at once, never waited on.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        *fault = PictureFault::Unreadable;
        return nullptr;
    }
    struct Closer { int fd; ~Closer() { ::close(fd); } } closer{fd};
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *fault = PictureFault::Unreadable;
        return nullptr;
    }
    if (st.st_size == 0) {
        *fault = PictureFault::NotAPicture;
        return nullptr;
    }
    if (quint64(st.st_size) > quint64(Picture::AllocationLimitMB) << 20) {
        *fault = PictureFault::TooLarge;
        return nullptr;
    }
    // Metafiles have a decoder of their own.
    uchar head[44];
    ssize_t got;
    do
        got = ::pread(fd, head, sizeof head, 0);
    while (got < 0 && errno == EINTR);
    if (got <= 0) {
        *fault = got == 0 ? PictureFault::Damaged : PictureFault::Unreadable;
        return nullptr;
    }
    std::shared_ptr<PictureDecoder> dec = takeSpare(isMetafile(head, size_t(got)) ? MetafileProgram : PictureProgram);
    if (!dec) {
        *fault = PictureFault::Failed;
        return nullptr;
    }
    dec->m_deadline = Clock::now() + std::chrono::milliseconds(g_decoders.timeoutMs);
    // The decoder reads the file itself (never mapped: a file cut short while
    // it is read is only a short read), so its bytes are copied once.
    const wire::FileHeader header{wire::Magic, 0, quint64(st.st_size)};
    if (!dec->sendFile(header, fd) || !dec->receive(info, sizeof *info) || info->magic != wire::Magic) {
        *fault = dec->broken();
        return nullptr;
    }
    info->format[sizeof info->format - 1] = 0;
    *fault = faultOf(info->fault);
    if (*fault != PictureFault::None)
        return nullptr;
    if (info->width == 0 || info->height == 0 || info->width > INT_MAX || info->height > INT_MAX
        || info->himetricWidth <= 0 || info->himetricHeight <= 0) {
        *fault = PictureFault::Damaged;
        return nullptr;
    }
    return dec;
}

bool PictureDecoder::sendFile(const wire::FileHeader& header, int fd)
{
    // The socket is empty and the header small: it goes whole or not at all.
    return fdpass::send(m_sock, &header, sizeof header, fd) == ssize_t(sizeof header);
}

PictureFault PictureDecoder::decode(QSize target, QImage* out)
{
    m_deadline = Clock::now() + std::chrono::milliseconds(g_decoders.timeoutMs);
    const wire::DecodeRequest req{wire::Magic, quint32(target.width()), quint32(target.height())};
    wire::DecodeReply reply{};
    if (!send(&req, sizeof req) || !receive(&reply, sizeof reply) || reply.magic != wire::Magic)
        return broken();
    if (reply.fault != wire::None)
        return faultOf(reply.fault);
    if (reply.width == 0 || reply.height == 0 || reply.width > quint32(target.width())
        || reply.height > quint32(target.height())) {
        stop();
        return PictureFault::Failed;
    }
    QImage img(int(reply.width), int(reply.height), QImage::Format_ARGB32_Premultiplied);
    if (img.isNull()) {
        stop();
        return PictureFault::TooLarge;
    }
    if (!receive(img.bits(), size_t(img.sizeInBytes())))
        return broken();
    *out = std::move(img);
    return PictureFault::None;
}

void keepPictureDecoderReady()
{
    g_decoders.keepSpare = true;
    PictureDecoder::startSpare();
}

void setPictureDecoderDir(const QString& dir)
{
    g_decoders.dir = dir;
}

void setPictureDecodeTimeout(int ms)
{
    g_decoders.timeoutMs = ms;
}

} // namespace zorva
