// The copy-file service: all or nothing, whatever goes wrong.
#include "asuser.h"
#include "fakehost.h"
#include "testmain.h"
#include "platform/host/copy.h"
#include "platform/host/copydialog.h"

#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

using namespace zorva;
using test::AsUser;

Q_DECLARE_METATYPE(zorva::CopyFailure)

namespace {

constexpr qint64 MiB = 1 << 20;

QByteArray randomBytes(qint64 n)
{
    QByteArray b(n, Qt::Uninitialized);
    QRandomGenerator gen(quint32(n) + 7);
    gen.fillRange(reinterpret_cast<quint32*>(b.data()), qsizetype(n / 4));
    for (qint64 i = n / 4 * 4; i < n; ++i)
        b[i] = char(gen.generate() & 0xFF);
    return b;
}

void put(const QString& path, const QByteArray& data, mode_t mode = 0644)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data) != data.size())
        qFatal("cannot write %s", qPrintable(path));
    f.close();
    ::chmod(QFile::encodeName(path).constData(), mode);
}

QByteArray take(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QStringList entries(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

mode_t modeOf(const QString& path)
{
    struct stat st{};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

mode_t umaskNow()
{
    const mode_t m = ::umask(022);
    ::umask(m);
    return m;
}

// A small file system of its own for this test, where root may mount one.
class Mount {
public:
    explicit Mount(const QString& at, const char* options = "size=1m") : m_at(QFile::encodeName(at))
    {
        m_ok = ::getuid() == 0 && ::mount("tmpfs", m_at.constData(), "tmpfs", 0, options) == 0;
    }
    ~Mount() { if (m_ok) ::umount2(m_at.constData(), MNT_DETACH); }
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
            std::strncpy(a.sun_path, QFile::encodeName(source).constData(), sizeof a.sun_path - 1);
            QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
            ::close(fd);
        } else if (kind == "itself") {
            source = s.target;
        } else if (kind == "linked folder") {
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
        const QByteArray targetBefore = take(s.target);
        CopyResult r;
        {
            std::optional<AsUser> user;
            if (asUser)
                user.emplace();
            r = copyFileNow(source, target);
        }
        QCOMPARE(r.failure, failure);
        QVERIFY(!r.why.isEmpty());
        QCOMPARE(entries(s.dst), before);
        QCOMPARE(take(s.target), targetBefore);
        QCOMPARE(take(s.src + "/f.txt"), kind == "unreadable" ? take(s.src + "/f.txt") : s.data);
        test::openToAll(s.dst);
    }

    void copies_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("targetExists");
        QTest::addColumn<bool>("namedTemp");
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
        QCOMPARE(progress.done.load(), size);
        QCOMPARE(progress.total.load(), size);
        QVERIFY(progress.finished);
    }

    // A root folder's path ends in its separator, so the joined target has two.
    void doubledSeparatorInTarget()
    {
        Scene s;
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
        ::chmod(QFile::encodeName(s.src + "/f.txt").constData(), mode_t(mode));
        QVERIFY(copyFileNow(s.src + "/f.txt", s.target).ok());
        QCOMPARE(modeOf(s.target), mode_t(mode) & 0777 & ~umaskNow());
    }

    // /proc files say they are empty and are not.
    void fileThatUnderstatesItsSize()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath("version");
        QVERIFY(copyFileNow("/proc/version", target).ok());
        QCOMPARE(take(target), take("/proc/version"));
        QVERIFY(!take(target).isEmpty());
    }

    void acrossFileSystems()
    {
        Scene s;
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
        struct Unmount { QString at; ~Unmount() { QProcess::execute("umount", {at}); } } unmount{at};
        const QByteArray data = randomBytes(20 * MiB);
        put(at + "/a", data);
        const CopyResult r = copyFileNow(at + "/a", at + "/b");
        QVERIFY2(r.ok(), qPrintable(r.why));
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
        Mount small(s.dst, "size=1m");
        if (!small.ok()) {
            // Not root: the disk fills up by a fault put into the copy.
            copySeams().failAfter = MiB;
            copySeams().failErrno = ENOSPC;
        }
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
        scope.host.cancelCopy = cancel;
        Scene s;
        if (slow) {
            s.data = randomBytes(40 * MiB);
            put(s.src + "/f.txt", s.data);
            copySeams().noClone = true;
            copySeams().progressAfterMs = 50;
            copySeams().afterBlock = [](qint64) { QThread::msleep(40); };
        }
        const CopyResult r = copyFile(s.src + "/f.txt", s.target);
        QCOMPARE(r.failure, failure);
        QCOMPARE(scope.host.copyProgressShown, shown);
        QCOMPARE(take(s.target), r.ok() ? s.data : s.old);
        QCOMPARE(entries(s.dst), QStringList{"f.txt"});
    }

    // The real progress window: Cancel asks the copy to stop and the window
    // stays until it has.
    void progressWindow()
    {
        CopyProgress p;
        p.total = 4 * MiB;
        p.done = MiB;
        CopyDialog d(p, "/a/b/big.iso", "/c/d/big.iso");
        d.show();
        QTRY_VERIFY(d.findChild<QLabel*>("amount")->text().startsWith("1"));
        QVERIFY(d.findChild<QLabel*>("amount")->text().contains(" of 4"));
        QTest::mouseClick(d.findChild<QPushButton*>("cancel"), Qt::LeftButton);
        QVERIFY(p.cancel);
        QTest::keyClick(&d, Qt::Key_Escape);
        QTest::qWait(250);
        QVERIFY(d.isVisible());
        p.finished = true;
        QTRY_VERIFY(!d.isVisible());
        QCOMPARE(d.result(), int(QDialog::Rejected));
    }

    void amountText_data()
    {
        QTest::addColumn<qint64>("done");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("at the start, no rate yet") << qint64(0) << qint64(2 * MiB) << 0.0 << "0 bytes of 2.00 MiB";
        QTest::newRow("with a rate") << qint64(10 * MiB) << qint64(100 * MiB) << 2.0 << "10.00 MiB of 100.00 MiB, 5.00 MiB/s";
    }
    void amountText()
    {
        QFETCH(qint64, done);
        QFETCH(qint64, total);
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QLocale::setDefault(QLocale::c());
        QCOMPARE(CopyDialog::amountText(done, total, seconds), text);
    }
};

ZORVA_TEST_MAIN(TestCopy, "Zorva Homescape", 11, 10, 8050)
#include "tst_copy.moc"
