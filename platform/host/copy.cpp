#include "platform/host/copy.h"
#include "platform/host/host.h"
#include "platform/host/wait.h"

#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cerrno>
#include <optional>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <memory>
#include <sys/ioctl.h>
#include <sys/stat.h>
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
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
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

bool cancelled(CopyProgress* p) { return p && p->cancel.load(); }

// Which end of a copy failed.
enum class Side {
    Read,
    Write
};

// Moves the data of in to out. On false, errno and side say why (errno 0: cancelled).
class Mover {
public:
    Mover(int in, int out, CopyProgress* p, const CopySeams& seams) : m_in(in), m_out(out), m_p(p), m_seams(seams) {}
    Side side = Side::Write;
    CopyMethod method = CopyMethod::None;

    bool run(qint64 size)
    {
        if (!m_seams.noClone && m_seams.failAfter < 0 && !cancelled(m_p) && ::ioctl(m_out, FICLONE, m_in) == 0) {
            method = CopyMethod::Clone;
            reached(size);
            return true;
        }
        method = CopyMethod::InKernel;
        // Only the data: a hole is skipped and stays a hole, so the time and
        // the room taken grow with the data, not with the size.
        off_t at = size > 0 ? ::lseek(m_in, 0, SEEK_DATA) : -1;
        if (at < 0 && !(size > 0 && errno == ENXIO))
            return stream();   // no extents to ask for (or a file whose size says nothing)
        while (at >= 0 && at < size) {
            off_t end = ::lseek(m_in, at, SEEK_HOLE);
            if (end < 0)
                end = size;
            if (!extent(at, std::min<qint64>(end, size)))
                return false;
            if (m_endedAt >= 0) {
                // Shrunk (the check of the source sees to that), or a file
                // that says it is larger than it is (sysfs): it ends here.
                size = m_endedAt;
                break;
            }
            at = ::lseek(m_in, end, SEEK_DATA);
        }
        if (m_endedAt < 0 && at < 0 && errno != ENXIO) {
            side = Side::Read;
            return false;
        }
        if (::ftruncate(m_out, size) != 0) {   // a hole at the end
            side = Side::Write;
            return false;
        }
        reached(size);
        return true;
    }

private:
    // [from, to) of the source, at the same place in the copy.
    bool extent(qint64 from, qint64 to)
    {
        while (from < to) {
            if (!beforeBlock())
                return false;
            const size_t want = size_t(std::min<qint64>(to - from, blockLeft(Block)));
            ssize_t n = -1;
            if (m_kernel) {
                loff_t inAt = from, outAt = from;
                n = ::copy_file_range(m_in, &inAt, m_out, &outAt, want, 0);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0 && isFull(errno)) {
                    side = Side::Write;
                    return false;
                }
                if (n <= 0) {
                    // Across file systems it cannot bridge, or a fault: reading and
                    // writing go on from here and say which end it was. Nothing
                    // where the extent said data may be a shrunk source, or a file
                    // system that cannot copy in the kernel: reading tells.
                    m_kernel = false;
                    if (m_data == 0)
                        method = CopyMethod::ReadWrite;
                }
            }
            if (!m_kernel) {
                n = ::pread(m_in, buffer(), std::min(want, Buffer), from);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0) {
                    side = Side::Read;
                    return false;
                }
                if (n > 0 && !writeAll(n, from))
                    return false;
            }
            if (n == 0) {
                m_endedAt = from;
                return true;
            }
            from += n;
            wrote(n, from);
        }
        return true;
    }

    // To the end, however long that turns out to be.
    bool stream()
    {
        qint64 at = 0;
        while (m_kernel) {
            if (!beforeBlock())
                return false;
            const ssize_t n = ::copy_file_range(m_in, nullptr, m_out, nullptr, size_t(blockLeft(Block)), 0);
            if (n > 0) {
                at += n;
                wrote(n, at);
                continue;
            }
            if (n == 0)
                break;   // the end, or a file whose size says nothing: reading finishes it
            if (errno == EINTR)
                continue;
            if (isFull(errno)) {
                side = Side::Write;
                return false;
            }
            break;   // across file systems it cannot bridge, or a fault: reading says which end it was
        }
        for (;;) {
            if (!beforeBlock())
                return false;
            const ssize_t n = ::read(m_in, buffer(), size_t(blockLeft(Buffer)));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                side = Side::Read;
                return false;
            }
            if (n == 0)
                break;
            if (m_data == 0)
                method = CopyMethod::ReadWrite;
            if (!writeAll(n, at))
                return false;
            at += n;
            wrote(n, at);
        }
        return true;
    }

    bool beforeBlock()
    {
        if (cancelled(m_p)) {
            errno = 0;
            return false;
        }
        if (m_seams.failAfter >= 0 && m_data >= m_seams.failAfter) {
            errno = m_seams.failErrno;
            side = m_seams.failReading ? Side::Read : Side::Write;
            return false;
        }
        if (m_seams.beforeRead) {
            m_seams.beforeRead();
            if (cancelled(m_p)) {
                errno = 0;
                return false;
            }
        }
        return true;
    }

    // A block ends where a fault is put in, so it comes after exactly that much.
    qint64 blockLeft(qint64 block) const
    {
        return m_seams.failAfter > m_data ? std::min(block, m_seams.failAfter - m_data) : block;
    }

    bool writeAll(ssize_t n, qint64 at)
    {
        for (ssize_t put = 0; put < n;) {
            const ssize_t w = ::pwrite(m_out, buffer() + put, size_t(n - put), at + put);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                if (w == 0)
                    errno = ENOSPC;
                side = Side::Write;
                return false;
            }
            put += w;
        }
        return true;
    }

    void wrote(qint64 n, qint64 at)
    {
        m_data += n;
        // The disk starts on each block while the next is copied, so the
        // flush before the rename has little left to wait for.
        if (m_data - m_sent >= Block) {
            ::sync_file_range(m_out, 0, 0, SYNC_FILE_RANGE_WRITE);
            m_sent = m_data;
        }
        reached(at);
        if (m_seams.afterBlock)
            m_seams.afterBlock(at);
    }

    void reached(qint64 at)
    {
        if (m_p)
            m_p->done = at;
    }

    static bool isFull(int err) { return err == ENOSPC || err == EDQUOT || err == EFBIG; }

    char* buffer()
    {
        if (!m_buffer)
            m_buffer.reset(new char[Buffer]);
        return m_buffer.get();
    }

    int m_in, m_out;
    CopyProgress* m_p;
    const CopySeams& m_seams;
    bool m_kernel = true;
    qint64 m_endedAt = -1;   // where the source ended before its size said
    qint64 m_data = 0;       // bytes of data written
    qint64 m_sent = 0;       // of which on their way to the disk
    std::unique_ptr<char[]> m_buffer;
};

