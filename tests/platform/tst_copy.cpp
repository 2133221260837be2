// The copy-file service: all or nothing, whatever goes wrong.
#include "asuser.h"
#include "fakehost.h"
#include "testmain.h"
#include "platform/host/copy.h"
#include "platform/host/copydialog.h"

#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <condition_variable>
#include <fcntl.h>
#include <grp.h>
#include <mutex>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>

using namespace zorva;
using test::AsUser;

// Registering CopyFailure and Pieces lets them be QTest column types. The Pieces alias is needed
// because the comma in QList<QPair<qint64, qint64>> would split the macro's argument.
Q_DECLARE_METATYPE(zorva::CopyFailure)
using Pieces = QList<QPair<qint64, qint64>>;
Q_DECLARE_METATYPE(Pieces)

namespace {

constexpr qint64 MiB = 1 << 20;

// Seeding from n gives the same bytes for the same size on every run. Whole 32-bit words are
// filled first, then the 0 to 3 bytes left over one at a time; for n = 7, one word fills bytes 0
// to 3 and the loop fills bytes 4 to 6.
QByteArray randomBytes(qint64 n)
{
    QByteArray b(n, Qt::Uninitialized);
    QRandomGenerator gen(quint32(n) + 7);
    gen.fillRange(reinterpret_cast<quint32*>(b.data()), qsizetype(n / 4));
    for (qint64 i = n / 4 * 4; i < n; ++i)
        b[i] = char(gen.generate() & 0xFF);
    return b;
}

// Any failure to write ends the whole run with qFatal, so no test goes on with a wrong setup. The
// chmod afterwards sets the mode exactly, since chmod is not reduced by the umask.
void put(const QString& path, const QByteArray& data, mode_t mode = 0644)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data) != data.size())
        qFatal("cannot write %s", qPrintable(path));
    f.close();
    ::chmod(QFile::encodeName(path).constData(), mode);
}

