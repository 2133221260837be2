#include "platform/host/copy.h"
#include "platform/host/host.h"

#include <QFile>
#include <QRandomGenerator>

#include <chrono>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <memory>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace zorva {

namespace {

constexpr qint64 Block = 8 << 20;        // per copy_file_range call: cancel and progress stay lively
constexpr size_t Buffer = 1 << 20;       // per read and write

class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }
    void reset(int fd = -1) { if (m_fd >= 0) ::close(m_fd); m_fd = fd; }
    int release() { return std::exchange(m_fd, -1); }
private:
    int m_fd;
};

mode_t processUmask()
{
    static const mode_t mask = [] {
        QFile f(QStringLiteral("/proc/self/status"));
        if (f.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : f.readAll().split('\n'))
                if (line.startsWith("Umask:")) {
                    bool ok = false;
                    const int v = line.mid(6).trimmed().toInt(&ok, 8);
                    if (ok)
                        return mode_t(v);
                }
        }
        const mode_t m = ::umask(022);
        ::umask(m);
        return m;
    }();
    return mask;
}

CopyFailure failureFor(int err, CopyFailure otherwise)
{
    switch (err) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return CopyFailure::DiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
        return otherwise == CopyFailure::CannotRead ? CopyFailure::CannotRead : CopyFailure::CannotWrite;
    default:
        return otherwise;
    }
}

CopyResult fail(CopyFailure f, int err, const QString& what)
{
    CopyResult r;
    r.failure = f;
    r.error = err;
    r.why = err ? QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(err))) : what;
    return r;
}

QByteArray randomName()
{
    return ".zorva-copy-" + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
}

bool fallBackFromKernelCopy(int err)
{
    return err == EXDEV || err == ENOSYS || err == EOPNOTSUPP || err == EINVAL || err == EBADF || err == ETXTBSY
        || err == EPERM;
}

bool cancelled(CopyProgress* p) { return p && p->cancel.load(); }

// The data of in to out; errno is set when false is returned (0 for a cancel).
bool moveData(int in, int out, CopyProgress* p, CopyMethod& method)
{
    const CopySeams& seams = copySeams();
    qint64 done = 0;
    qint64 sent = 0;   // written back to the disk, or on its way there
    const auto advance = [&](qint64 n) {
        done += n;
        // The disk starts on each block while the next is copied, so the
        // flush before the rename has little left to wait for.
        if (done - sent >= Block) {
            ::sync_file_range(out, sent, done - sent, SYNC_FILE_RANGE_WRITE);
            sent = done;
        }
        if (p)
            p->done = done;
        if (seams.afterBlock)
            seams.afterBlock(done);
    };
    const auto injected = [&] {
        if (seams.failAfter >= 0 && done >= seams.failAfter) {
            errno = seams.failErrno;
            return true;
        }
        return false;
    };

    if (!seams.noClone && seams.failAfter < 0 && !cancelled(p) && ::ioctl(out, FICLONE, in) == 0) {
        method = CopyMethod::Clone;
        struct stat st{};
        if (::fstat(out, &st) == 0)
            advance(st.st_size);
        return true;
    }

    method = CopyMethod::InKernel;
    for (;;) {
        if (cancelled(p)) {
            errno = 0;
            return false;
        }
        if (injected())
            return false;
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, size_t(Block), 0);
        if (n > 0) {
            advance(n);
            continue;
        }
        if (n == 0)
            break;   // the end, or a file whose size says nothing: reading finishes it
        if (errno == EINTR)
            continue;
        if (!fallBackFromKernelCopy(errno))
            return false;
        break;
    }

    // Whatever copy_file_range left (all of it, across file systems it cannot bridge).
    std::unique_ptr<char[]> buf(new char[Buffer]);
    bool any = false;
    for (;;) {
        if (cancelled(p)) {
            errno = 0;
            return false;
        }
        if (injected())
            return false;
        const ssize_t n = ::read(in, buf.get(), Buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        if (!any && done == 0)
            method = CopyMethod::ReadWrite;
        any = true;
        for (ssize_t put = 0; put < n;) {
            const ssize_t w = ::write(out, buf.get() + put, size_t(n - put));
            if (w < 0 && errno == EINTR)
                continue;
            if (w < 0)
                return false;
            if (w == 0) {
                errno = ENOSPC;
                return false;
            }
            put += w;
        }
        advance(n);
    }
    return true;
}

} // namespace

