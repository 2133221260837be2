#include "platform/pictures/decoderclient.h"
#include "decoders/protocol/fdpass.h"
#include "decoders/protocol/sniff.h"
#include "platform/host/wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace zorva {

namespace {

constexpr const char* PictureProgram = "zorva-picture-decoder";
constexpr const char* MetafileProgram = "zorva-metafile-decoder";

// What the loader keeps between loads, all in one place: where the decoders
// are and how long a load may take (tests change both), the decoder kept
// ready for the next load, and decoders killed but not yet gone.
struct Decoders {
    // Used on the GUI thread only.
    QString dir;
    QString found;   // where they are when no place was set, once looked up
    int timeoutMs = Picture::TimeoutMs;
    // Started decoders waiting for the next load, one of each program, kept
    // by programs that show pictures for a living; the others start one for
    // each load. The metafile decoder's start (Qt and its fonts) is most of
    // the time a metafile takes to show.
    std::shared_ptr<PictureDecoder> spare, metafileSpare;
    bool keepSpare = false;

    // Killed decoders are reaped by one thread as each ends (one held by a
    // dead mount ends only when the mount lets it go); without pidfds, by
    // whichever thread stops the next decoder.
    std::mutex reaping;
    std::vector<pid_t> unreaped;
    std::vector<std::pair<pid_t, int>> awaited;   // pid and its pidfd, for the reaper
    int wake = -1;                                // eventfd: the reaper has more to wait for
    bool reaperRuns = false;

    void reap()
    {
        std::lock_guard lock(reaping);
        std::erase_if(unreaped, [](pid_t pid) {
            pid_t r;
            do
                r = ::waitpid(pid, nullptr, WNOHANG);
            while (r < 0 && errno == EINTR);
            return r != 0;
        });
    }
    void reapWhenEnded(pid_t pid);

    // Loads given up on while their file kept them waiting: one such read
    // per file at a time; another load of it fails at once meanwhile.
    std::mutex stuckLock;
    std::vector<std::shared_ptr<PictureDecoder::Reading>> stuck;
};

} // namespace

// A file being read for a load: its path, and its device and inode once its
// descriptor has answered (the path alone when the open or the stat is what
// hangs).
struct PictureDecoder::Reading {
    QByteArray path;
    dev_t dev = 0;
    ino_t ino = 0;
    bool known = false;
    bool done = false;
};

namespace {

// Never destroyed: a load given up on may still end on its own thread while
// the program exits. A decoder left over then sees its socket close and ends.
Decoders& decoders()
{
    static Decoders* d = new Decoders;
    return *d;
}

void Decoders::reapWhenEnded(pid_t pid)
{
    const int pidfd = int(::syscall(SYS_pidfd_open, pid, 0));
    std::lock_guard lock(reaping);
    if (pidfd < 0 || (wake < 0 && (wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) < 0)) {
        if (pidfd >= 0)
            ::close(pidfd);
        unreaped.push_back(pid);
        return;
    }
    awaited.emplace_back(pid, pidfd);
    if (reaperRuns) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t put = ::write(wake, &one, sizeof one);
        return;
    }
    reaperRuns = true;
    // Ends when nothing is left to wait for.
    std::thread([this] {
        std::unique_lock lock(reaping);
        while (!awaited.empty()) {
            std::vector<pollfd> fds{{wake, POLLIN, 0}};
            for (const auto& [pid, fd] : awaited)
                fds.push_back({fd, POLLIN, 0});
            lock.unlock();
            if (::poll(fds.data(), nfds_t(fds.size()), -1) > 0 && (fds[0].revents & POLLIN)) {
                uint64_t n;
                [[maybe_unused]] const ssize_t got = ::read(wake, &n, sizeof n);
            }
            lock.lock();
            std::erase_if(awaited, [](const std::pair<pid_t, int>& a) {
                pid_t r;
                do
                    r = ::waitpid(a.first, nullptr, WNOHANG);
                while (r < 0 && errno == EINTR);
                if (r == 0)
                    return false;
                ::close(a.second);
                return true;
            });
        }
        reaperRuns = false;
    }).detach();
}