// Where the copy goes: the folder, open, and the name in it.
struct Place {
    Fd dir;
    QByteArray name;
    QByteArray folderText;   // as walked, for messages: ending in '/', or empty for the working folder
    QString folder() const
    {
        return QFile::decodeName(folderText.isEmpty()    ? QByteArray(".")
                                     : folderText == "/" ? folderText
                                                         : folderText.chopped(1));
    }
    QString path() const { return QFile::decodeName(folderText + name); }
};

// Walks to the target name one name at a time, as the kernel would, on
// descriptors, so what is checked is what is used. A symbolic link met on
// the way or at the name is followed, as cp does, but only one of the user
// or of root: another user's link decides nothing, wherever it stands. A
// link to nothing is refused, since following it would make a file
// wherever it points. On failure, says why.
std::optional<CopyResult> findPlace(const QByteArray& target, const QString& shown, Place& place)
{
    const auto refuse = [](int e, const QString& what) { return fail(failureFor(e, CopyFailure::CannotWrite), e, what); };
    if (target.endsWith('/'))
        return refuse(EISDIR, shown);
    const auto open = [](int at, const char* name) { return ::openat(at, name, O_PATH | O_NOFOLLOW | O_CLOEXEC); };
    const auto fromRoot = [&](const QByteArray& path) {
        const bool absolute = path.startsWith('/');
        place.dir.reset(::open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
        place.folderText = absolute ? QByteArray("/") : QByteArray();
    };
    QByteArrayList names = target.split('/');
    names.removeAll(QByteArray());
    fromRoot(target);
    if (!place.dir)
        return refuse(errno, place.folder());
    const uid_t self = ::geteuid();
    int links = 0;
    bool atLink = false;   // the name has been a link: what is missing now is what it names
    while (!names.isEmpty()) {
        const QByteArray name = names.takeFirst();
        const bool last = names.isEmpty();
        const QString here = QFile::decodeName(place.folderText + name);
        if (last && (name == "." || name == ".."))
            return refuse(EISDIR, shown);
        if (name == ".")
            continue;
        Fd at(open(place.dir.get(), name.constData()));
        struct stat st{};
        if (!at || ::fstat(at.get(), &st) != 0) {
            const int e = errno;
            if (e == ENOENT && last && !atLink) {
                place.name = name;   // a new file
                return std::nullopt;
            }
            if (e == ENOENT && atLink) {
                CopyResult r = fail(CopyFailure::CannotWrite, 0, QStringLiteral("%1 is a link to nothing").arg(shown));
                r.error = e;
                return r;
            }
            return refuse(e, e == ENOENT || e == EACCES ? here : shown);
        }
        if (S_ISLNK(st.st_mode)) {
            if (st.st_uid != self && st.st_uid != 0) {
                CopyResult r = fail(CopyFailure::CannotWrite, 0, QStringLiteral("%1 is a link of another user").arg(here));
                r.error = EACCES;
                return r;
            }
            if (++links > 40)
                return refuse(ELOOP, shown);
            QByteArray to(PATH_MAX, Qt::Uninitialized);
            const ssize_t n = ::readlinkat(at.get(), "", to.data(), size_t(to.size()));
            if (n <= 0 || n >= to.size())
                return refuse(n < 0 ? errno : ENAMETOOLONG, shown);
            to.truncate(n);
            if (last && to.endsWith('/'))
                return refuse(EISDIR, shown);
            atLink = atLink || last;
            QByteArrayList more = to.split('/');
            more.removeAll(QByteArray());
            names = more + names;
            if (to.startsWith('/')) {
                fromRoot(to);
                if (!place.dir)
                    return refuse(errno, shown);
            }
            continue;
        }
        if (last) {
            place.name = name;
            return std::nullopt;
        }
        if (!S_ISDIR(st.st_mode))
            return refuse(ENOTDIR, shown);
        place.dir.reset(at.release());
        place.folderText += name + '/';
    }
    return refuse(EISDIR, shown);   // "/", or a link to it
}

bool sameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

CopyResult copyNow(const QString& source, const QString& target, CopyProgress* p, const CopySeams& seams)
{
    struct Finish {
        CopyProgress* p;
        ~Finish()
        {
            if (p)
                p->finished = true;
        }
    } finish{p};

    if (source.isEmpty())
        return fail(CopyFailure::NoSource, 0, QStringLiteral("No file was named"));
    const QByteArray src = QFile::encodeName(source);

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

    Place place;
    if (auto refused = findPlace(QFile::encodeName(target), target, place))
        return *refused;
    const QString shownTarget = place.path();
    const QByteArray& name = place.name;
    // Readable where it may be, for the flush of the new name at the end.
    Fd dir(::openat(place.dir.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir)
        dir.reset(place.dir.release());

    struct stat ts{};
    bool replacing = false;
    if (::fstatat(dir.get(), name.constData(), &ts, AT_SYMLINK_NOFOLLOW) == 0) {
        if (ts.st_dev == ss.st_dev && ts.st_ino == ss.st_ino)
            return fail(CopyFailure::SameFile, 0, QStringLiteral("%1 and %2 are the same file").arg(source, target));
        if (S_ISDIR(ts.st_mode))
            return fail(CopyFailure::CannotWrite, EISDIR, shownTarget);
        // A device or a FIFO is not swapped for a file.
        if (!S_ISREG(ts.st_mode))
            return fail(CopyFailure::CannotWrite, 0, QStringLiteral("%1 is not a file").arg(shownTarget));
        // A file the user may not change is not replaced either.
        if (::faccessat(dir.get(), name.constData(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0) {
            const int e = errno;
            return fail(failureFor(e, CopyFailure::CannotWrite), e, shownTarget);
        }
        replacing = true;
    } else if (errno != ENOENT) {
        const int e = errno;
        return fail(failureFor(e, CopyFailure::CannotWrite), e, shownTarget);
    }

    // The copy grows unnamed where the file system allows, so a killed copy leaves nothing behind.
    QByteArray tempName;
    Fd out(seams.noUnnamedTemp ? -1 : ::openat(dir.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    if (seams.noUnnamedTemp)
        errno = EOPNOTSUPP;
    const bool unnamed = bool(out);
    if (!unnamed) {
        const int e = errno;
        if (e != EOPNOTSUPP && e != EISDIR && e != EINVAL && e != ENOENT)
            return fail(failureFor(e, CopyFailure::CannotWrite), e, place.folder());
        for (int tries = 0; !out && tries < 20; ++tries) {
            tempName = randomName();
            out.reset(::openat(dir.get(), tempName.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600));
            if (!out && errno != EEXIST) {
                const int e2 = errno;
                return fail(failureFor(e2, CopyFailure::CannotWrite), e2, place.folder());
            }
        }
        if (!out)
            return fail(CopyFailure::Failed, EEXIST, place.folder());
    }
    const auto discard = [&] {
        out.reset();
        if (!tempName.isEmpty())
            ::unlinkat(dir.get(), tempName.constData(), 0);
    };
    const auto cancelledResult = [] { return fail(CopyFailure::Cancelled, 0, QStringLiteral("Cancelled")); };

    Mover mover(in.get(), out.get(), p, seams);
    if (!mover.run(ss.st_size)) {
        const int e = errno;
        discard();
        if (e == 0)
            return cancelledResult();
        if (mover.side == Side::Read)
            return fail(failureFor(e, CopyFailure::CannotRead), e, source);
        return fail(failureFor(e, CopyFailure::Failed), e, shownTarget);
    }

    // A replaced file stays the user's as it was: its owner where we may
    // give it (group alone, else nothing), then its permission bits. The
    // set-ID bits are not carried onto other data.
    if (replacing && (ts.st_uid != ::geteuid() || ts.st_gid != ::getegid())) {
        if (::fchown(out.get(), ts.st_uid, ts.st_gid) != 0 && ::fchown(out.get(), uid_t(-1), ts.st_gid) != 0) {
            // Neither may be given: the copy stays ours, as a new file would.
        }
    }
    const mode_t mode = replacing ? ts.st_mode & 0777 : ss.st_mode & 0777 & ~processUmask();
    const timespec times[2] = {ss.st_atim, ss.st_mtim};
    // On the disk before it takes the target's name; a late ENOSPC (NFS, delayed allocation) shows here.
    if (::fchmod(out.get(), mode) != 0 || ::futimens(out.get(), times) != 0 || ::fsync(out.get()) != 0) {
        const int e = errno;
        discard();
        return fail(failureFor(e, CopyFailure::Failed), e, shownTarget);
    }

    // Written to while it was copied: the copy is of no moment in its life.
    struct stat after{};
    if (::fstat(in.get(), &after) != 0 || after.st_size != ss.st_size || !sameTime(after.st_ctim, ss.st_ctim)) {
        discard();
        return fail(CopyFailure::SourceChanged, 0, QStringLiteral("%1 changed while it was copied").arg(source));
    }

    // From here on the copy takes the target's place; one who gave up on it
    // before has the target as it was.
    if (p && !p->commit()) {
        discard();
        return cancelledResult();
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
            return fail(failureFor(e, CopyFailure::Failed), e, shownTarget);
        }
    }
    if (::close(out.release()) != 0) {
        const int e = errno;
        discard();
        return fail(failureFor(e, CopyFailure::Failed), e, shownTarget);
    }
    if (::renameat(dir.get(), tempName.constData(), dir.get(), name.constData()) != 0) {
        const int e = errno;
        discard();
        return fail(failureFor(e, CopyFailure::CannotWrite), e, shownTarget);
    }
    ::fsync(dir.get());   // the new name itself; the data is safe either way
    CopyResult r;
    r.method = mover.method;
    return r;
}

} // namespace

CopySeams& copySeams()
{
    static CopySeams seams;
    return seams;
}

CopyResult copyFileNow(const QString& source, const QString& target, CopyProgress* p)
{
    const CopySeams seams = copySeams();
    return copyNow(source, target, p, seams);
}

std::unique_ptr<QObject> Host::showCopyProgress(CopyProgress&, const QString&, const QString&, Waiting&)
{
    return nullptr;
}

CopyResult copyFile(const QString& source, const QString& target)
{
    // Everything the worker uses is its own: given up on, it may outlive this call.
    struct Shared {
        CopyProgress progress;
        CopyResult result;
        CopySeams seams = copySeams();
    };
    auto shared = std::make_shared<Shared>();
    std::unique_ptr<QObject> shown;
    const bool ended = awaitOffGuiThread(
        [shared, source, target] { shared->result = copyNow(source, target, &shared->progress, shared->seams); },
        std::nullopt, [&](Waiting& wait) {
        wait.after(shared->seams.progressAfterMs, [&] {
            if (!shared->progress.finished)
                shown = host().showCopyProgress(shared->progress, source, target, wait);
        });
    });
    shown.reset();
    CopyResult r;
    if (ended) {
        r = shared->result;
    } else {
        // Given up by the user: a worker stuck in a read leaves the target alone.
        shared->progress.abandon();
        r = fail(CopyFailure::Cancelled, 0, QStringLiteral("Cancelled"));
    }
    if (!r.ok() && r.failure != CopyFailure::Cancelled)
        qWarning("File copy failed: %s", qUtf8Printable(r.why));
    return r;
}

} // namespace zorva