CopySeams& copySeams()
{
    static CopySeams seams;
    return seams;
}

CopyResult copyFileNow(const QString& source, const QString& target, CopyProgress* p)
{
    struct Finish {
        CopyProgress* p;
        ~Finish() { if (p) p->finished = true; }
    } finish{p};

    if (source.isEmpty())
        return fail(CopyFailure::NoSource, 0, QStringLiteral("No file was named"));
    const QByteArray src = QFile::encodeName(source);
    const QByteArray dst = QFile::encodeName(target);

    // Only regular files: a folder, a device or a FIFO is refused before it is opened.
    struct stat ss{};
    if (::stat(src.constData(), &ss) != 0) {
        const int e = errno;
        return fail(e == ENOENT || e == ENOTDIR ? CopyFailure::NoSource : failureFor(e, CopyFailure::CannotRead), e, source);
    }
    if (!S_ISREG(ss.st_mode))
        return fail(CopyFailure::NotAFile, 0, QStringLiteral("%1 is not a file").arg(source));
    // Without blocking: should it have been swapped for a FIFO since, opening must not wait for a writer.
    Fd in(::open(src.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!in) {
        const int e = errno;
        return fail(e == ENOENT ? CopyFailure::NoSource : failureFor(e, CopyFailure::CannotRead), e, source);
    }
    if (::fstat(in.get(), &ss) != 0 || !S_ISREG(ss.st_mode))
        return fail(CopyFailure::NotAFile, 0, QStringLiteral("%1 is not a file").arg(source));
    ::fcntl(in.get(), F_SETFL, ::fcntl(in.get(), F_GETFL) & ~O_NONBLOCK);
    ::posix_fadvise(in.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    if (p)
        p->total = ss.st_size;

    const qsizetype slash = dst.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : dst.left(slash);
    const QByteArray name = slash < 0 ? dst : dst.mid(slash + 1);
    if (name.isEmpty() || name == "." || name == "..")
        return fail(CopyFailure::CannotWrite, EISDIR, target);
    Fd dir(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir)
        dir.reset(::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!dir) {
        const int e = errno;
        return fail(failureFor(e, CopyFailure::CannotWrite), e, QFile::decodeName(folder));
    }

    struct stat ts{};
    if (::fstatat(dir.get(), name.constData(), &ts, 0) == 0) {
        if (ts.st_dev == ss.st_dev && ts.st_ino == ss.st_ino)
            return fail(CopyFailure::SameFile, 0, QStringLiteral("%1 and %2 are the same file").arg(source, target));
        if (S_ISDIR(ts.st_mode))
            return fail(CopyFailure::CannotWrite, EISDIR, target);
        // A file the user may not change is not replaced either.
        if (::faccessat(dir.get(), name.constData(), W_OK, AT_EACCESS) != 0) {
            const int e = errno;
            return fail(failureFor(e, CopyFailure::CannotWrite), e, target);
        }
    } else if (errno != ENOENT) {
        const int e = errno;
        return fail(failureFor(e, CopyFailure::CannotWrite), e, target);
    }

    // The copy grows unnamed where the file system allows, so a killed copy leaves nothing behind.
    QByteArray tempName;
    Fd out(copySeams().noUnnamedTemp ? -1 : ::openat(dir.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    if (copySeams().noUnnamedTemp)
        errno = EOPNOTSUPP;
    const bool unnamed = bool(out);
    if (!unnamed) {
        const int e = errno;
        if (e != EOPNOTSUPP && e != EISDIR && e != EINVAL && e != ENOENT)
            return fail(failureFor(e, CopyFailure::CannotWrite), e, QFile::decodeName(folder));
        for (int tries = 0; !out && tries < 20; ++tries) {
            tempName = randomName();
            out.reset(::openat(dir.get(), tempName.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600));
            if (!out && errno != EEXIST) {
                const int e2 = errno;
                return fail(failureFor(e2, CopyFailure::CannotWrite), e2, QFile::decodeName(folder));
            }
        }
        if (!out)
            return fail(CopyFailure::Failed, EEXIST, QFile::decodeName(folder));
    }
    const auto discard = [&] {
        out.reset();
        if (!tempName.isEmpty())
            ::unlinkat(dir.get(), tempName.constData(), 0);
    };

    CopyMethod method = CopyMethod::None;
    if (!moveData(in.get(), out.get(), p, method)) {
        const int e = errno;
        discard();
        if (e == 0)
            return fail(CopyFailure::Cancelled, 0, QStringLiteral("Cancelled"));
        return fail(failureFor(e, CopyFailure::Failed), e, target);
    }
    // On the disk before it takes the target's name; a late ENOSPC (NFS, delayed allocation) shows here.
    if (::fsync(out.get()) != 0 || ::fchmod(out.get(), ss.st_mode & 0777 & ~processUmask()) != 0) {
        const int e = errno;
        discard();
        return fail(failureFor(e, CopyFailure::Failed), e, target);
    }
    if (unnamed) {
        char self[64];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", out.get());
        int linked = -1;
        for (int tries = 0; linked != 0 && tries < 20; ++tries) {
            tempName = randomName();
            linked = ::linkat(AT_FDCWD, self, dir.get(), tempName.constData(), AT_SYMLINK_FOLLOW);
            if (linked != 0 && errno == ENOENT)   // no /proc
                linked = ::linkat(out.get(), "", dir.get(), tempName.constData(), AT_EMPTY_PATH);
            if (linked != 0 && errno != EEXIST)
                break;
        }
        if (linked != 0) {
            const int e = errno;
            tempName.clear();
            discard();
            return fail(failureFor(e, CopyFailure::Failed), e, target);
        }
    }
    if (::close(out.release()) != 0) {
        const int e = errno;
        discard();
        return fail(failureFor(e, CopyFailure::Failed), e, target);
    }
    if (cancelled(p)) {
        discard();
        return fail(CopyFailure::Cancelled, 0, QStringLiteral("Cancelled"));
    }
    if (::renameat(dir.get(), tempName.constData(), dir.get(), name.constData()) != 0) {
        const int e = errno;
        discard();
        return fail(failureFor(e, CopyFailure::CannotWrite), e, target);
    }
    ::fsync(dir.get());   // the new name itself; the data is safe either way
    CopyResult r;
    r.method = method;
    return r;
}

void Host::showCopyProgress(CopyProgress& progress, const QString&, const QString&)
{
    while (!progress.finished)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

CopyResult copyFile(const QString& source, const QString& target)
{
    struct Shared {
        CopyProgress progress;
        CopyResult result;
        std::mutex m;
        std::condition_variable ended;
        bool over = false;
    };
    auto shared = std::make_shared<Shared>();
    std::thread worker([shared, source, target] {
        CopyResult r = copyFileNow(source, target, &shared->progress);
        std::lock_guard lock(shared->m);
        shared->result = std::move(r);
        shared->over = true;
        shared->ended.notify_all();
    });
    {
        std::unique_lock lock(shared->m);
        shared->ended.wait_for(lock, std::chrono::milliseconds(copySeams().progressAfterMs), [&] { return shared->over; });
    }
    if (!shared->progress.finished)
        host().showCopyProgress(shared->progress, source, target);
    worker.join();
    return shared->result;
}

} // namespace zorva