QString decoderDir()
{
    Decoders& d = decoders();
    if (!d.dir.isEmpty())
        return d.dir;
    if (d.found.isEmpty())
        d.found = findPictureDecoders(QCoreApplication::applicationDirPath());
    return d.found;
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

struct PictureDecoder::Opened {
    PictureFault fault = PictureFault::None;
    wire::ProbeReply info{};
    std::shared_ptr<PictureDecoder> decoder;
    // The ready decoders that this file did not want.
    std::shared_ptr<PictureDecoder> spare, metafileSpare;
};

struct PictureDecoder::Decoded {
    PictureFault fault = PictureFault::None;
    QImage image;
};

std::shared_ptr<PictureDecoder> PictureDecoder::start(const QByteArray& exe, const char* program)
{
    int sv[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0)
        return nullptr;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, sv[1], 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    // A metafile's record trace, asked for by whoever started the program,
    // goes where the program's own messages go.
    if (qEnvironmentVariableIntValue("ZORVA_METAFILE_TRACE") != 1)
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
    Decoders& d = decoders();
    std::shared_ptr<PictureDecoder>& slot = program == MetafileProgram ? d.metafileSpare : d.spare;
    std::shared_ptr<PictureDecoder> dec = std::move(slot);
    slot.reset();
    if (d.keepSpare && QCoreApplication::instance()) {
        // The next one starts once this load is done and shown.
        QTimer::singleShot(200, QCoreApplication::instance(), [] { PictureDecoder::startSpare(); });
    }
    // One started from elsewhere (the decoders' place changed) or one that
    // has ended is of no use.
    if (dec && dec->m_exe == decoderPath(program) && dec->running())
        return dec;
    return nullptr;
}

void PictureDecoder::startSpare()
{
    Decoders& d = decoders();
    auto ready = [](const std::shared_ptr<PictureDecoder>& dec, const char* program) {
        return dec && dec->m_exe == decoderPath(program) && dec->running();
    };
    if (ready(d.spare, PictureProgram) && ready(d.metafileSpare, MetafileProgram))
        return;
    // Not while a picture is on its way: starting one would take from its decode.
    if (waitGoingOn() && QCoreApplication::instance()) {
        QTimer::singleShot(200, QCoreApplication::instance(), [] { PictureDecoder::startSpare(); });
        return;
    }
    if (!ready(d.spare, PictureProgram))
        d.spare = start(decoderPath(PictureProgram), PictureProgram);
    if (!ready(d.metafileSpare, MetafileProgram))
        d.metafileSpare = start(decoderPath(MetafileProgram), MetafileProgram);
}

void PictureDecoder::stop()
{
    if (m_sock >= 0)
        ::close(m_sock);
    m_sock = -1;
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        decoders().reapWhenEnded(m_pid);
    }
    m_pid = -1;
    decoders().reap();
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

bool PictureDecoder::sendFile(const wire::FileHeader& header, int fd)
{
    // The socket is empty and the header small: it goes whole or not at all.
    return fdpass::send(m_sock, &header, sizeof header, fd) == ssize_t(sizeof header);
}

PictureDecoder::Opened PictureDecoder::openFile(const QByteArray& file, const QByteArray& pictureExe,
                                                const QByteArray& metafileExe, std::shared_ptr<PictureDecoder> spare,
                                                std::shared_ptr<PictureDecoder> metafileSpare, Clock::time_point deadline,
                                                const std::shared_ptr<Reading>& reading)
{
    Opened out;
    out.spare = std::move(spare);
    out.metafileSpare = std::move(metafileSpare);
    // However the read ends, it is no longer stuck.
    struct Done {
        const std::shared_ptr<Reading>& reading;
        ~Done()
        {
            Decoders& d = decoders();
            std::lock_guard lock(d.stuckLock);
            reading->done = true;
            std::erase(d.stuck, reading);
        }
    } done{reading};
    // Not blocking: a FIFO or a device is refused at once, never waited on.
    const int fd = ::open(file.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        out.fault = PictureFault::Unreadable;
        return out;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        out.fault = PictureFault::Unreadable;
        return out;
    }
    {
        // The same file under another name, still stuck in an earlier load.
        Decoders& d = decoders();
        std::lock_guard lock(d.stuckLock);
        const bool stuck = std::any_of(d.stuck.begin(), d.stuck.end(), [&](const std::shared_ptr<Reading>& r) {
            return r->known && r->dev == st.st_dev && r->ino == st.st_ino;
        });
        if (stuck) {
            out.fault = PictureFault::TimedOut;
            return out;
        }
        reading->dev = st.st_dev;
        reading->ino = st.st_ino;
        reading->known = true;
    }
    if (st.st_size == 0) {
        out.fault = PictureFault::NotAPicture;
        return out;
    }
    if (quint64(st.st_size) > quint64(Picture::AllocationLimitMB) << 20) {
        out.fault = PictureFault::TooLarge;
        return out;
    }
    // Metafiles have a decoder of their own.
    uchar head[44];
    ssize_t got;
    do
        got = ::pread(fd, head, sizeof head, 0);
    while (got < 0 && errno == EINTR);
    if (got <= 0) {
        out.fault = got == 0 ? PictureFault::Damaged : PictureFault::Unreadable;
        return out;
    }
    // A mount that answered only now: the load was given up meanwhile.
    if (Clock::now() >= deadline) {
        out.fault = PictureFault::TimedOut;
        return out;
    }
    const bool metafile = wire::isMetafile(wire::sniff(head, size_t(got)));
    std::shared_ptr<PictureDecoder> dec = std::move(metafile ? out.metafileSpare : out.spare);
    if (!dec)
        dec = metafile ? start(metafileExe, MetafileProgram) : start(pictureExe, PictureProgram);
    if (!dec) {
        out.fault = PictureFault::Failed;
        return out;
    }
    dec->m_deadline = deadline;
    // The decoder reads the file itself (never mapped: a file cut short while
    // it is read is only a short read), so its bytes are copied once.
    const wire::FileHeader header{wire::Magic, 0, quint64(st.st_size)};
    wire::ProbeReply& info = out.info;
    if (!dec->sendFile(header, fd) || !dec->receive(&info, sizeof info) || info.magic != wire::Magic) {
        out.fault = dec->broken();
        return out;
    }
    info.format[sizeof info.format - 1] = 0;
    out.fault = faultOf(info.fault);
    if (out.fault != PictureFault::None)
        return out;
    if (info.width == 0 || info.height == 0 || info.width > INT_MAX || info.height > INT_MAX
        || info.himetricWidth <= 0 || info.himetricHeight <= 0) {
        out.fault = PictureFault::Damaged;
        return out;
    }
    out.decoder = std::move(dec);
    return out;
}

std::shared_ptr<PictureDecoder> PictureDecoder::open(const QString& path, PictureFault* fault, wire::ProbeReply* info)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(decoders().timeoutMs);
    const QByteArray file = QFile::encodeName(path);
    const QByteArray pictureExe = decoderPath(PictureProgram), metafileExe = decoderPath(MetafileProgram);
    Decoders& d = decoders();
    const auto reading = std::make_shared<Reading>();
    reading->path = file;
    {
        // A file still stuck in an earlier load fails as that load did,
        // without another thread waiting on it.
        std::lock_guard lock(d.stuckLock);
        if (std::any_of(d.stuck.begin(), d.stuck.end(), [&](const std::shared_ptr<Reading>& r) { return r->path == file; })) {
            *fault = PictureFault::TimedOut;
            return nullptr;
        }
    }
    // Which one the file wants is known once it has been read.
    std::shared_ptr<PictureDecoder> spare = takeSpare(PictureProgram), metafileSpare = takeSpare(MetafileProgram);
    // The thread gives up by the deadline once the file has answered; until
    // then only this wait's own limit holds.
    std::optional<Opened> opened = awaitResult<Opened>(
        [=, spare = std::move(spare), metafileSpare = std::move(metafileSpare)]() mutable {
        return openFile(file, pictureExe, metafileExe, std::move(spare), std::move(metafileSpare), deadline, reading);
    },
        deadline + std::chrono::milliseconds(500));
    if (!opened) {
        std::lock_guard lock(d.stuckLock);
        if (!reading->done)
            d.stuck.push_back(reading);
        *fault = PictureFault::TimedOut;
        return nullptr;
    }
    // A ready decoder that this file did not want waits for the next load.
    if (opened->spare && !d.spare)
        d.spare = std::move(opened->spare);
    if (opened->metafileSpare && !d.metafileSpare)
        d.metafileSpare = std::move(opened->metafileSpare);
    *fault = opened->fault;
    *info = opened->info;
    return std::move(opened->decoder);
}

