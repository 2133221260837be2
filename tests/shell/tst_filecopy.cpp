// The file copy window.
#include "asuser.h"
#include "fakehost.h"
#include "testmain.h"
#include "shell/desktop.h"
#include "shell/filecopy.h"
#include "shell/shell.h"
#include "platform/host/copy.h"
#include "platform/host/realhost.h"
#include "../pictures/stalls.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <condition_variable>
#include <mutex>
#include <thread>

#include <sys/mount.h>
#include <sys/stat.h>

using namespace zorva;
using namespace zorva::shell;

namespace {

const QString NoFile = QStringLiteral("First tell Zorva File Copy the file you want it to copy");
constexpr qint64 MiB = 1 << 20;

// Fills the buffer with pseudo-random words from a generator seeded with the size, so a given size
// yields the same bytes on every run and a copied file can be compared byte for byte.
QByteArray randomBytes(qint64 n)
{
    QByteArray b(n, Qt::Uninitialized);
    QRandomGenerator gen{quint32(n)};
    gen.fillRange(reinterpret_cast<quint32*>(b.data()), qsizetype(n / 4));
    return b;
}

// Writes the whole buffer or aborts the entire test run through qFatal, since every later
// comparison depends on the file being exact.
void put(const QString& path, const QByteArray& data)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data) != data.size())
        qFatal("cannot write %s", qPrintable(path));
    // The file is closed before the mode change. It is then set to 0644 so the file's mode does
    // not depend on the process umask.
    f.close();
    ::chmod(QFile::encodeName(path).constData(), 0644);
}

