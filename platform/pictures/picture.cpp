#include "platform/pictures/picture.h"
#include "platform/controls/controls.h"

#include "platform/pictures/wire.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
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

constexpr double TwipsPerHiMetric = 1440.0 / 2540.0;

double toTwips(double v, ScaleUnit u)
{
    switch (u) {
    case ScaleUnit::Twips: return v;
    case ScaleUnit::Pixels: return v * TwipsPerPixel;
    case ScaleUnit::HiMetric: return v * TwipsPerHiMetric;
    }
    return v;
}

double fromTwips(double v, ScaleUnit u)
{
    switch (u) {
    case ScaleUnit::Twips: return v;
    case ScaleUnit::Pixels: return v / TwipsPerPixel;
    case ScaleUnit::HiMetric: return v / TwipsPerHiMetric;
    }
    return v;
}

QString g_decoderDir;
int g_timeoutMs = Picture::TimeoutMs;

QString decoderDir()
{
    return g_decoderDir.isEmpty() ? QCoreApplication::applicationDirPath() : g_decoderDir;
}

using Clock = std::chrono::steady_clock;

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

bool isEmf(const uchar* d, size_t n)
{
    return n >= 44 && d[0] == 1 && d[1] == 0 && d[2] == 0 && d[3] == 0 && std::memcmp(d + 40, " EMF", 4) == 0;
}

} // namespace

constexpr const char* PictureProgram = "zorva-picture-decoder";
constexpr const char* EmfProgram = "zorva-emf-decoder";

// One decoder process and the socket to it. Every wait on it has a deadline;
// whatever goes wrong ends with the process killed and reaped.
class PictureDecoder {
public:
    PictureDecoder() = default;
    PictureDecoder(const PictureDecoder&) = delete;
    PictureDecoder& operator=(const PictureDecoder&) = delete;
    ~PictureDecoder() { stop(); }

    // Hands the file at `path` to a decoder and learns what it is.
    static std::shared_ptr<PictureDecoder> open(const QString& path, PictureFault* fault, wire::ProbeReply* info);
    PictureFault decode(QSize target, QImage* out);

    // Starts the decoder that the next load will use, unless one is ready.
    static void startSpare();

private:
    static std::shared_ptr<PictureDecoder> start(const char* program);
    static std::shared_ptr<PictureDecoder> takeSpare();
    bool running();
    void stop();
    bool send(const void* data, size_t n);
    bool sendFile(const wire::FileHeader& header, int fd);
    bool receive(void* data, size_t n);
    // Why the conversation broke off: a time-out, or the process's end.
    PictureFault broken();

    pid_t m_pid = -1;
    int m_sock = -1;
    QByteArray m_exe;
    Clock::time_point m_deadline;
    bool m_timedOut = false;
    bool m_closed = false;   // the decoder closed its end
};

namespace {
// Decoders killed but not yet gone. A process with tens of megabytes takes a
// millisecond or two to end; nobody waits for that, they are reaped later.
struct Unreaped {
    std::vector<pid_t> pids;
    void reap(bool wait)
    {
        std::erase_if(pids, [wait](pid_t pid) {
            pid_t r;
            do
                r = ::waitpid(pid, nullptr, wait ? 0 : WNOHANG);
            while (r < 0 && errno == EINTR);
            return r != 0;
        });
    }
    ~Unreaped() { reap(true); }
};
Unreaped g_unreaped;

// A started decoder waiting for the next load, kept by programs that show
// pictures for a living; the others start one for each load.
std::shared_ptr<PictureDecoder> g_spare;
bool g_keepSpare = false;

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

std::shared_ptr<PictureDecoder> PictureDecoder::takeSpare()
{
    std::shared_ptr<PictureDecoder> dec = std::move(g_spare);
    g_spare.reset();
    if (g_keepSpare && QCoreApplication::instance()) {
        // The next one starts once this load is done and shown.
        QTimer::singleShot(200, QCoreApplication::instance(), [] { PictureDecoder::startSpare(); });
    }
    // One started from elsewhere (the decoders' place changed) or one that
    // has ended is of no use.
    if (dec && dec->m_exe == decoderPath(PictureProgram) && dec->running())
        return dec;
    return start(PictureProgram);
}

void PictureDecoder::startSpare()
{
    if (g_spare && g_spare->m_exe == decoderPath(PictureProgram) && g_spare->running())
        return;
    g_spare = start(PictureProgram);
}

void PictureDecoder::stop()
{
    if (m_sock >= 0)
        ::close(m_sock);
    m_sock = -1;
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        g_unreaped.pids.push_back(m_pid);
    }
    m_pid = -1;
    g_unreaped.reap(false);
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
    // Enhanced metafiles have a decoder of their own.
    uchar head[44];
    ssize_t got;
    do
        got = ::pread(fd, head, sizeof head, 0);
    while (got < 0 && errno == EINTR);
    if (got <= 0) {
        *fault = got == 0 ? PictureFault::Damaged : PictureFault::Unreadable;
        return nullptr;
    }
    std::shared_ptr<PictureDecoder> dec = isEmf(head, size_t(got)) ? start(EmfProgram) : takeSpare();
    if (!dec) {
        *fault = PictureFault::Failed;
        return nullptr;
    }
    dec->m_deadline = Clock::now() + std::chrono::milliseconds(g_timeoutMs);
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
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    iovec iov{const_cast<wire::FileHeader*>(&header), sizeof header};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(c), &fd, sizeof(int));
    // The socket is empty and the header small: it goes whole or not at all.
    ssize_t put;
    do
        put = ::sendmsg(m_sock, &msg, MSG_NOSIGNAL);
    while (put < 0 && errno == EINTR);
    return put == ssize_t(sizeof header);
}