PictureDecoder::Decoded PictureDecoder::decodeHere(QSize target, QRgb backdrop, Clock::time_point deadline)
{
    Decoded out;
    m_deadline = deadline;
    const wire::DecodeRequest req{wire::Magic, quint32(target.width()), quint32(target.height()), backdrop};
    wire::DecodeReply reply{};
    if (!send(&req, sizeof req) || !receive(&reply, sizeof reply) || reply.magic != wire::Magic) {
        out.fault = broken();
        return out;
    }
    if (reply.fault != wire::None) {
        out.fault = faultOf(reply.fault);
        return out;
    }
    if (reply.width == 0 || reply.height == 0 || reply.width > quint32(target.width())
        || reply.height > quint32(target.height())) {
        stop();
        out.fault = PictureFault::Failed;
        return out;
    }
    QImage img(int(reply.width), int(reply.height), QImage::Format_ARGB32_Premultiplied);
    if (img.isNull()) {
        stop();
        out.fault = PictureFault::TooLarge;
        return out;
    }
    if (!receive(img.bits(), size_t(img.sizeInBytes()))) {
        out.fault = broken();
        return out;
    }
    out.image = std::move(img);
    return out;
}

PictureFault PictureDecoder::decode(QSize target, QRgb backdrop, QImage* out)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(decoders().timeoutMs);
    // Every step of a decode has the deadline: the thread always ends by it.
    std::optional<Decoded> decoded = awaitResult<Decoded>(
        [self = shared_from_this(), target, backdrop, deadline] { return self->decodeHere(target, backdrop, deadline); },
        deadline + std::chrono::milliseconds(500));
    if (!decoded)
        return PictureFault::TimedOut;
    if (decoded->fault == PictureFault::None)
        *out = std::move(decoded->image);
    return decoded->fault;
}

void keepPictureDecoderReady()
{
    decoders().keepSpare = true;
    PictureDecoder::startSpare();
}

QString findPictureDecoders(const QString& programDir)
{
    const QString relative = programDir + QStringLiteral("/" ZORVA_LIBEXEC_FROM_BIN "/zorva");
    for (const QString& dir : {programDir, relative}) {
        if (QFileInfo(dir + QLatin1Char('/') + QLatin1String(PictureProgram)).isExecutable())
            return QDir::cleanPath(dir);
    }
    return QStringLiteral(ZORVA_DECODER_INSTALL_DIR);
}

void setPictureDecoderDir(const QString& dir)
{
    decoders().dir = dir;
}

void setPictureDecodeTimeout(int ms)
{
    decoders().timeoutMs = ms;
}

} // namespace zorva