// An unopenable file yields the marker "<missing>" rather than an empty array, so an absent file
// and an empty one compare differently.
QByteArray take(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Lists hidden and system entries too, sorted by name, so any stray or temporary file left in a
// folder makes a comparison of listings fail.
QStringList entries(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// "src" with the file to copy, "dst" the target folder holding an older "f.txt".
struct Scene {
    // The temporary folder and everything under it are removed when the Scene is destroyed at the
    // end of each test.
    QTemporaryDir top;
    QString src, dst, source, target;
    // 256 KiB of source data, which differs from old, so a replaced target is easy to tell from an
    // untouched one.
    QByteArray data = randomBytes(256 * 1024);
    QByteArray old = "the old target\n";
    Scene()
    {
        // The canonical path resolves any symbolic links in the temporary location, so paths built
        // here match the paths the window reports.
        const QString t = QDir(top.path()).canonicalPath();
        test::openToAll(t);
        src = t + "/src";
        dst = t + "/dst";
        QDir().mkpath(src);
        QDir().mkpath(dst);
        test::openToAll(src);
        test::openToAll(dst);
        source = src + "/f.txt";
        target = dst + "/f.txt";
        // The source gets the random data and the target the short old text; tests compare the
        // target against either one afterwards.
        put(source, data);
        put(target, old);
    }
};

// The answer is queued on the fake host before Browse is clicked, so the file dialog the click
// asks for returns it; an empty answer acts as Cancel in the dialog.
void browse(frmcopy& w, test::FakeHost& h, const QString& answer)
{
    h.fileAnswers << answer;
    QTest::mouseClick(w.Command2, Qt::LeftButton);
}

// The volumes the drive list offers in a test: the root, a folder of the
// test as a volume, and one that is gone.
struct Volumes {
    // Replaces the drive list's volume source for as long as this object lives: the root, the test
    // folder posing as a tmpfs volume, and a volume whose root does not exist.
    explicit Volumes(const QString& folder)
    {
        DriveList::setVolumeSource([folder] {
            return QList<Volume>{
                {"/", "ext4", "/dev/sda1", ""},
                {folder, "tmpfs", "tmpfs", ""},
                {"/zz-no-such-volume", "vfat", "/dev/sdz1", "GONE"},
            };
        });
    }
    // An empty source is installed on destruction, so later tests do not see these volumes.
    ~Volumes() { DriveList::setVolumeSource({}); }
};

void pickDrive(frmcopy& w, const QString& root)
{
    // Focus goes to the drive box first so the change arrives as it would from the user.
    w.Drive1->setFocus();
    const QList<Volume> v = w.Drive1->volumes();
    int index = -1;
    // The last volume whose root matches wins; QVERIFY fails if none does.
    for (int i = 0; i < v.size(); ++i)
        if (v[i].root == root)
            index = i;
    QVERIFY(index >= 0);
    // What a click in the drop-down list or the arrow keys do.
    w.Drive1->setCurrentIndex(index);
}

// The fake host with the real Browse dialog; scripted answers come first.
struct RealBrowse : test::FakeHost {
    RealHost real{QStringLiteral("Zorva Homescape")};
    QStringList scripted;
    // Each scripted answer is used once, in order; when none remain, the real dialog of RealHost
    // opens.
    QString openFileName(const QString& title, const QString& filter, const QString& folder) override
    {
        return scripted.isEmpty() ? real.openFileName(title, filter, folder) : scripted.takeFirst();
    }
};

} // namespace

class TestFileCopy : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // Registers the forms and resets the copy seams before each test, so hooks set by one test
        // are not seen by the next.
        registerForms();
        copySeams() = CopySeams{};
    }
    // Resets the seams again afterwards, because copy() and answersWhileCopying() install hooks
    // that must not outlive them.
    void cleanup() { copySeams() = CopySeams{}; }

    void asDeclared()
    {
        test::HostScope scope;
        // Checks the window as it loads: captions, client size, icon, the read-only prompt in
        // Text1, an empty Text2, and Dir1 on the current folder.
        frmcopy& w = rt().show<frmcopy>();
        QCOMPARE(w.caption(), QStringLiteral("Zorva File Copy"));
        QCOMPARE(w.client()->size(), QSize(642, 428));
        QVERIFY(!w.windowIcon().isNull());
        QCOMPARE(w.Label3->caption(), QStringLiteral("Zorva File Copy"));
        QVERIFY(w.Text1->text().startsWith(QStringLiteral("Select File To Copy")));
        QVERIFY(w.Text1->isReadOnly());
        QCOMPARE(w.Text2->text(), QString());
        QCOMPARE(w.Command2->caption(), QStringLiteral("Browse"));
        QCOMPARE(w.Command1->caption(), QStringLiteral("Copy File to Target Directory"));
        QVERIFY(w.Command1->graphical() && w.Command2->graphical());
        QCOMPARE(w.Label1->caption(), QString());
        QCOMPARE(w.Label2->caption(), QStringLiteral("3.0"));
        QCOMPARE(w.Dir1->path(), QDir::currentPath());
        // The drive shown is the volume that holds the current folder, as found by volumeHolding.
        QCOMPARE(w.Drive1->drive(), w.Drive1->volumes().at(volumeHolding(w.Drive1->volumes(), QDir::currentPath())).root);
        QCOMPARE(w.Dir1->geometry(), QRect(248, 32, 369, 336));
        QCOMPARE(backColor(w.Dir1), LightGrey);
    }

    void desktopEditMenuOpensIt()
    {
        test::HostScope scope;
        // Triggering the copy item of the desktop's edit menu must load and show the copy window.
        Form11& d = rt().show<Form11>();
        d.mnuecopy->trigger();
        frmcopy* w = rt().loaded<frmcopy>();
        QVERIFY(w && w->isVisible());
    }

    // Steps: "dir" (a directory change), "browse", "cancel" (Browse, then
    // Cancel in the dialog), "drive" (the user picks the test's volume),
    // "bad drive" (the user picks a volume that cannot be read).
    void statusLine_data()
    {
        QTest::addColumn<QStringList>("steps");
        // The status is "Copying <name> to <folder>"; with no file chosen the name is empty, which
        // leaves two spaces between the words.
        QTest::addColumn<QString>("status");   // {dir}: the test's folder, {cwd}: the current one
        QTest::addColumn<QString>("text2");    // {file}: the chosen file
        QTest::addColumn<int>("beeps");
        QTest::newRow("as loaded") << QStringList{} << "" << "" << 0;
        QTest::newRow("directory change before any choice") << QStringList{"dir"} << "Copying  to {dir}" << "" << 0;
        QTest::newRow("browse") << QStringList{"browse"} << "Copying f.txt to {cwd}" << "{file}" << 0;
        QTest::newRow("browse, then directory") << QStringList{"browse", "dir"} << "Copying f.txt to {dir}" << "{file}" << 0;
        QTest::newRow("browse, then cancel") << QStringList{"dir", "browse", "cancel"} << "Copying f.txt to {dir}" << "{file}" << 0;
        QTest::newRow("cancel before any choice") << QStringList{"cancel"} << "Copying  to {cwd}" << "" << 0;
        QTest::newRow("drive change") << QStringList{"browse", "drive"} << "Copying f.txt to {dir}" << "{file}" << 0;
        // An unreadable volume costs one beep, and the directory and status stay as they were.
        QTest::newRow("unreadable drive keeps the directory") << QStringList{"dir", "bad drive"} << "Copying  to {dir}" << "" << 1;
    }
    void statusLine()
    {
        // Each step acts on the same window in order; the status, Text2 and beep count are checked
        // only at the end.
        QFETCH(QStringList, steps);
        QFETCH(QString, status);
        QFETCH(QString, text2);
        QFETCH(int, beeps);
        test::HostScope scope;
        Scene s;
        Volumes volumes(s.dst);
        frmcopy& w = rt().show<frmcopy>();
        // The starting folder is captured before any step, because {cwd} in the expected text
        // stands for it.
        const QString cwd = w.Dir1->path();
        for (const QString& step : steps) {
            if (step == "dir") {
                QVERIFY(w.Dir1->setPath(s.dst));
            } else if (step == "browse") {
                browse(w, scope.host, s.source);
            } else if (step == "cancel") {
                browse(w, scope.host, QString());
            } else if (step == "drive") {
                pickDrive(w, s.dst);
                QCOMPARE(w.Dir1->path(), s.dst);
            } else if (step == "bad drive") {
                pickDrive(w, "/zz-no-such-volume");
                // Back on the volume of the directory shown.
                const QList<Volume> v = w.Drive1->volumes();
                // After the failed pick the drive box must again show the volume holding Dir1's
                // path, not the unreadable one.
                QCOMPARE(w.Drive1->drive(), v.at(volumeHolding(v, w.Dir1->path())).root);
            }
        }
        // Placeholders are replaced only now, once the test folders exist.
        status.replace("{dir}", s.dst).replace("{cwd}", cwd);
        text2.replace("{file}", s.source);
        QCOMPARE(w.Label1->caption(), status);
        QCOMPARE(w.Text2->text(), text2);
        QCOMPARE(scope.host.beeps, beeps);
        // None of these steps may raise a message box.
        QVERIFY(scope.host.messages.isEmpty());
    }

    void rootDirectoryAsItStands()
    {
        test::HostScope scope;
        Scene s;
        Volumes volumes(s.dst);
        frmcopy& w = rt().show<frmcopy>();
        // Picking the root volume after the test volume must give "/" as the folder, with no
        // doubled slash in the status.
        browse(w, scope.host, s.source);
        pickDrive(w, s.dst);
        pickDrive(w, "/");
        QCOMPARE(w.Label1->caption(), QStringLiteral("Copying f.txt to /"));
    }

    // Every way a copy can go. "message": the one message and a beep follow.
    void copy_data()
    {
        // Each kind sets up one situation before Copy is clicked; all failing kinds expect the
        // same single error message.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("message");
        QTest::addColumn<bool>("copied");    // the target holds the source's data afterwards
        QTest::newRow("no file chosen") << "nothing" << true << false;
        QTest::newRow("new file") << "new" << false << true;
        QTest::newRow("target exists: replaced whole") << "replace" << false << true;
        QTest::newRow("onto itself") << "itself" << true << false;
        QTest::newRow("same file through a linked folder") << "linked folder" << true << false;
        QTest::newRow("same file through a link named as the target") << "link" << true << false;
        QTest::newRow("target name a link to a file elsewhere: written through") << "link elsewhere" << false << true;
        QTest::newRow("target name a link to nothing") << "dangling" << true << false;
        QTest::newRow("source gone since it was chosen") << "gone" << true << false;
        QTest::newRow("a FIFO") << "fifo" << true << false;
        QTest::newRow("/dev/zero") << "zero" << true << false;
        QTest::newRow("a folder") << "folder" << true << false;
        QTest::newRow("unreadable source") << "unreadable" << true << false;
        QTest::newRow("read-only target folder") << "read-only" << true << false;
        QTest::newRow("full disk") << "full" << true << false;
        QTest::newRow("cancelled mid-copy") << "cancel" << false << false;
    }
    void copy()
    {
        QFETCH(QString, kind);
        QFETCH(bool, message);
        QFETCH(bool, copied);
        test::HostScope scope;
        Scene s;
        frmcopy& w = rt().show<frmcopy>();
        QString chosen = s.source;
        QString folder = s.dst;
        QString targetName = "f.txt";
        bool asUser = false;
        // Detaches the tmpfs mount of the full-disk case on every way out of the test, including a
        // failed QCOMPARE, so dst is usable again and can be removed.
        struct Unmount {
            QByteArray at;
            ~Unmount()
            {
                if (!at.isEmpty())
                    ::umount2(at.constData(), MNT_DETACH);
            }
        } unmount;
        if (kind == "new") {
            QFile::remove(s.target);
        } else if (kind == "itself") {
            // With the source's own folder as destination, the copy would write the file onto
            // itself.
            folder = s.src;
        } else if (kind == "linked folder") {
            // dst/alias is a link to src, so the target reached through it is the source file
            // itself.
            QVERIFY(QFile::link(s.src, s.dst + "/alias"));
            folder = s.dst + "/alias";
        } else if (kind == "link") {
            QFile::remove(s.target);
            QVERIFY(QFile::link(s.source, s.target));
        } else if (kind == "link elsewhere" || kind == "dangling") {
            QFile::remove(s.target);
            if (kind == "link elsewhere")
                put(s.dst + "/../elsewhere.txt", s.old);
            // A relative link from dst/f.txt to top/elsewhere.txt; for "dangling" that file is
            // never created.
            QVERIFY(QFile::link("../elsewhere.txt", s.target));
        } else if (kind == "gone") {
            // The chosen file is never created, as if removed after Browse returned it.
            chosen = s.src + "/gone.txt";
            targetName = "gone.txt";
        } else if (kind == "fifo") {
            chosen = s.src + "/pipe";
            targetName = "pipe";
            // A named pipe with no writer; the copy must refuse it with the message rather than
            // wait on it.
            QCOMPARE(::mkfifo(QFile::encodeName(chosen).constData(), 0644), 0);
        } else if (kind == "zero") {
            // A device whose reads never end; the copy must refuse it and leave no file named zero
            // in dst.
            chosen = "/dev/zero";
            targetName = "zero";
        } else if (kind == "folder") {
            chosen = s.src;
            targetName = "src";
        } else if (kind == "unreadable") {
            ::chmod(QFile::encodeName(s.source).constData(), 0);
            asUser = true;
        } else if (kind == "read-only") {
            // dst is set to 0555 for this case; the click then runs inside a test::AsUser scope.
            test::openToAll(s.dst, 0555);
            asUser = true;
        } else if (kind == "full") {
            // 3 MiB of data, three times what either branch below lets fit.
            s.data = randomBytes(3 * MiB);
            put(s.source, s.data);
            QFile::remove(s.target);
            // As root, dst is covered by a 1 MiB tmpfs so the disk really fills; otherwise the
            // copy seams make writes fail with ENOSPC after 1 MiB.
            if (::getuid() == 0 && ::mount("tmpfs", QFile::encodeName(s.dst).constData(), "tmpfs", 0, "size=1m") == 0) {
                unmount.at = QFile::encodeName(s.dst);
                test::openToAll(s.dst);
            } else {
                copySeams().failAfter = MiB;
                copySeams().failErrno = ENOSPC;
            }
            // The old target is written after the mount so it lies on the small file system the
            // copy will fill; it must survive unchanged.
            put(s.target, s.old);
        } else if (kind == "cancel") {
            // 40 MiB copied without cloning, with progress shown at once and a 20 ms pause after
            // every block, keeps the copy running long enough for the fake host's cancel to stop
            // it.
            s.data = randomBytes(40 * MiB);
            put(s.source, s.data);
            scope.host.cancelCopy = true;
            copySeams().noClone = true;
            copySeams().progressAfterMs = 0;
            copySeams().afterBlock = [](qint64) { QThread::msleep(20); };
        }
        if (kind != "nothing")
            browse(w, scope.host, chosen);
        QVERIFY(w.Dir1->setPath(folder));
        const QString target = s.dst + "/" + targetName;
        // The target and the listing of dst are taken after setup and before Copy, so a failed or
        // cancelled copy can be checked to leave no trace, partial file or temporary file.
        const QByteArray before = take(target);
        const QStringList entriesBefore = entries(s.dst);
        bool beepedBeforeMessage = false;
        // Records whether a beep had already sounded when the message box appeared; the test
        // requires the beep to come after the message.
        scope.host.duringMessage = [&](const test::FakeHost::Message&) { beepedBeforeMessage = scope.host.beeps > 0; };
        {
            // The other-user scope covers only the click, so the checks and cleanup below run as
            // before.
            std::optional<test::AsUser> user;
            if (asUser)
                user.emplace();
            QTest::mouseClick(w.Command1, Qt::LeftButton);
        }
        // Puts dst back to its usual mode after the read-only case before it is read and checked.
        test::openToAll(s.dst);
        if (message) {
            QCOMPARE(scope.host.messages.size(), 1);
            QCOMPARE(scope.host.messages[0].text, NoFile);
            QCOMPARE(scope.host.messages[0].style, int(MsgError));
            QCOMPARE(scope.host.messages[0].title, QStringLiteral("Zorva File Copy"));
            QCOMPARE(scope.host.beeps, 1);
            QVERIFY(!beepedBeforeMessage);
        } else {
            QVERIFY(scope.host.messages.isEmpty());
            QCOMPARE(scope.host.beeps, 0);
        }
        if (copied) {
            QCOMPARE(take(s.target), s.data);
            // Only f.txt may remain in dst, so no temporary or leftover file from the copy is
            // allowed.
            QCOMPARE(entries(s.dst), QStringList{"f.txt"});
        } else {
            QCOMPARE(take(target), before);
            QCOMPARE(entries(s.dst), entriesBefore);
        }
        if (kind == "link elsewhere" || kind == "dangling") {
            QVERIFY(QFileInfo(s.target).isSymLink());
            // A link target is written through: the link stays a link, elsewhere.txt gets the
            // data, and a dangling link creates no file.
            QCOMPARE(take(s.dst + "/../elsewhere.txt"), kind == "dangling" ? QByteArray("<missing>") : s.data);
        }
        // A progress window appears only in the long cancelled copy.
        QCOMPARE(scope.host.copyProgressShown, kind == "cancel" ? 1 : 0);
        // The window is as it was.
        QCOMPARE(w.Dir1->path(), folder);
        // A copy, failed or not, leaves the chosen file in Text2.
        QCOMPARE(w.Text2->text(), kind == "nothing" ? QString() : chosen);
    }

    // The window paints and takes keys from the start of a copy whose source
    // stalls until it has (or for 20 s at most).
    void answersWhileCopying()
    {
        // Holds the copy's first read until the test opens it. The gate is shared so the seam hook
        // and the release call can both reach it.
        struct Gate {
            std::mutex m;
            std::condition_variable cv;
            bool open = false;
        };
        const auto gate = std::make_shared<Gate>();
        const auto release = [gate] {
            std::lock_guard lock(gate->m);
            gate->open = true;
            gate->cv.notify_all();
        };
        test::HostScope scope;
        Scene s;
        copySeams().noClone = true;
        // Blocks before each read until the gate opens, or for 20 s at most, so the copy cannot
        // finish before the window has been tested.
        copySeams().beforeRead = [gate] {
            std::unique_lock lock(gate->m);
            gate->cv.wait_for(lock, std::chrono::seconds(20), [&] { return gate->open; });
        };
        frmcopy& w = rt().show<frmcopy>();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        browse(w, scope.host, s.source);
        QVERIFY(w.Dir1->setPath(s.dst));

        // Notes the time of the first paint of the watched widget and lets every event through.
        struct Paints : QObject {
            qint64 at = -1;
            const QElapsedTimer* clock = nullptr;
            bool eventFilter(QObject*, QEvent* e) override
            {
                if (e->type() == QEvent::Paint && at < 0)
                    at = clock->elapsed();
                return false;
            }
        } paints;
        QElapsedTimer clock;
        paints.clock = &clock;
        const QString chosen = w.Text2->text();
        qint64 keyAt = -1;
        bool answeredDuringCopy = false;
        QTimer watch;
        // The first turn of the event loop after the click is inside the copy.
        QTimer::singleShot(0, &w, [&] {
            w.Label3->installEventFilter(&paints);
            w.Label3->update();
            QCoreApplication::postEvent(w.Text2, new QKeyEvent(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x"));
            QCoreApplication::postEvent(w.Text2, new QKeyEvent(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, "x"));
            watch.start(2);
        });
        QObject::connect(&watch, &QTimer::timeout, &w, [&] {
            if (keyAt < 0 && w.Text2->text() != chosen)
                keyAt = clock.elapsed();
            // Once both a paint and the typed key are seen, it records whether the copy was still
            // held, then releases it so the copy can finish.
            if (keyAt >= 0 && paints.at >= 0) {
                answeredDuringCopy = !gate->open;
                watch.stop();
                release();
            }
        });
        clock.start();
        QTest::mouseClick(w.Command1, Qt::LeftButton);
        // Releases the gate again in case the window never answered, so the result is a failure
        // instead of a 20 s wait per read.
        release();
        w.Label3->removeEventFilter(&paints);
        QVERIFY2(answeredDuringCopy, "the window did not answer while the copy ran");
        // Both the paint and the key must come within 100 ms of the click.
        QVERIFY2(paints.at < 100, qPrintable(QString("painted %1 ms after Copy").arg(paints.at)));
        QVERIFY2(keyAt < 100, qPrintable(QString("took the key %1 ms after Copy").arg(keyAt)));
        // The held copy still completes with the full data and no message.
        QCOMPARE(take(s.target), s.data);
        QVERIFY(scope.host.messages.isEmpty());
    }

    void typingIntoText2ChangesNothingCopied()
    {
        test::HostScope scope;
        Scene s;
        // A second file whose path is typed over Text2; Copy must still copy the file chosen
        // through Browse.
        put(s.src + "/other.txt", "other");
        frmcopy& w = rt().show<frmcopy>();
        browse(w, scope.host, s.source);
        QVERIFY(w.Dir1->setPath(s.dst));
        w.Text2->setFocus();
        w.Text2->selectAll();
        QTest::keyClicks(w.Text2, s.src + "/other.txt");
        QTest::mouseClick(w.Command1, Qt::LeftButton);
        QVERIFY(scope.host.messages.isEmpty());
        // The target holds the browsed file's data, not "other", and the status still names f.txt.
        QCOMPARE(take(s.target), s.data);
        QCOMPARE(entries(s.dst), QStringList{"f.txt"});
        QCOMPARE(w.Label1->caption(), "Copying f.txt to " + s.dst);
    }

    void label2ShowsCopyright()
    {
        test::HostScope scope;
        frmcopy& w = rt().show<frmcopy>();
        // A click on the version label shows an information box with the program's name as title,
        // without a beep.
        QTest::mouseClick(w.Label2, Qt::LeftButton);
        QCOMPARE(scope.host.messages.size(), 1);
        QCOMPARE(scope.host.messages[0].style, int(MsgOk));
        QCOMPARE(scope.host.messages[0].title, QStringLiteral("Zorva Homescape"));
        QVERIFY(scope.host.messages[0].text.contains("2001-2002"));
        QCOMPARE(scope.host.beeps, 0);
    }

    // The Browse dialog on a mount that never answers, opened there or with
    // a path into it typed and Enter pressed: it paints and takes keys
    // meanwhile, and Cancel closes it at once. Should the window freeze, a
    // watchdog lets the mount go after a generous while, so the test fails
    // instead of hanging.
    void browseOnAStalledMount_data()
    {
        QTest::addColumn<bool>("startThere");
        QTest::newRow("opened in the mount") << true;
        QTest::newRow("a path into the mount typed") << false;
    }
    void browseOnAStalledMount()
    {
        QFETCH(bool, startThere);
        // The helper's mounted() result decides whether the test runs; when it is false the test
        // is skipped.
        stalls::DeadMount mount;
        if (!mount.mounted())
            QSKIP("mounting a FUSE file system needs root and /dev/fuse");
        Scene s;
        RealBrowse host;
        // The real-dialog host replaces the current one; Restore puts the previous host back on
        // every way out.
        Host* previous = setHost(&host);
        struct Restore {
            Host* h;
            ~Restore() { setHost(h); }
        } restore{previous};
        frmcopy& w = rt().show<frmcopy>();
        const QString typed = mount.filePath("docs/f.txt");
        // The first Browse click takes this scripted answer, so Text2 holds it before the real
        // dialog opens on the second click.
        host.scripted << (startThere ? mount.filePath("f.txt") : s.source);
        QTest::mouseClick(w.Command2, Qt::LeftButton);

        std::mutex m;
        std::condition_variable over;
        bool done = false, froze = false;
        // If the dialog has not closed within 60 s, the watchdog marks the run as frozen and
        // releases the mount, so blocked calls return and the test fails rather than hangs.
        std::thread watchdog([&] {
            std::unique_lock lock(m);
            if (!over.wait_for(lock, std::chrono::seconds(60), [&] { return done; })) {
                froze = true;
                mount.release();
            }
        });
        struct Paints : QObject {
            int count = 0;
            bool eventFilter(QObject*, QEvent* e) override
            {
                count += e->type() == QEvent::Paint;
                return false;
            }
        } paints;
        bool seen = false, painted = false, keyTaken = false, stillOpen = false;
        QString status;
        // Runs once the dialog's own modal loop turns; it finds the dialog's widgets by object
        // name, so those names must stay as they are.
        QTimer::singleShot(0, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            seen = dialog && dialog->objectName() == "openFileDialog";
            if (!seen)
                return;
            auto* list = dialog->findChild<QListWidget*>("files");
            auto* name = dialog->findChild<QLineEdit*>("fileName");
            list->viewport()->installEventFilter(&paints);
            if (!startThere) {
                QTest::keyClicks(name, typed);
                QTest::keyClick(name, Qt::Key_Return);
            }
            const int before = paints.count;
            list->viewport()->update();
            // A requested repaint of the file list must arrive within 5 s while the mount is still
            // not answering.
            painted = QTest::qWaitFor([&] { return paints.count > before; }, 5000);
            QTest::keyClick(name, Qt::Key_X);
            // The typed x must reach the name field during the stall.
            keyTaken = name->text().endsWith('x');
            status = dialog->findChild<QLabel*>("status")->text();
            stillOpen = dialog->isVisible();
            QTest::mouseClick(dialog->findChild<QPushButton*>("cancel"), Qt::LeftButton);
        });
        // This click returns only once the dialog is gone, after which the watchdog is told to
        // stop.
        QTest::mouseClick(w.Command2, Qt::LeftButton);   // returns once the dialog is gone
        {
            std::lock_guard lock(m);
            done = true;
        }
        over.notify_all();
        watchdog.join();
        QVERIFY2(!froze, "the window stopped answering");
        QVERIFY(seen);
        QVERIFY(painted);
        QVERIFY(keyTaken);
        QVERIFY(stillOpen);
        // The status line names the stalled folder while reading, or the typed path while looking
        // it up; chopped(1) drops the trailing slash of the mount's path.
        QVERIFY2(status.contains(startThere ? "Reading " : "Looking for ") && status.contains(startThere ? mount.filePath("").chopped(1) : typed),
                 qPrintable(status));
        // Cancelled: the choice before it stands.
        QCOMPARE(w.Text2->text(), startThere ? mount.filePath("f.txt") : s.source);
        QCOMPARE(host.messages.size(), 0);
    }

    // The Browse dialog where the disk answers: a name typed in the folder it
    // shows, a folder typed and then a name in it, and a name that is not
    // there (said under the list; the dialog stays until cancelled).
    void browseDialogChooses_data()
    {
        QTest::addColumn<QStringList>("steps");   // texts typed, each ended by Enter; "{top}": above src and dst
        QTest::addColumn<QString>("chosen");      // empty: cancelled at the end
        QTest::addColumn<QString>("said");
        QTest::newRow("a name in the folder") << QStringList{"g.txt"} << "{dst}/g.txt" << "";
        QTest::newRow("a folder, then a name in it") << QStringList{"{top}/src/", "f.txt"} << "{src}/f.txt" << "";
        QTest::newRow("a name not there") << QStringList{"nope.txt"} << "" << "{dst}/nope.txt was not found.";
    }
    void browseDialogChooses()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, chosen);
        QFETCH(QString, said);
        Scene s;
        // top is the folder that holds src and dst.
        const QString top = QFileInfo(s.src).path();
        put(s.dst + "/g.txt", s.old);
        RealBrowse host;
        Host* previous = setHost(&host);
        struct Restore {
            Host* h;
            ~Restore() { setHost(h); }
        } restore{previous};
        frmcopy& w = rt().show<frmcopy>();
        // The scripted first answer puts Text2 on dst/f.txt, so the real dialog opens in dst and a
        // cancel leaves that path.
        host.scripted << (top + "/dst/f.txt");   // the dialog opens in dst
        QTest::mouseClick(w.Command2, Qt::LeftButton);
        QString status;
        QTimer::singleShot(0, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (!dialog)
                return;
            auto* name = dialog->findChild<QLineEdit*>("fileName");
            auto* list = dialog->findChild<QListWidget*>("files");
            QString folder = top + "/dst";
            // Before each typed step the folder shown must have been read; a step ending in a
            // slash also waits for the folder box and list to show the new folder.
            for (QString step : steps) {
                step.replace("{top}", top);
                // The folder it shows has been read.
                (void)QTest::qWaitFor([&] { return list->count() > 0; }, 10000);
                if (step.endsWith('/'))
                    folder = step.chopped(1);
                name->clear();
                QTest::keyClicks(name, step);
                QTest::keyClick(name, Qt::Key_Return);
                if (step.endsWith('/'))
                    (void)QTest::qWaitFor([&] { return dialog->findChild<QComboBox*>("lookIn")->currentText() == folder && list->count() > 0; }, 10000);
            }
            // A name accepted by Enter closes the dialog, so nothing is left to read or cancel.
            if (!dialog->isVisible())
                return;
            auto* label = dialog->findChild<QLabel*>("status");
            (void)QTest::qWaitFor([&] { return !label->text().startsWith("Looking") || !dialog->isVisible(); }, 10000);
            status = label->text();
            if (dialog->isVisible())
                QTest::mouseClick(dialog->findChild<QPushButton*>("cancel"), Qt::LeftButton);
        });
        QTest::mouseClick(w.Command2, Qt::LeftButton);
        const QString before = top + "/dst/f.txt";
        // An empty expected choice means the dialog was cancelled and Text2 keeps the path from
        // the first click.
        QCOMPARE(w.Text2->text(), chosen.isEmpty() ? before : QString(chosen).replace("{src}", s.src).replace("{dst}", s.dst));
        QCOMPARE(status, QString(said).replace("{dst}", s.dst));
    }

    void reopenedWindowForgetsTheChoice()
    {
        test::HostScope scope;
        Scene s;
        // The desktop stays shown so closing the copy window does not end the program.
        rt().show<Form11>();   // keeps the program running
        frmcopy* w = &rt().show<frmcopy>();
        browse(*w, scope.host, s.source);
        QVERIFY(w->Dir1->setPath(s.dst));
        w->close();
        // After closing, no copy window is loaded; the next show builds a fresh one.
        QVERIFY(!rt().loaded<frmcopy>());
        w = &rt().show<frmcopy>();
        QCOMPARE(w->Text2->text(), QString());
        QCOMPARE(w->Label1->caption(), QString());
        QCOMPARE(w->Dir1->path(), QDir::currentPath());
        // The fresh window has no chosen file, so Copy must give the no-file message.
        QTest::mouseClick(w->Command1, Qt::LeftButton);
        QCOMPARE(scope.host.messages.size(), 1);
        QCOMPARE(scope.host.messages[0].text, NoFile);
    }
};

ZORVA_TEST_MAIN(TestFileCopy, "Zorva Homescape", 11, 10, 8050)
#include "tst_filecopy.moc"