// An unopenable file reads as "<missing>", so a missing file never compares equal to empty
// expected data.
QByteArray take(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Hidden names are listed too, so a temporary file left in the folder shows up in the comparisons.
QStringList entries(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The stat buffer starts zeroed, so a failed stat gives mode 0. The mask keeps the permission bits
// plus the set-user-ID, set-group-ID and sticky bits.
mode_t modeOf(const QString& path)
{
    struct stat st{};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

struct stat statOf(const QString& path)
{
    struct stat st{};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st;
}

// A file of size bytes holding random data only at the given (offset, length) pieces.
void putSparse(const QString& path, qint64 size, const QList<QPair<qint64, qint64>>& pieces)
{
    QFile f(path);
    // resize gives the file its full size as one hole before any piece is written.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || !f.resize(size))
        qFatal("cannot write %s", qPrintable(path));
    for (const auto& [at, length] : pieces)
        if (!f.seek(at) || f.write(randomBytes(length)) != length)
            qFatal("cannot write %s", qPrintable(path));
    // The second resize brings the size back to size should a piece have been written past it.
    f.resize(size);
}

// Where a file holds data, by SEEK_DATA and SEEK_HOLE.
QList<QPair<qint64, qint64>> dataOf(int fd, qint64 size)
{
    QList<QPair<qint64, qint64>> runs;
    for (off_t at = ::lseek(fd, 0, SEEK_DATA); at >= 0 && at < size; at = ::lseek(fd, at, SEEK_DATA)) {
        const off_t end = ::lseek(fd, at, SEEK_HOLE);
        runs.append({at, end});
        at = end;
    }
    return runs;
}

// Same bytes, read only where either file holds data (elsewhere both read as zeros).
bool sameContent(const QString& a, const QString& b)
{
    const qint64 size = statOf(a).st_size;
    if (statOf(b).st_size != size)
        return false;
    const int fa = ::open(QFile::encodeName(a).constData(), O_RDONLY | O_CLOEXEC);
    const int fb = ::open(QFile::encodeName(b).constData(), O_RDONLY | O_CLOEXEC);
    bool same = fa >= 0 && fb >= 0;
    if (same) {
        QByteArray x(MiB, 0), y(MiB, 0);
        // The runs of both files are checked, because a range that is a hole in one may hold data
        // in the other.
        for (const auto& runs : {dataOf(fa, size), dataOf(fb, size)})
            for (const auto& [from, to] : runs)
                for (qint64 at = from; same && at < to; at += MiB) {
                    // Each run is read in pieces of at most 1 MiB, the size of the buffers, and
                    // the first mismatch or short read ends the loop.
                    const size_t n = size_t(std::min<qint64>(MiB, to - at));
                    same = ::pread(fa, x.data(), n, at) == ssize_t(n) && ::pread(fb, y.data(), n, at) == ssize_t(n)
                        && std::memcmp(x.constData(), y.constData(), n) == 0;
                }
    }
    ::close(fa);
    ::close(fb);
    return same;
}

mode_t umaskNow()
{
    // The umask can only be read by setting it, so it is set to 022 and then put straight back.
    const mode_t m = ::umask(022);
    ::umask(m);
    return m;
}

// A symbolic link made by the given user: a child process takes that
// user's ids for good before it makes the link, as another person would.
bool plantLink(uid_t user, const QString& to, const QString& at)
{
    const QByteArray t = QFile::encodeName(to), a = QFile::encodeName(at);
    // For the test's own user, no child process is needed.
    if (user == ::geteuid())
        return ::symlink(t.constData(), a.constData()) == 0;
    const pid_t child = ::fork();
    if (child == 0) {
        // Groups are dropped first, then the gid, then the uid last, since a process that has
        // given up uid 0 can no longer change its groups. _exit ends the child without running the
        // parent's exit handlers.
        const bool made = ::setgroups(0, nullptr) == 0 && ::setresgid(user, user, user) == 0
            && ::setresuid(user, user, user) == 0 && ::symlink(t.constData(), a.constData()) == 0;
        ::_exit(made ? 0 : 1);
    }
    int status = 0;
    // The link counts as made only if the child exited normally with status 0.
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

QByteArray linkText(const QString& path)
{
    // readlink does not add a terminator, so its returned length sizes the QByteArray.
    char to[PATH_MAX] = {};
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), to, sizeof to - 1);
    return n < 0 ? QByteArray("<no link>") : QByteArray(to, n);
}

// A small file system of its own for this test, where root may mount one.
class Mount {
public:
    // The tmpfs is mounted only when the real uid is 0. Otherwise ok() is false and the callers
    // skip or fall back.
    explicit Mount(const QString& at, const char* options = "size=1m") : m_at(QFile::encodeName(at))
    {
        m_ok = ::getuid() == 0 && ::mount("tmpfs", m_at.constData(), "tmpfs", 0, options) == 0;
    }
    // MNT_DETACH lets the unmount go through even if files there are still open.
    ~Mount()
    {
        if (m_ok)
            ::umount2(m_at.constData(), MNT_DETACH);
    }
    bool ok() const { return m_ok; }
private:
    QByteArray m_at;
    bool m_ok = false;
};

// Two folders: "src" holds the source, "dst" is the target folder with an
// old file "f.txt" in it.
struct Scene {
    QTemporaryDir top;
    QString src, dst, target;
    // The 300 KiB + 123 bytes of source data are not a whole number of KiB.
    QByteArray data = randomBytes(300 * 1024 + 123);
    QByteArray old = "the old target\n";
    Scene()
    {
        test::openToAll(top.path());
        src = top.filePath("src");
        dst = top.filePath("dst");
        QDir().mkpath(src);
        QDir().mkpath(dst);
        test::openToAll(src);
        test::openToAll(dst);
        put(src + "/f.txt", data);
        target = dst + "/f.txt";
        put(target, old);
    }
};

} // namespace

class TestCopy : public QObject {
    Q_OBJECT
private slots:
    // copySeams() is one shared setting that rows change. Resetting it before and after every row
    // keeps one row's faults and hooks out of the next.
    void init() { copySeams() = CopySeams{}; }
    void cleanup() { copySeams() = CopySeams{}; }

    // Each refusal comes before anything is written: the target folder is as it was.
    void refusals_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<CopyFailure>("failure");
        QTest::newRow("nothing named") << "nothing" << CopyFailure::NoSource;
        QTest::newRow("source gone") << "missing" << CopyFailure::NoSource;
        QTest::newRow("a folder") << "folder" << CopyFailure::NotAFile;
        QTest::newRow("a FIFO") << "fifo" << CopyFailure::NotAFile;
        QTest::newRow("/dev/zero") << "zero" << CopyFailure::NotAFile;
        QTest::newRow("a socket") << "socket" << CopyFailure::NotAFile;
        QTest::newRow("onto itself") << "itself" << CopyFailure::SameFile;
        QTest::newRow("through a linked folder") << "linked folder" << CopyFailure::SameFile;
        QTest::newRow("target is a link to the source") << "link" << CopyFailure::SameFile;
        QTest::newRow("target is a hard link of the source") << "hard link" << CopyFailure::SameFile;
        QTest::newRow("target name is a folder") << "target folder" << CopyFailure::CannotWrite;
        QTest::newRow("target name is a FIFO") << "target fifo" << CopyFailure::CannotWrite;
        QTest::newRow("target folder gone") << "no folder" << CopyFailure::CannotWrite;
        QTest::newRow("unreadable source") << "unreadable" << CopyFailure::CannotRead;
        QTest::newRow("read-only target folder") << "read-only folder" << CopyFailure::CannotWrite;
        QTest::newRow("read-only target file") << "read-only file" << CopyFailure::CannotWrite;
    }
    void refusals()
    {
        QFETCH(QString, kind);
        QFETCH(CopyFailure, failure);
        Scene s;
        QString source = s.src + "/f.txt";
        QString target = s.target;
        bool asUser = false;
        if (kind == "nothing") {
            source.clear();
        } else if (kind == "missing") {
            source = s.src + "/gone.txt";
        } else if (kind == "folder") {
            source = s.src;
            target = s.dst + "/src";
        } else if (kind == "fifo") {
            source = s.src + "/pipe";
            QCOMPARE(::mkfifo(QFile::encodeName(source).constData(), 0644), 0);
        } else if (kind == "zero") {
            source = "/dev/zero";
            target = s.dst + "/zero";
        } else if (kind == "socket") {
            source = s.src + "/sock";
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un a{};
            a.sun_family = AF_UNIX;
            // Copying at most sizeof sun_path − 1 bytes into the zeroed address leaves the path
            // terminated.
            std::strncpy(a.sun_path, QFile::encodeName(source).constData(), sizeof a.sun_path - 1);
            QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
            ::close(fd);
        } else if (kind == "itself") {
            source = s.target;
        } else if (kind == "linked folder") {
            // "alias" is a link to dst, so the source path reaches the target file by another way,
            // and the copy must see they are one file.
            QVERIFY(QFile::link(s.dst, s.top.filePath("alias")));
            source = s.top.filePath("alias") + "/f.txt";
        } else if (kind == "link" || kind == "hard link") {
            QFile::remove(s.target);
            if (kind == "link")
                QVERIFY(QFile::link(source, s.target));
            else
                QCOMPARE(::link(QFile::encodeName(source).constData(), QFile::encodeName(s.target).constData()), 0);
        } else if (kind == "target folder") {
            QFile::remove(s.target);
            QVERIFY(QDir().mkdir(s.target));
        } else if (kind == "target fifo") {
            QFile::remove(s.target);
            QCOMPARE(::mkfifo(QFile::encodeName(s.target).constData(), 0644), 0);
        } else if (kind == "no folder") {
            target = s.dst + "/gone/f.txt";
        } else if (kind == "unreadable") {
            ::chmod(QFile::encodeName(source).constData(), 0);
            asUser = true;
        } else if (kind == "read-only folder") {
            test::openToAll(s.dst, 0555);
            asUser = true;
        } else if (kind == "read-only file") {
            ::chmod(QFile::encodeName(s.target).constData(), 0444);
            asUser = true;
        }
        const QStringList before = entries(s.dst);
        const bool fifo = kind == "target fifo";   // not opened: that would wait for a writer
        const QByteArray targetBefore = fifo ? QByteArray() : take(s.target);
        // The AsUser lives only inside the braces. The checks after them run with the test's own
        // identity again.
        CopyResult r;
        {
            std::optional<AsUser> user;
            if (asUser)
                user.emplace();
            r = copyFileNow(source, target);
        }
        QCOMPARE(r.failure, failure);
        QVERIFY(!r.why.isEmpty());
        // The folder listing must match exactly, which also shows that no temporary file was left
        // behind.
        QCOMPARE(entries(s.dst), before);
        if (fifo)
            QVERIFY(S_ISFIFO(statOf(s.target).st_mode));
        else
            QCOMPARE(take(s.target), targetBefore);
        QCOMPARE(take(s.src + "/f.txt"), kind == "unreadable" ? take(s.src + "/f.txt") : s.data);
        // dst is opened up again after the read-only folder row, so the temporary directory can be
        // removed.
        test::openToAll(s.dst);
    }

    void copies_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("targetExists");
        QTest::addColumn<bool>("namedTemp");
        // The sizes sit just below one 8 MiB block and just over two. Each size runs both with and
        // without a named temporary.
        const qint64 block = 8 * MiB;
        for (bool named : {false, true}) {
            const char* how = named ? ", named temporary" : "";
            QTest::addRow("empty%s", how) << qint64(0) << false << named;
            QTest::addRow("one byte over an old file%s", how) << qint64(1) << true << named;
            QTest::addRow("a block less one%s", how) << block - 1 << false << named;
            QTest::addRow("two blocks and a bit over an old file%s", how) << 2 * block + 12345 << true << named;
        }
    }
    void copies()
    {
        QFETCH(qint64, size);
        QFETCH(bool, targetExists);
        QFETCH(bool, namedTemp);
        copySeams().noUnnamedTemp = namedTemp;
        Scene s;
        const QByteArray data = randomBytes(size);
        put(s.src + "/f.txt", data);
        if (!targetExists)
            QFile::remove(s.target);
        CopyProgress progress;
        const CopyResult r = copyFileNow(s.src + "/f.txt", s.target, &progress);
        QVERIFY2(r.ok(), qPrintable(r.why));
        QVERIFY(r.method != CopyMethod::None);
        QCOMPARE(take(s.target), data);
        QCOMPARE(entries(s.dst), QStringList{"f.txt"});
        // When the copy ends, done and total both equal the size, 0 included, and finished is set.
        QCOMPARE(progress.done.load(), size);
        QCOMPARE(progress.total.load(), size);
        QVERIFY(progress.finished);
    }

    // A root folder's path ends in its separator, so the joined target has two.
    void doubledSeparatorInTarget()
    {
        Scene s;
        // The doubled slash must be taken as one separator; only f.txt may be in dst afterwards.
        const CopyResult r = copyFileNow(s.src + "/f.txt", s.dst + "//f.txt");
        QVERIFY2(r.ok(), qPrintable(r.why));
        QCOMPARE(take(s.target), s.data);
        QCOMPARE(entries(s.dst), QStringList{"f.txt"});
    }

    void permissionBitsAsCpGivesThem_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("rw-r--r--") << 0644;
        QTest::newRow("rw-------") << 0600;
        QTest::newRow("rwxr-x---") << 0750;
        QTest::newRow("r--r--r--") << 0444;
        QTest::newRow("set-user-ID dropped") << 04755;
    }
    void permissionBitsAsCpGivesThem()
    {
        QFETCH(int, mode);
        Scene s;
        QFile::remove(s.target);
        ::chmod(QFile::encodeName(s.src + "/f.txt").constData(), mode_t(mode));
        QVERIFY(copyFileNow(s.src + "/f.txt", s.target).ok());
        // The expected mode is the source's bits within 0777 less the umask. For example, 04755
        // with umask 022 gives 0755.
        QCOMPARE(modeOf(s.target), mode_t(mode) & 0777 & ~umaskNow());
    }

    // A file replaced stays as its user had it: its bits and, where it may be
    // given (root here), its owner, whatever the source's.
    void replacedFileKeepsModeAndOwner_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("otherOwner");
        QTest::newRow("0600 of another user") << 0600 << true;
        QTest::newRow("0640 of another user") << 0640 << true;
        QTest::newRow("0600, ours") << 0600 << false;
        QTest::newRow("0755, ours") << 0755 << false;
        QTest::newRow("set-user-ID dropped") << 04755 << false;
    }
    void replacedFileKeepsModeAndOwner()
    {
        QFETCH(int, mode);
        QFETCH(bool, otherOwner);
        if (otherOwner && ::geteuid() != 0)
            QSKIP("needs root to give a file to another user");
        Scene s;
        ::chmod(QFile::encodeName(s.src + "/f.txt").constData(), 0644);
        const QByteArray target = QFile::encodeName(s.target);
        // AsUser::Nobody serves as both the uid and the gid.
        const uid_t uid = otherOwner ? AsUser::Nobody : ::geteuid();
        const gid_t gid = otherOwner ? AsUser::Nobody : ::getegid();
        QCOMPARE(::chown(target.constData(), uid, gid), 0);
        QCOMPARE(::chmod(target.constData(), mode_t(mode)), 0);
        const CopyResult r = copyFileNow(s.src + "/f.txt", s.target);
        QVERIFY2(r.ok(), qPrintable(r.why));
        QCOMPARE(take(s.target), s.data);
        const struct stat st = statOf(s.target);
        // A replaced file keeps its own bits but not set-user-ID: 04755 comes back as 0755,
        // whatever the source's 0644.
        QCOMPARE(st.st_mode & 07777, mode_t(mode) & 0777);
        QCOMPARE(st.st_uid, uid);
        QCOMPARE(st.st_gid, gid);
    }

    // A link at the target name is written through, as cp does: the file it
    // names gets the data, the link stays. One to nothing is refused and
    // nothing is made where it points.
    void symbolicLinkAtTheTarget_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<CopyFailure>("failure");
        QTest::newRow("to a file in the same folder") << "same folder" << CopyFailure::None;
        QTest::newRow("relative, into another folder") << "relative" << CopyFailure::None;
        QTest::newRow("absolute, into another folder") << "absolute" << CopyFailure::None;
        QTest::newRow("a link to a link") << "chain" << CopyFailure::None;
        QTest::newRow("to a 0600 file of another user") << "other user" << CopyFailure::None;
        QTest::newRow("to nothing") << "dangling" << CopyFailure::CannotWrite;
        QTest::newRow("to itself") << "loop" << CopyFailure::CannotWrite;
        QTest::newRow("to a device") << "device" << CopyFailure::CannotWrite;
    }
    void symbolicLinkAtTheTarget()
    {
        QFETCH(QString, kind);
        QFETCH(CopyFailure, failure);
        Scene s;
        const QString other = s.top.filePath("other");
        QDir().mkpath(other);
        QString real = other + "/real.txt";
        // The default link is relative and reaches into the "other" folder, beside dst.
        QString link = "../other/real.txt";
        QFile::remove(s.target);
        if (kind == "same folder") {
            real = s.dst + "/real.txt";
            link = "real.txt";
        } else if (kind == "absolute") {
            link = real;
        } else if (kind == "chain") {
            QVERIFY(QFile::link("real.txt", other + "/middle"));
            link = "../other/middle";
        } else if (kind == "loop") {
            // A link named f.txt pointing at "f.txt" names itself.
            link = "f.txt";
        } else if (kind == "device") {
            real = "/dev/null";
            link = real;
        }
        // The dangling, loop and device rows get no real file, so the link leads nowhere writable.
        if (kind != "dangling" && kind != "loop" && kind != "device")
            put(real, s.old, 0600);
        if (kind == "other user") {
            if (::geteuid() != 0)
                QSKIP("needs root to give a file to another user");
            QCOMPARE(::chown(QFile::encodeName(real).constData(), AsUser::Nobody, AsUser::Nobody), 0);
        }
        QCOMPARE(::symlink(QFile::encodeName(link).constData(), QFile::encodeName(s.target).constData()), 0);
        const QStringList otherBefore = entries(other);
        const CopyResult r = copyFileNow(s.src + "/f.txt", s.target);
        QCOMPARE(r.failure, failure);
        char stays[PATH_MAX] = {};
        // The link must still be at the target name with its text unchanged, whether the copy went
        // through it or not.
        QCOMPARE(::readlink(QFile::encodeName(s.target).constData(), stays, sizeof stays - 1), ssize_t(QFile::encodeName(link).size()));
        QCOMPARE(QByteArray(stays), QFile::encodeName(link));
        QCOMPARE(entries(other), otherBefore);
        QCOMPARE(entries(s.dst), kind == "same folder" ? QStringList({"f.txt", "real.txt"}) : QStringList{"f.txt"});
        if (failure == CopyFailure::None) {
            QCOMPARE(take(real), s.data);
            // The file reached through the link keeps its own 0600 mode rather than taking the
            // source's.
            QCOMPARE(modeOf(real), mode_t(0600));
            if (kind == "other user")
                QCOMPARE(statOf(real).st_uid, AsUser::Nobody);
        } else {
            // The device row's message names the device, and the other refusals name the target.
            // Nothing may appear where a dangling link points.
            QVERIFY2(r.why.contains(kind == "device" ? real : s.target), qPrintable(r.why));
            QVERIFY(!QFileInfo::exists(real) || kind == "device");
        }
    }

    // Only the user's own links and root's are followed: one planted by
    // someone else, at the name or on the way to it, is refused and names
    // itself, and neither the file it names nor the link changes. Stricter
    // than the kernel's rule, under which root would follow the link of the
    // owner of the folder.
    void linksOfOtherUsers_data()
    {
        QTest::addColumn<uint>("copier");
        QTest::addColumn<uint>("planter");
        QTest::addColumn<QString>("folder");   // "sticky": world-writable, sticky, root's; "planter's": 0755, the planter's
        QTest::addColumn<QString>("route");    // the link "at" the target name, a linked folder "on the way", or "after" the copier's own link
        QTest::addColumn<bool>("followed");
        // b is one below AsUser::Nobody.
        const uint root = 0, a = AsUser::Nobody, b = AsUser::Nobody - 1;   // b: a user with no account
        QTest::newRow("sticky folder, another user's link") << a << b << "sticky" << "at" << false;
        QTest::newRow("sticky folder, another user's linked folder on the way") << a << b << "sticky" << "on the way" << false;
        QTest::newRow("sticky folder, another user's link after the copier's own") << a << b << "sticky" << "after" << false;
        QTest::newRow("root into the folder of the link's owner, to a root-only file") << root << b << "planter's" << "at" << false;
        QTest::newRow("sticky folder, the copier's own link") << a << a << "sticky" << "at" << true;
        QTest::newRow("sticky folder, root's link") << a << root << "sticky" << "at" << true;
        QTest::newRow("the copier's own link, without root") << uint(::geteuid()) << uint(::geteuid()) << "sticky" << "at" << true;
    }
    void linksOfOtherUsers()
    {
        QFETCH(uint, copier);
        QFETCH(uint, planter);
        QFETCH(QString, folder);
        QFETCH(QString, route);
        QFETCH(bool, followed);
        const bool root = ::geteuid() == 0;
        // Without root, only the row where the test's own user is both copier and planter can run.
        if (!root && (copier != ::geteuid() || planter != ::geteuid()))
            QSKIP("needs root to act as two users");
        if (root && copier == 0 && planter == 0)
            QSKIP("the same as a row above when run as root");
        Scene s;
        // The victim: a file of the copier's, or root's alone, in a folder of its owner's.
        const QString home = s.top.filePath("home");
        QVERIFY(QDir().mkdir(home));
        const QString victim = home + "/notes.txt";
        // A file of root's is 0600, so only root could read it. The copier's own file is 0644.
        const mode_t victimMode = copier == 0 ? 0600 : 0644;
        put(victim, s.old, victimMode);
        QCOMPARE(::chown(QFile::encodeName(home).constData(), copier, copier), 0);
        QCOMPARE(::chown(QFile::encodeName(victim).constData(), copier, copier), 0);
        const QString shared = s.top.filePath("shared");
        QVERIFY(QDir().mkdir(shared));
        if (folder == "sticky") {
            QCOMPARE(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
        } else {
            QCOMPARE(::chown(QFile::encodeName(shared).constData(), planter, planter), 0);
            QCOMPARE(::chmod(QFile::encodeName(shared).constData(), 0755), 0);
        }
        // For "at", the link decides at the target name. For "on the way", a linked folder
        // shared/docs leads to home. For "after", the copier's own link "hop" at the target leads
        // to the planter's link shared/hop.
        QString target = shared + "/notes.txt";
        QString link = target;   // the link that decides
        QString to = victim;
        if (route == "on the way") {
            link = shared + "/docs";
            to = home;
            target = link + "/notes.txt";
        } else if (route == "after") {
            link = shared + "/hop";
            // The copier's link is relative ("hop"), so it resolves to shared/hop, where the
            // planter's link is then made.
            QVERIFY(plantLink(copier, "hop", target));
        }
        QVERIFY(plantLink(planter, to, link));
        struct stat was{};
        // lstat confirms that the deciding link really belongs to the planter, so the row tests
        // what it says.
        QCOMPARE(::lstat(QFile::encodeName(link).constData(), &was), 0);
        QCOMPARE(uint(was.st_uid), planter);
        const QStringList sharedBefore = entries(shared), homeBefore = entries(home);

        CopyResult r;
        {
            std::optional<AsUser> user;
            // A root copier stays root. Otherwise the copy runs as AsUser, whose uid the next line
            // checks.
            if (root && copier != 0)
                user.emplace();
            QCOMPARE(uint(::geteuid()), copier);
            r = copyFileNow(s.src + "/f.txt", target);
        }
        if (followed) {
            QVERIFY2(r.ok(), qPrintable(r.why));
            QCOMPARE(take(victim), s.data);
        } else {
            QCOMPARE(r.failure, CopyFailure::CannotWrite);
            // The message is exact: the path of the deciding link, then "is a link of another
            // user".
            QCOMPARE(r.why, link + " is a link of another user");
            QCOMPARE(take(victim), s.old);
        }
        // The file keeps its mode and owner, and the link its text, whether the copy went through
        // or was refused.
        QCOMPARE(modeOf(victim), victimMode);
        QCOMPARE(statOf(victim).st_uid, uid_t(copier));
        QCOMPARE(linkText(link), QFile::encodeName(to));
        QCOMPARE(entries(shared), sharedBefore);
        QCOMPARE(entries(home), homeBefore);
    }

    // The copy is a new file under the target's name: a hard link is broken
    // and the file's other names keep the old data.
    void hardLinkedTarget()
    {
        Scene s;
        const QString other = s.top.filePath("other name");
        // A second name for the old target. After the copy, the old data stays under that name and
        // the target has a link count of 1, so the target is a new file.
        QCOMPARE(::link(QFile::encodeName(s.target).constData(), QFile::encodeName(other).constData()), 0);
        const CopyResult r = copyFileNow(s.src + "/f.txt", s.target);
        QVERIFY2(r.ok(), qPrintable(r.why));
        QCOMPARE(take(s.target), s.data);
        QCOMPARE(take(other), s.old);
        QCOMPARE(statOf(s.target).st_nlink, nlink_t(1));
    }

    // The copy keeps the source's times, to the nanosecond where the file systems do.
    void keepsTimes_data()
    {
        QTest::addColumn<bool>("targetExists");
        QTest::newRow("new file") << false;
        QTest::newRow("over an old file") << true;
    }
    void keepsTimes()
    {
        QFETCH(bool, targetExists);
        Scene s;
        if (!targetExists)
            QFile::remove(s.target);
        // Both times carry non-zero nanoseconds, so whole-second copies would fail the checks.
        const timespec times[2] = {{978307200, 123456789}, {1012345678, 987654321}};   // access, modification
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(s.src + "/f.txt").constData(), times, 0), 0);
        const CopyResult r = copyFileNow(s.src + "/f.txt", s.target);
        QVERIFY2(r.ok(), qPrintable(r.why));
        const struct stat st = statOf(s.target);
        QCOMPARE(st.st_mtim.tv_sec, times[1].tv_sec);
        QCOMPARE(st.st_mtim.tv_nsec, times[1].tv_nsec);
        QCOMPARE(st.st_atim.tv_sec, times[0].tv_sec);
        QCOMPARE(st.st_atim.tv_nsec, times[0].tv_nsec);
    }

    // Holes stay holes: the copy takes no more room than the source, and a
    // large file with little data fits where only the data fits.
    void sparseFilesStaySparse_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<Pieces>("pieces");
        QTest::addColumn<bool>("smallDisk");
        // scattered ends well before 64 MiB, leaving a hole at the end. holeFirst's last piece
        // ends exactly at 64 MiB.
        const Pieces scattered{{0, 64 * 1024}, {20 * MiB, 128 * 1024}, {40 * MiB + 4096, 64 * 1024}};
        const Pieces holeFirst{{32 * MiB, 64 * 1024}, {64 * MiB - 4096, 4096}};
        for (bool small : {false, true}) {
            // The data is at most a few hundred KiB, so the 1 MiB tmpfs holds the copy only if the
            // holes are not written.
            const char* where = small ? ", onto a 1 MiB file system" : "";
            QTest::addRow("scattered, a hole at the end%s", where) << 64 * MiB << scattered << small;
            QTest::addRow("a hole first, data at the end%s", where) << 64 * MiB << holeFirst << small;
            QTest::addRow("only a hole%s", where) << 64 * MiB << Pieces{} << small;
        }
        QTest::newRow("2 GiB, data in blocks apart") << 2048 * MiB << Pieces{{MiB, 4096}, {1500 * MiB, 9 * MiB}} << false;
        QTest::newRow("2 GiB, data in blocks apart, named temporary") << 2048 * MiB << Pieces{{MiB, 4096}, {1500 * MiB, 9 * MiB}} << false;
    }
    void sparseFilesStaySparse()
    {
        QFETCH(qint64, size);
        QFETCH(Pieces, pieces);
        QFETCH(bool, smallDisk);
        // The tag decides the temporary-file mode: only the 2 GiB row whose tag ends in "named
        // temporary" sets noUnnamedTemp.
        copySeams().noUnnamedTemp = QByteArray(QTest::currentDataTag()).contains("named");
        Scene s;
        const QString source = s.src + "/disk.img";
        putSparse(source, size, pieces);
        const qint64 sourceBlocks = statOf(source).st_blocks;
        // st_blocks counts 512-byte units. Unless the source takes under a quarter of its size,
        // the file system does not keep holes and the test would prove nothing.
        QVERIFY(sourceBlocks * 512 < size / 4);   // the test's own premise: the source is sparse here
        std::optional<Mount> small;
        // Mounting over dst hides Scene's old f.txt, so only disk.img is listed afterwards.
        if (smallDisk && !small.emplace(s.dst, "size=1m").ok())
            QSKIP("needs root to mount a small file system");
        test::openToAll(s.dst);
        const QString target = s.dst + "/disk.img";
        CopyProgress progress;
        const CopyResult r = copyFileNow(source, target, &progress);
        QVERIFY2(r.ok(), qPrintable(r.why));
        QVERIFY(sameContent(source, target));
        // The copy may use no more blocks than the source.
        QVERIFY2(statOf(target).st_blocks <= sourceBlocks,
                 qPrintable(QStringLiteral("%1 blocks for %2").arg(statOf(target).st_blocks).arg(sourceBlocks)));
        // done counts the holes too, so it reaches the full size.
        QCOMPARE(progress.done.load(), size);
        QCOMPARE(entries(s.dst), smallDisk ? QStringList{"disk.img"} : QStringList({"disk.img", "f.txt"}));
    }

    // The source written to while it is copied: the copy fails and the
    // target stays as it was (a copy of no moment in the source's life).
    void sourceChangedMidCopy_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("shrinks") << "shrink";
        QTest::newRow("shrinks to nothing") << "empty";
        QTest::newRow("grows") << "grow";
        QTest::newRow("written over, same size") << "overwrite";
    }
    void sourceChangedMidCopy()
    {
        QFETCH(QString, change);
        Scene s;
        s.data = randomBytes(40 * MiB);
        const QString source = s.src + "/f.txt";
        put(source, s.data);
        copySeams().noClone = true;
        // once makes the change happen only after the first block; later blocks copy on unchanged.
        copySeams().afterBlock = [&, once = true](qint64) mutable {
            if (!std::exchange(once, false))
                return;
            QThread::msleep(20);   // past the clock's granularity, for the change time
            QFile f(source);
            if (change == "shrink")
                QVERIFY(f.resize(16 * MiB));
            else if (change == "empty")
                QVERIFY(f.resize(0));
            else if (change == "grow")
                QVERIFY(f.open(QIODevice::Append) && f.write("more") == 4);
            else
                QVERIFY(f.open(QIODevice::ReadWrite) && f.seek(30 * MiB) && f.write("X") == 1);
        };
        const CopyResult r = copyFileNow(source, s.target);
        QCOMPARE(r.failure, CopyFailure::SourceChanged);
        QVERIFY2(r.why.startsWith(source), qPrintable(r.why));
        QCOMPARE(take(s.target), s.old);
        QCOMPARE(entries(s.dst), QStringList{"f.txt"});
    }

    // Whatever is said of a failure besides the one message names the file
    // at fault: the source when it could not be read or changed meanwhile.
    void failureNamesTheFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<CopyFailure>("failure");
        QTest::addColumn<bool>("source");
        QTest::newRow("read error") << "read" << CopyFailure::CannotRead << true;
        QTest::newRow("write error") << "write" << CopyFailure::Failed << false;
        QTest::newRow("disk full") << "full" << CopyFailure::DiskFull << false;
        QTest::newRow("source changed") << "changed" << CopyFailure::SourceChanged << true;
        QTest::newRow("source gone") << "gone" << CopyFailure::NoSource << true;
    }
    void failureNamesTheFile()
    {
        QFETCH(QString, kind);
        QFETCH(CopyFailure, failure);
        QFETCH(bool, source);
        test::HostScope scope;
        Scene s;
        QString from = s.src + "/f.txt";
        copySeams().noClone = true;
        // The delay is set far beyond the copy's length, so the progress display plays no part in
        // this test.
        copySeams().progressAfterMs = 60000;
        if (kind.startsWith("read") || kind == "write" || kind == "full") {
            // The fault comes 100 KiB into the 300 KiB source, with ENOSPC for the disk-full row
            // and EIO otherwise. failReading puts it on the read side or the write side.
            copySeams().failAfter = 100 * 1024;
            copySeams().failErrno = kind == "full" ? ENOSPC : EIO;
            copySeams().failReading = kind.startsWith("read");
        } else if (kind == "changed") {
            // The source is cut to 10 bytes after a block has been copied.
            copySeams().afterBlock = [&](qint64) { QFile f(from); QVERIFY(f.resize(10)); };
        } else if (kind == "gone") {
            from = s.src + "/gone.txt";
        }
        // Read, change and missing-source failures name the source; write and disk-full failures
        // name the target.
        const QString named = source ? from : s.target;
        // copyFile, unlike copyFileNow, is expected here to log a warning starting "File copy
        // failed: " and the named file. ignoreMessage makes the test require it, with the path
        // escaped inside the anchored pattern.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^File copy failed: " + QRegularExpression::escape(named)));
        const CopyResult r = copyFile(from, s.target);
        QCOMPARE(r.failure, failure);
        QVERIFY2(r.why.startsWith(named), qPrintable(r.why));
        QCOMPARE(take(s.target), s.old);
    }

    // /proc files say they are empty and are not; sysfs files say 4 KiB and hold a line.
    void fileWhoseSizeSaysNothing_data()
    {
        QTest::addColumn<QString>("source");
        QTest::newRow("/proc") << "/proc/version";
        QTest::newRow("/sys") << "/sys/devices/system/cpu/online";
    }
    void fileWhoseSizeSaysNothing()
    {
        QFETCH(QString, source);
        if (!QFileInfo::exists(source))
            QSKIP("not here");
        QTemporaryDir dir;
        const QString target = dir.filePath("copy");
        const CopyResult r = copyFileNow(source, target);
        QVERIFY2(r.ok(), qPrintable(r.why));
        // The copy must match what a plain read of the file gives, and be non-empty, whatever size
        // stat reported.
        QCOMPARE(take(target), take(source));
        QVERIFY(!take(target).isEmpty());
    }

    void acrossFileSystems()
    {
        Scene s;
        // The 16 MiB tmpfs mounted over dst puts the target on another file system and hides the
        // old f.txt.
        Mount other(s.dst, "size=16m");
        if (!other.ok())
            QSKIP("needs root to mount a second file system");
        test::openToAll(s.dst);
        const CopyResult r = copyFileNow(s.src + "/f.txt", s.target);
        QVERIFY2(r.ok(), qPrintable(r.why));
        QCOMPARE(take(s.target), s.data);
        QCOMPARE(entries(s.dst), QStringList{"f.txt"});
    }

    void clonesWhereTheFileSystemCan()
    {
        if (::getuid() != 0 || QStandardPaths::findExecutable("mkfs.btrfs", {"/usr/sbin", "/sbin", "/usr/bin"}).isEmpty())
            QSKIP("needs root and mkfs.btrfs for a btrfs image");
        QTemporaryDir dir;
        const QString image = dir.filePath("btrfs.img");
        const QString at = dir.filePath("m");
        QDir().mkdir(at);
        QFile img(image);
        QVERIFY(img.open(QIODevice::WriteOnly) && img.resize(200 * MiB));
        img.close();
        if (QProcess::execute("mkfs.btrfs", {"-q", image}) != 0 || QProcess::execute("mount", {"-o", "loop", image, at}) != 0)
            QSKIP("no btrfs image could be mounted here");
        // The destructor unmounts the image even when a check below returns early.
        struct Unmount {
            QString at;
            ~Unmount() { QProcess::execute("umount", {at}); }
        } unmount{at};
        const QByteArray data = randomBytes(20 * MiB);
        put(at + "/a", data);
        const CopyResult r = copyFileNow(at + "/a", at + "/b");
        QVERIFY2(r.ok(), qPrintable(r.why));
        // On btrfs the copy must report Clone as its method.
        QCOMPARE(r.method, CopyMethod::Clone);
        QCOMPARE(take(at + "/b"), data);
    }

    void fullDisk_data()
    {
        QTest::addColumn<bool>("namedTemp");
        QTest::newRow("unnamed temporary") << false;
        QTest::newRow("named temporary") << true;
    }
    void fullDisk()
    {
        QFETCH(bool, namedTemp);
        copySeams().noUnnamedTemp = namedTemp;
        Scene s;
        s.data = randomBytes(3 * MiB);
        put(s.src + "/f.txt", s.data);
        QFile::remove(s.target);
        // As root, a 1 MiB tmpfs against a 3 MiB source gives a real ENOSPC. Without root, a fault
        // is put into the copy after 1 MiB.
        Mount small(s.dst, "size=1m");
        if (!small.ok()) {
            // Not root: the disk fills up by a fault put into the copy.
            copySeams().failAfter = MiB;
            copySeams().failErrno = ENOSPC;
        }
        // The old target is written after the mount, so it lives on the file system the copy
        // fills.
        put(s.target, s.old);
        const CopyResult r = copyFileNow(s.src + "/f.txt", s.target);
        QCOMPARE(r.failure, CopyFailure::DiskFull);
        QCOMPARE(take(s.target), s.old);
        QCOMPARE(entries(s.dst), QStringList{"f.txt"});
    }

    void failureMidwayLeavesNothing_data()
    {
        QTest::addColumn<bool>("namedTemp");
        QTest::newRow("unnamed temporary") << false;
        QTest::newRow("named temporary") << true;
    }
    void failureMidwayLeavesNothing()
    {
        QFETCH(bool, namedTemp);
        copySeams().noUnnamedTemp = namedTemp;
        copySeams().failAfter = 100 * 1024;
        copySeams().failErrno = EIO;
        copySeams().noClone = true;
        Scene s;
        const CopyResult r = copyFileNow(s.src + "/f.txt", s.target);
        QCOMPARE(r.failure, CopyFailure::Failed);
        // The errno of the fault comes back unchanged in r.error.
        QCOMPARE(r.error, EIO);
        QCOMPARE(take(s.target), s.old);
        QCOMPARE(entries(s.dst), QStringList{"f.txt"});
    }

    void cancelLeavesTargetAsItWas()
    {
        Scene s;
        s.data = randomBytes(20 * MiB);
        put(s.src + "/f.txt", s.data);
        CopyProgress progress;
        copySeams().noClone = true;
        // Cancel is set after the first block, so some but not all of the 20 MiB is done.
        copySeams().afterBlock = [&](qint64) { progress.cancel = true; };
        const CopyResult r = copyFileNow(s.src + "/f.txt", s.target, &progress);
        QCOMPARE(r.failure, CopyFailure::Cancelled);
        QVERIFY(progress.done > 0 && progress.done < 20 * MiB);
        QCOMPARE(take(s.target), s.old);
        QCOMPARE(entries(s.dst), QStringList{"f.txt"});
    }

    // The copy runs in a child process that is killed in the middle of it.
    void killedMidCopy_data()
    {
        QTest::addColumn<bool>("targetExists");
        QTest::addColumn<bool>("namedTemp");
        QTest::newRow("over an old file") << true << false;
        QTest::newRow("new file") << false << false;
        QTest::newRow("over an old file, named temporary") << true << true;
    }
    void killedMidCopy()
    {
        QFETCH(bool, targetExists);
        QFETCH(bool, namedTemp);
        Scene s;
        s.data = randomBytes(24 * MiB);
        put(s.src + "/f.txt", s.data);
        if (!targetExists)
            QFile::remove(s.target);
        // COPYCHILD runs copychild, which prints its byte count after the first block and then
        // pauses for good.
        QProcess child;
        QStringList args{s.src + "/f.txt", s.target};
        if (namedTemp)
            args << "named";
        child.start(COPYCHILD, args);
        QVERIFY(child.waitForStarted());
        QVERIFY(child.waitForReadyRead(30000));
        QVERIFY(child.readLine().trimmed().toLongLong() > 0);   // a block is written
        ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished());
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        if (targetExists)
            QCOMPARE(take(s.target), s.old);
        else
            QVERIFY(!QFileInfo::exists(s.target));
        QStringList left = entries(s.dst);
        if (namedTemp) {
            // Where the file system has no unnamed files, the half copy stays
            // under its temporary name; the target is untouched all the same.
            QCOMPARE(left.size(), targetExists ? 2 : 1);
            // With a named temporary, the half copy stays under a ".zorva-copy-" name. After
            // removing it, dst must hold only what it held before.
            left.removeIf([](const QString& n) { return n.startsWith(".zorva-copy-"); });
        }
        QCOMPARE(left, targetExists ? QStringList{"f.txt"} : QStringList{});
    }

    // A long copy shows its progress through the host; a short one shows nothing.
    void progressOnlyForLongCopies_data()
    {
        QTest::addColumn<bool>("slow");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<int>("shown");
        QTest::addColumn<CopyFailure>("failure");
        QTest::newRow("short") << false << false << 0 << CopyFailure::None;
        QTest::newRow("long") << true << false << 1 << CopyFailure::None;
        QTest::newRow("long, cancelled") << true << true << 1 << CopyFailure::Cancelled;
    }
    void progressOnlyForLongCopies()
    {
        QFETCH(bool, slow);
        QFETCH(bool, cancel);
        QFETCH(int, shown);
        QFETCH(CopyFailure, failure);
        test::HostScope scope;
        // The fake host is told whether to cancel the copy.
        scope.host.cancelCopy = cancel;
        Scene s;
        if (slow) {
            s.data = randomBytes(40 * MiB);
            put(s.src + "/f.txt", s.data);
            copySeams().noClone = true;
            // Progress is due after 50 ms, and every block sleeps 40 ms, so a 40 MiB copy outlasts
            // that delay. A short copy finishes before anything is shown.
            copySeams().progressAfterMs = 50;
            copySeams().afterBlock = [](qint64) { QThread::msleep(40); };
        }
        const CopyResult r = copyFile(s.src + "/f.txt", s.target);
        QCOMPARE(r.failure, failure);
        QCOMPARE(scope.host.copyProgressShown, shown);
        QCOMPARE(take(s.target), r.ok() ? s.data : s.old);
        QCOMPARE(entries(s.dst), QStringList{"f.txt"});
    }

    // A read that hangs (a stalled network or FUSE file): Cancel ends the
    // copy for the user at once, the target stays as it was, and the stuck
    // worker clears its temporary file away when the read comes back.
    void cancelDuringAStalledRead()
    {
        // The gate is shared between the worker's read hook and the host's cancel test. It lives
        // in a shared_ptr so the worker may go on holding it after copyFile has returned.
        struct Gate {
            std::mutex m;
            std::condition_variable cv;
            bool stalled = false, released = false, timedOut = false;
        };
        const auto gate = std::make_shared<Gate>();
        test::HostScope scope;
        Scene s;
        s.data = randomBytes(20 * MiB);
        put(s.src + "/f.txt", s.data);
        copySeams().noClone = true;
        copySeams().noUnnamedTemp = true;   // so that the half copy can be seen going
        copySeams().progressAfterMs = 0;
        // The first read goes through. The second blocks until released or for 30 seconds, and
        // timedOut records the latter.
        copySeams().beforeRead = [gate, reads = 0]() mutable {
            if (++reads < 2)
                return;   // the second block hangs
            std::unique_lock lock(gate->m);
            gate->stalled = true;
            gate->cv.notify_all();
            gate->timedOut = !gate->cv.wait_for(lock, std::chrono::seconds(30), [&] { return gate->released; });
        };
        scope.host.cancelCopy = true;
        // The host cancels as soon as the worker reports that it is stuck in the read.
        scope.host.cancelCopyWhen = [gate] {
            std::lock_guard lock(gate->m);
            return gate->stalled;
        };
        const CopyResult r = copyFile(s.src + "/f.txt", s.target);
        // The seams and the cancel test are cleared before the worker is released.
        copySeams() = CopySeams{};
        scope.host.cancelCopyWhen = {};
        {
            std::lock_guard lock(gate->m);
            // If the wait timed out, copyFile returned only because the read came back, not
            // because of Cancel.
            QVERIFY2(!gate->timedOut, "the copy waited for the read that hung");
            gate->released = true;
            gate->cv.notify_all();
        }
        QCOMPARE(r.failure, CopyFailure::Cancelled);
        QCOMPARE(scope.host.copyProgressShown, 1);
        QCOMPARE(take(s.target), s.old);
        // The worker lets go of all it holds, its temporary file first.
        QTRY_COMPARE_WITH_TIMEOUT(gate.use_count(), 1L, 20000);
        QCOMPARE(entries(s.dst), QStringList{"f.txt"});
        QCOMPARE(take(s.target), s.old);
    }

    // The real progress window: Cancel closes it at once; only a copy that
    // is already taking the target's place is waited for.
    void progressWindow_data()
    {
        QTest::addColumn<bool>("placing");
        QTest::newRow("copying") << false;
        QTest::newRow("taking the target's place") << true;
    }
    void progressWindow()
    {
        QFETCH(bool, placing);
        CopyProgress p;
        p.total = 4 * MiB;
        p.done = MiB;
        CopyDialog d(p, "/a/b/big.iso", "/c/d/big.iso");
        d.show();
        // 1 MiB of a 4 MiB total, so the amount text starts with "1" and holds " of 4".
        QTRY_VERIFY(d.findChild<QLabel*>("amount")->text().startsWith("1"));
        QVERIFY(d.findChild<QLabel*>("amount")->text().contains(" of 4"));
        // commit marks the copy as taking the target's place; here it is expected to succeed.
        if (placing)
            QVERIFY(p.commit());
        QTest::mouseClick(d.findChild<QPushButton*>("cancel"), Qt::LeftButton);
        QVERIFY(p.cancel);
        // The copy counts as abandoned only when Cancel came before commit. A copy being placed
        // keeps the window open.
        QCOMPARE(p.abandoned(), !placing);
        QCOMPARE(d.isVisible(), placing);
        if (placing) {
            // While the copy is being placed, Escape does not close the window either. It closes
            // only once finished is set.
            QTest::keyClick(&d, Qt::Key_Escape);
            QTest::qWait(250);
            QVERIFY(d.isVisible());
            p.finished = true;
            QTRY_VERIFY(!d.isVisible());
        }
        QCOMPARE(d.result(), int(placing ? QDialog::Accepted : QDialog::Rejected));
    }

    void amountText_data()
    {
        QTest::addColumn<qint64>("done");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        // With no seconds yet, no rate is shown. In the second row, 10 MiB in 2 seconds gives 5.00
        // MiB/s.
        QTest::newRow("at the start, no rate yet") << qint64(0) << qint64(2 * MiB) << 0.0 << "0 bytes of 2.00 MiB";
        QTest::newRow("with a rate") << qint64(10 * MiB) << qint64(100 * MiB) << 2.0 << "10.00 MiB of 100.00 MiB, 5.00 MiB/s";
    }
    void amountText()
    {
        QFETCH(qint64, done);
        QFETCH(qint64, total);
        QFETCH(double, seconds);
        QFETCH(QString, text);
        // The C locale fixes the decimal point and digit grouping the expected texts use.
        QLocale::setDefault(QLocale::c());
        QCOMPARE(CopyDialog::amountText(done, total, seconds), text);
    }
};

ZORVA_TEST_MAIN(TestCopy, "Zorva Homescape", 11, 10, 8050)
#include "tst_copy.moc"