PictureFault PictureDecoder::decode(QSize target, QImage* out)
{
    m_deadline = Clock::now() + std::chrono::milliseconds(g_timeoutMs);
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

float scaleX(double value, ScaleUnit from, ScaleUnit to)
{
    return float(fromTwips(toTwips(value, from), to));
}

float scaleY(double value, ScaleUnit from, ScaleUnit to)
{
    return scaleX(value, from, to);
}

qint32 Picture::width() const
{
    return isNull() ? 0 : m_himetric.width();
}

qint32 Picture::height() const
{
    return isNull() ? 0 : m_himetric.height();
}

PictureFault Picture::prepare(QSize drawn)
{
    if (isNull())
        return PictureFault::None;
    const QSize target = drawn.expandedTo(QSize(1, 1)).boundedTo(m_size);
    if (!m_image.isNull() && m_image.size() == target)
        return PictureFault::None;
    // The decoder that loaded the file serves one decode; later sizes read the file again.
    std::shared_ptr<PictureDecoder> dec = std::move(m_decoder);
    m_decoder.reset();
    if (!dec) {
        PictureFault fault = PictureFault::None;
        wire::ProbeReply info{};
        dec = PictureDecoder::open(m_path, &fault, &info);
        if (!dec)
            return fault;
        if (QByteArray(info.format) != m_format || QSize(int(info.width), int(info.height)) != m_size)
            return PictureFault::Damaged;   // another file now
    }
    QImage img;
    const PictureFault fault = dec->decode(target, &img);
    if (fault != PictureFault::None)
        return fault;
    m_image = std::move(img);
    return PictureFault::None;
}

Picture loadPicture(const QString& path, PictureFault* fault)
{
    PictureFault why = PictureFault::None;
    if (fault)
        *fault = PictureFault::None;
    if (path.isEmpty())
        return Picture();
    wire::ProbeReply info{};
    std::shared_ptr<PictureDecoder> dec = PictureDecoder::open(path, &why, &info);
    if (!dec) {
        if (fault)
            *fault = why;
        return Picture();
    }
    Picture p;
    p.m_path = path;
    p.m_format = QByteArray(info.format);
    p.m_size = QSize(int(info.width), int(info.height));
    p.m_himetric = QSize(info.himetricWidth, info.himetricHeight);
    p.m_decoder = std::move(dec);
    return p;
}

QStringList pictureFilePatterns()
{
    return {QStringLiteral("*.bmp"), QStringLiteral("*.dib"), QStringLiteral("*.ico"), QStringLiteral("*.cur"),
            QStringLiteral("*.wmf"), QStringLiteral("*.emf"), QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"),
            QStringLiteral("*.jpe"), QStringLiteral("*.jfif"), QStringLiteral("*.gif"), QStringLiteral("*.png")};
}

void keepPictureDecoderReady()
{
    g_keepSpare = true;
    PictureDecoder::startSpare();
}

void setPictureDecoderDir(const QString& dir)
{
    g_decoderDir = dir;
}

void setPictureDecodeTimeout(int ms)
{
    g_timeoutMs = ms;
}

QRect twipsToPixels(double x, double y, double width, double height)
{
    auto p = [](double t) { return int(qRound64(t / TwipsPerPixel)); };
    return QRect(p(x), p(y), p(width), p(height));
}

void paintPicture(Surface& s, Picture& pic, double x, double y, double width, double height,
                  double sx, double sy, double swidth, double sheight)
{
    if (pic.isNull())
        return;
    const QRect target = twipsToPixels(x, y, width, height);
    const QRect natural(QPoint(0, 0), pic.pixelSize());
    const QRect source = twipsToPixels(sx, sy, swidth, sheight).intersected(natural);
    if (target.width() <= 0 || target.height() <= 0 || source.isEmpty())
        return;
    // The whole picture at the scale this part of it is drawn.
    const QSize drawn(int(qRound64(double(target.width()) * natural.width() / source.width())),
                      int(qRound64(double(target.height()) * natural.height() / source.height())));
    if (pic.prepare(drawn) != PictureFault::None)
        return;
    const QImage& img = pic.image();
    const double fx = double(img.width()) / natural.width();
    const double fy = double(img.height()) / natural.height();
    s.paintPicture(img, QRectF(target), QRectF(source.x() * fx, source.y() * fy, source.width() * fx, source.height() * fy));
}

} // namespace zorva
