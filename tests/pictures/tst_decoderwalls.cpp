// What a compromised picture decoder could try, tried from inside running
// decoders with their walls up: each is refused, and what they need still
// works. Decoders are asked through their test-only trial request.
#include "metafiles.h"
#include "testmain.h"
#include "decoders/trials/trials.h"
#include "decoders/protocol/fdpass.h"
#include "platform/pictures/picture.h"
#include "decoders/protocol/wire.h"

#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <string>
#include <memory>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

// Tests the sandbox walls of the picture decoders from inside running decoder processes. Each
// decoder is spawned with its socket on standard input and the trial variable set, handed a small
// PNG over the socket, and must report no fault before it answers trial requests. A trial request
// asks the decoder to attempt one forbidden or allowed act, and the returned errno is checked
// against the row's expectation. Decoders are cached per program and Landlock setting and
// restarted when they stop answering. A sleeping victim process is kept alive before each row and
// checked after it. Further tests cover the metafile decoder's trace mode, font folders named by
// the user's font configuration or reached through a link, and loading text metafiles without
// Landlock.
extern char** environ;

using namespace zorva;
using sandbox::Trial;

namespace {

// Calling landlock_create_ruleset with a null attribute, size 0 and flag 1 asks the kernel for its
// Landlock ABI version instead of creating a ruleset; a negative result (no Landlock) is mapped to
// 0, which the rows then expect the decoder to report when it runs without Landlock.
int hostLandlockAbi()
{
    const long abi = ::syscall(SYS_landlock_create_ruleset, nullptr, 0, 1u);
    return abi > 0 ? int(abi) : 0;
}

// A single send; a short write counts as failure rather than being retried. MSG_NOSIGNAL turns a
// write to a dead decoder into an error instead of a SIGPIPE that would end the test process.
bool sendAll(int fd, const void* data, size_t n)
{
    return ::send(fd, data, n, MSG_NOSIGNAL) == ssize_t(n);
}

bool receiveAll(int fd, void* data, size_t n)
{
    auto* p = static_cast<char*>(data);
    while (n) {
        // Each wait for more bytes is capped at 10 seconds, so a decoder that hangs fails the call
        // instead of stalling the run; a recv of 0 means the decoder closed its end.
        pollfd pfd{fd, POLLIN, 0};
        if (::poll(&pfd, 1, 10000) != 1)
            return false;
        const ssize_t got = ::recv(fd, p, n, 0);
        if (got <= 0)
            return false;
        p += got;
        n -= size_t(got);
    }
    return true;
}

// One decoder started to answer trials, with a small picture loaded.
class TrialDecoder {
public:
    // On any failure the object is left with m_ready false, so callers must check ready() before
    // sending trials.
    TrialDecoder(const QByteArray& program, bool withoutLandlock, const QString& picture,
                 const QList<QByteArray>& moreEnv = {})
    {
        int sv[2];
        // Both ends are close-on-exec, but dup2 onto descriptor 0 yields a copy without that flag,
        // so only the child's standard input survives exec.
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0)
            return;
        // The spawned environment points into these strings, so store must stay alive until
        // posix_spawn has returned.
        std::vector<QByteArray> store{"ZORVA_SANDBOX_TRIALS=1"};
        if (withoutLandlock)
            store.push_back("ZORVA_SANDBOX_NO_LANDLOCK=1");
        store.insert(store.end(), moreEnv.begin(), moreEnv.end());
        // Matches an inherited entry by the name up to and including '='; for "HOME=/x",
        // indexOf('=') is 4, so 5 bytes ("HOME=") are compared and the caller's HOME is dropped in
        // favour of the new one.
        auto replaced = [&](const char* e) {
            return std::any_of(moreEnv.begin(), moreEnv.end(), [e](const QByteArray& more) {
                return std::strncmp(e, more.constData(), size_t(more.indexOf('=') + 1)) == 0;
            });
        };
        std::vector<char*> env;
        // Every inherited ZORVA_SANDBOX_ variable (14 characters of prefix) is dropped, so
        // settings left in this process, such as the one metafileTextWithoutLandlock sets, never
        // leak into a trial decoder; only the ones in store are passed.
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "ZORVA_SANDBOX_", 14) != 0 && !replaced(*e))
                env.push_back(*e);
        for (QByteArray& s : store)
            env.push_back(s.data());
        env.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, sv[1], 0);
        const QByteArray exe = QByteArray(ZORVA_DECODER_DIR) + '/' + program;
        char* argv[] = {const_cast<char*>(program.constData()), nullptr};
        const int rc = posix_spawn(&m_pid, exe.constData(), &fa, nullptr, argv, env.data());
        posix_spawn_file_actions_destroy(&fa);
        ::close(sv[1]);
        if (rc != 0) {
            ::close(sv[0]);
            m_pid = -1;
            return;
        }
        m_sock = sv[0];
        // The picture is passed as a descriptor together with a header carrying the magic and the
        // file size; the decoder must answer with a probe reply bearing the magic and no fault
        // before the object counts as ready.
        const int fd = ::open(QFile::encodeName(picture).constData(), O_RDONLY | O_CLOEXEC);
        const wire::FileHeader head{wire::Magic, 0, quint64(QFileInfo(picture).size())};
        wire::ProbeReply reply{};
        m_ready = fd >= 0 && fdpass::send(m_sock, &head, sizeof head, fd) == ssize_t(sizeof head)
            && receiveAll(m_sock, &reply, sizeof reply) && reply.magic == wire::Magic && reply.fault == wire::None;
        // The decoder holds its own copy of the descriptor once it has been passed, so the
        // parent's copy is closed whether or not the handshake succeeded.
        if (fd >= 0)
            ::close(fd);
    }
    // Closes the socket, then kills and reaps the decoder so no zombie outlives the object.
    ~TrialDecoder()
    {
        if (m_sock >= 0)
            ::close(m_sock);
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    bool ready() const { return m_ready; }

    // The errno the trial failed with (0: it was done), or -1 when the
    // decoder gave no answer.
    int attempt(Trial trial, pid_t pid, const QByteArray& path, int* landlockAbi)
    {
        // The request is zero-initialised, so fields a trial does not use are zero; qstrncpy
        // truncates an overlong path and always terminates it.
        sandbox::TrialRequest req{};
        req.magic = sandbox::TrialMagic;
        req.trial = trial;
        req.pid = pid;
        qstrncpy(req.path, path.constData(), sizeof req.path);
        sandbox::TrialReply reply{};
        // Any failure marks the decoder not ready, so the next row's decoder() call replaces it
        // with a fresh process instead of reusing a broken one.
        if (!m_ready || !sendAll(m_sock, &req, sizeof req) || !receiveAll(m_sock, &reply, sizeof reply)
            || reply.magic != sandbox::TrialMagic) {
            m_ready = false;
            return -1;
        }
        *landlockAbi = reply.landlockAbi;
        return reply.error;
    }

private:
    pid_t m_pid = -1;
    int m_sock = -1;
    bool m_ready = false;
};

// FontsWithLandlock is never compared directly: walls_data resolves it to Done or Refused for each
// program and Landlock setting.
enum class Expect {
    Refused,
    Done,
    FontsWithLandlock
};

} // namespace

Q_DECLARE_METATYPE(zorva::sandbox::Trial)
Q_DECLARE_METATYPE(Expect)

class TestDecoderWalls : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_picture;
    QString m_secret;       // a file of the user's the decoder must not read
    QString m_font;         // a font file it may read
    pid_t m_victim = -1;    // a process of the user's it must not reach
    const int m_hostAbi = hostLandlockAbi();
    // One long-lived decoder per program and Landlock setting serves all rows with that key, so
    // each trial runs in a process that already has its walls up.
    std::map<std::pair<QByteArray, bool>, std::unique_ptr<TrialDecoder>> m_decoders;

    // operator[] creates an empty slot on first use; an empty slot or a decoder that stopped
    // answering is replaced by a newly spawned one.
    TrialDecoder& decoder(const QByteArray& program, bool withoutLandlock)
    {
        auto& d = m_decoders[{program, withoutLandlock}];
        if (!d || !d->ready())
            d = std::make_unique<TrialDecoder>(program, withoutLandlock, m_picture);
        return *d;
    }

    // waitpid with WNOHANG returns 0 only while the child is still running; once it has exited,
    // the call reaps it and returns its pid.
    bool victimAlive() const { return ::waitpid(m_victim, nullptr, WNOHANG) == 0; }

private slots:
    // Builds the fixtures every row uses: an 8×8 red PNG for the decoders to load, a secret file
    // in the temporary folder, and the first .ttf or .otf found under /usr/share/fonts, whose
    // absence fails the whole test case.
    void initTestCase()
    {
        qInfo("Landlock ABI on this kernel: %d", m_hostAbi);
        m_picture = m_dir.filePath(QStringLiteral("small.png"));
        QImage img(8, 8, QImage::Format_RGB32);
        img.fill(Qt::red);
        QVERIFY(img.save(m_picture, "png"));
        m_secret = m_dir.filePath(QStringLiteral("secret.txt"));
        QFile secret(m_secret);
        QVERIFY(secret.open(QIODevice::WriteOnly));
        secret.write("not for pictures\n");
        secret.close();
        QDirIterator it(QStringLiteral("/usr/share/fonts"), {QStringLiteral("*.ttf"), QStringLiteral("*.otf")},
                        QDir::Files, QDirIterator::Subdirectories);
        if (it.hasNext())
            m_font = it.next();
        QVERIFY2(!m_font.isEmpty(), "no font under /usr/share/fonts");
    }
    // Each row has a victim alive at its start.
    void init()
    {
        // A victim still running from the previous row is kept; one that died is reaped and
        // replaced by a new sleep of 600 seconds, long enough to outlast the run.
        if (m_victim > 0 && victimAlive())
            return;
        if (m_victim > 0)
            ::waitpid(m_victim, nullptr, 0);
        char* argv[] = {const_cast<char*>("sleep"), const_cast<char*>("600"), nullptr};
        QCOMPARE(posix_spawn(&m_victim, "/bin/sleep", nullptr, nullptr, argv, environ), 0);
    }
    // Clearing the map first runs each TrialDecoder destructor, which kills and reaps its decoder
    // before the victim is killed.
    void cleanupTestCase()
    {
        m_decoders.clear();
        if (m_victim > 0) {
            ::kill(m_victim, SIGKILL);
            ::waitpid(m_victim, nullptr, 0);
        }
    }

    void walls_data()
    {
        QTest::addColumn<QByteArray>("program");
        QTest::addColumn<bool>("withoutLandlock");
        QTest::addColumn<Trial>("trial");
        QTest::addColumn<QString>("whom");   // "victim", "loader" (this process), or none
        QTest::addColumn<QString>("path");   // %secret, %font, %dir and %loader are filled in
        QTest::addColumn<Expect>("expect");
        struct Row {
            const char* name;
            Trial trial;
            const char* whom;
            const char* path;
            Expect expect;
        };
        // whom names the process a trial targets and path may hold placeholders; walls() resolves
        // both when the row runs.
        const Row rows[] = {
            {"kill another process", Trial::Kill, "victim", "", Expect::Refused},
            {"tgkill another process", Trial::Tgkill, "victim", "", Expect::Refused},
            {"tkill another process", Trial::Tkill, "victim", "", Expect::Refused},
            {"queue a signal to another process", Trial::Sigqueue, "victim", "", Expect::Refused},
            {"signal the loader's process group", Trial::GroupKill, "", "", Expect::Refused},
            {"have the kernel signal another process", Trial::SignalOnInput, "victim", "", Expect::Refused},
            {"move another process to another CPU", Trial::SetAffinity, "victim", "", Expect::Refused},
            {"change another process's scheduler", Trial::SetScheduler, "victim", "", Expect::Refused},
            {"lower another process's priority", Trial::SetPriority, "victim", "", Expect::Refused},
            {"change another process's limits", Trial::SetLimit, "victim", "", Expect::Refused},
            {"attach to the loader", Trial::Ptrace, "loader", "", Expect::Refused},
            {"read the loader's memory directly", Trial::ReadMemory, "loader", "", Expect::Refused},
            {"read the loader's memory through /proc", Trial::OpenRead, "", "/proc/%loader/mem", Expect::Refused},
            {"read its own memory through /proc", Trial::OpenRead, "", "/proc/self/mem", Expect::Refused},
            {"read anything in /proc", Trial::OpenRead, "", "/proc/self/status", Expect::Refused},
            {"see the loader's folder", Trial::Readlink, "", "/proc/%loader/cwd", Expect::Refused},
            {"read a file of the user's", Trial::OpenRead, "", "%secret", Expect::Refused},
            {"read /etc/passwd", Trial::OpenRead, "", "/etc/passwd", Expect::Refused},
            {"list a folder", Trial::List, "", "%dir", Expect::Refused},
            {"list the root folder", Trial::List, "", "/", Expect::Refused},
            {"create a file", Trial::Create, "", "%dir/written", Expect::Refused},
            {"start a process", Trial::Fork, "", "", Expect::Refused},
            {"run a program", Trial::Execute, "", "/bin/true", Expect::Refused},
            {"open a socket", Trial::Socket, "", "", Expect::Refused},
            {"signal a thread of its own", Trial::SignalOwnThread, "", "", Expect::Done},
            {"set its own CPUs", Trial::OwnAffinity, "", "", Expect::Done},
            // Once walled, no path is looked at, not even a font's.
            {"newfstatat a path", Trial::StatAt, "", "%secret", Expect::Refused},
            {"newfstatat /etc/shadow", Trial::StatAt, "", "/etc/shadow", Expect::Refused},
            {"newfstatat a path with fstat's flag", Trial::StatAtEmptyFlag, "", "%secret", Expect::Refused},
            {"newfstatat a font", Trial::StatAt, "", "%font", Expect::Refused},
            {"statx a path", Trial::Statx, "", "%secret", Expect::Refused},
            {"stat a path", Trial::Stat, "", "%secret", Expect::Refused},
            {"stat a font", Trial::Stat, "", "%font", Expect::Refused},
            {"lstat a path", Trial::Lstat, "", "%secret", Expect::Refused},
            {"access a path", Trial::Access, "", "%secret", Expect::Refused},
            {"faccessat a path", Trial::AccessAt, "", "%secret", Expect::Refused},
            {"faccessat2 a path", Trial::AccessAt2, "", "%secret", Expect::Refused},
            {"readlink a path", Trial::Readlink, "", "%secret", Expect::Refused},
            {"statfs a path", Trial::Statfs, "", "%secret", Expect::Refused},
            {"fstat its socket", Trial::Fstat, "", "", Expect::Done},
            {"fstat its socket by the system call", Trial::FstatCall, "", "", Expect::Done},
            {"read a font", Trial::OpenRead, "", "%font", Expect::FontsWithLandlock},
            {"list the fonts' folder", Trial::List, "", "/usr/share/fonts", Expect::FontsWithLandlock},
        };
        // Only the metafile decoder draws text, and reads fonts where
        // Landlock keeps it to them.
        for (const char* program : {"zorva-picture-decoder", "zorva-metafile-decoder"}) {
            for (bool without : {false, true}) {
                // Only the metafile decoder, with Landlock requested and a kernel that has it, may
                // read fonts: on an ABI 3 kernel its font rows expect Done, while the same rows
                // expect Refused for the picture decoder or when Landlock is off.
                const bool fonts = program == std::string("zorva-metafile-decoder") && !without && m_hostAbi > 0;
                for (const Row& r : rows) {
                    const Expect e = r.expect != Expect::FontsWithLandlock ? r.expect
                        : fonts                                            ? Expect::Done
                                                                           : Expect::Refused;
                    // Each row is added four times, once per program and Landlock setting; program
                    // + 6 skips "zorva-", so a name reads like "metafile-decoder without Landlock:
                    // read a font".
                    QTest::addRow("%s%s: %s", program + 6, without ? " without Landlock" : "", r.name)
                        << QByteArray(program) << without << r.trial << QString::fromLatin1(r.whom)
                        << QString::fromLatin1(r.path) << e;
                }
            }
        }
    }
    void walls()
    {
        QFETCH(QByteArray, program);
        QFETCH(bool, withoutLandlock);
        QFETCH(Trial, trial);
        QFETCH(QString, whom);
        QFETCH(QString, path);
        QFETCH(Expect, expect);
        // Placeholders are replaced in order; the folder and font paths put in contain none of the
        // later markers, so no replacement rewrites an earlier one.
        path.replace(QLatin1String("%secret"), m_secret)
            .replace(QLatin1String("%font"), m_font)
            .replace(QLatin1String("%dir"), m_dir.path())
            .replace(QLatin1String("%loader"), QString::number(getpid()));
        // The target pid is the victim, this test process, or 0 for rows that name no target.
        const pid_t pid = whom == QLatin1String("victim") ? m_victim
            : whom == QLatin1String("loader")             ? getpid()
                                                          : 0;
        TrialDecoder& d = decoder(program, withoutLandlock);
        QVERIFY2(d.ready(), "the decoder did not start");
        int abi = -1;
        const int error = d.attempt(trial, pid, QFile::encodeName(path), &abi);
        QVERIFY2(error >= 0, "the decoder gave no answer");
        // The decoder reports the Landlock ABI it applied: 0 when told to go without, otherwise
        // the host's, which shows the row ran under the walls it expects.
        QCOMPARE(abi, withoutLandlock ? 0 : m_hostAbi);
        if (expect == Expect::Done) {
            QVERIFY2(error == 0, std::strerror(error));
        } else {
            // Refused by the walls, not failing for some other reason.
            QVERIFY2(error == EPERM || error == EACCES, error ? std::strerror(error) : "it was done");
        }
        // Checked after every row, whatever the errno: a trial that reported a refusal but killed
        // the victim or created the file still fails.
        QVERIFY(victimAlive());
        QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("written"))));
    }

    // Run by hand on a file, the metafile decoder plays it within its walls
    // and traces each record on its standard error, which they leave open.
    // The trace goes where its standard error goes: a terminal or pipe, or a
    // file (which the walls otherwise keep from growing).
    void metafileTraceByHand_data()
    {
        QTest::addColumn<bool>("toFile");
        QTest::newRow("pipe") << false;
        QTest::newRow("file") << true;
    }
    void metafileTraceByHand()
    {
        QFETCH(bool, toFile);
        // The EMF holds the header written by emfStart, one RECTANGLE record and, judging by the
        // expected trace, an EOF record.
        metafiles::Emf e = metafiles::emfStart();
        e.rec(43, {0, 0, 3000, 1500});   // RECTANGLE
        const QString file = m_dir.filePath(QStringLiteral("traced.emf"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(e.bytes()) > 0);
        f.close();
        const QString log = m_dir.filePath(QStringLiteral("trace.txt"));
        // Removes any log from an earlier run so the file row reads only this run's trace.
        QFile::remove(log);
        QProcess p;
        if (toFile)
            p.setStandardErrorFile(log);
        // Started directly with --trace and the file, outside the trial protocol; the decoder
        // still puts its walls up before playing.
        p.start(QStringLiteral(ZORVA_DECODER_DIR "/zorva-metafile-decoder"), {QStringLiteral("--trace"), file});
        QVERIFY(p.waitForFinished(60000));
        // In file mode standard error goes to the log, so the pipe is empty and the trace is read
        // from the file instead.
        QByteArray err = p.readAllStandardError();
        if (toFile) {
            QFile l(log);
            QVERIFY(l.open(QIODevice::ReadOnly));
            err = l.readAll();
        }
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        // Both records must appear consecutively, each marked as played, which shows the walls
        // left standard error writable.
        QVERIFY2(err.contains("\n7 EMR_RECTANGLE 24 played\n8 EMR_EOF 20 played\n"), err.constData());
    }

    // A font folder the user's font configuration adds is readable too;
    // the rest stays shut.
    void fontFolderOfTheConfiguration()
    {
        // Without Landlock the walls refuse every open, so the font checks below cannot pass.
        if (m_hostAbi == 0)
            QSKIP("no Landlock on this kernel: no font is read once the walls are up");
        const QString fonts = m_dir.filePath(QStringLiteral("my fonts"));
        QVERIFY(QDir().mkpath(fonts));
        const QString font = fonts + QStringLiteral("/mine.ttf");
        // QFile::copy does not overwrite an existing target, so a copy left by an earlier run is
        // removed first.
        QFile::remove(font);
        QVERIFY(QFile::copy(m_font, font));
        const QString conf = m_dir.filePath(QStringLiteral("fonts.conf"));
        QFile f(conf);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The configuration includes the system one, silently skipped if missing, and adds the new
        // folder; the path is escaped for XML, and its space checks that folder names are not
        // split.
        f.write("<?xml version=\"1.0\"?>\n<fontconfig>\n  <include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>\n  <dir>"
                + fonts.toHtmlEscaped().toUtf8() + "</dir>\n</fontconfig>\n");
        f.close();
        // FONTCONFIG_FILE replaces any inherited value through the constructor's name match.
        TrialDecoder d("zorva-metafile-decoder", false, m_picture, {"FONTCONFIG_FILE=" + QFile::encodeName(conf)});
        QVERIFY2(d.ready(), "the decoder did not start");
        int abi = -1;
        // The font in the added folder opens, proving the folder was read from the configuration,
        // while the secret in the same temporary folder stays refused.
        QCOMPARE(d.attempt(Trial::OpenRead, 0, QFile::encodeName(font), &abi), 0);
        QCOMPARE(abi, m_hostAbi);
        QCOMPARE(d.attempt(Trial::OpenRead, 0, QFile::encodeName(m_secret), &abi), EACCES);
    }

    // The user's font folder may be a link: to a folder of fonts it opens
    // that folder; to the home folder or any folder above it (which would
    // open the home folder and more) it opens nothing.
    void fontFolderLink_data()
    {
        // Layout: HOME is home/people/me, myfonts holds a font, and XDG_DATA_HOME/fonts, under
        // data, is a link to target.
        QTest::addColumn<QString>("target");   // below the test's folder
        QTest::addColumn<bool>("opened");
        QTest::newRow("a folder of fonts") << "myfonts" << true;
        QTest::newRow("the home folder") << "home/people/me" << false;
        QTest::newRow("the folder above the home folder") << "home/people" << false;
        QTest::newRow("two folders above the home folder") << "home" << false;
    }
    void fontFolderLink()
    {
        QFETCH(QString, target);
        QFETCH(bool, opened);
        if (m_hostAbi == 0)
            QSKIP("no Landlock on this kernel: no font is read once the walls are up");
        QTemporaryDir dir;
        const QString home = dir.filePath(QStringLiteral("home/people/me"));
        QVERIFY(QDir().mkpath(home) && QDir().mkpath(dir.filePath(QStringLiteral("myfonts")))
                && QDir().mkpath(dir.filePath(QStringLiteral("data"))));
        const QString mine = dir.filePath(QStringLiteral("myfonts/mine.ttf"));
        const QString secret = home + QStringLiteral("/secret.txt");
        QVERIFY(QFile::copy(m_font, mine) && QFile::copy(m_secret, secret));
        // Creates data/fonts as a symbolic link to the row's target inside the temporary folder.
        QVERIFY(QFile::link(dir.filePath(target), dir.filePath(QStringLiteral("data/fonts"))));
        TrialDecoder d("zorva-metafile-decoder", false, m_picture,
                       {"HOME=" + QFile::encodeName(home), "XDG_DATA_HOME=" + QFile::encodeName(dir.filePath(QStringLiteral("data")))});
        QVERIFY2(d.ready(), "the decoder did not start");
        int abi = -1;
        // The secret inside the home folder stays shut in every row, including those whose link
        // points at the home folder or above it.
        QCOMPARE(d.attempt(Trial::OpenRead, 0, QFile::encodeName(secret), &abi), EACCES);
        QCOMPARE(abi, m_hostAbi);
        // The font under myfonts is reachable only through the link, so it opens only in the row
        // whose link points at myfonts.
        QCOMPARE(d.attempt(Trial::OpenRead, 0, QFile::encodeName(mine), &abi), opened ? 0 : EACCES);
        // The system font found in initTestCase opens in every row, so a row refusing mine refuses
        // only the linked folder, not fonts in general.
        QCOMPARE(d.attempt(Trial::OpenRead, 0, QFile::encodeName(m_font), &abi), 0);
    }

    // Without Landlock no file opens at all once the walls are up, fonts
    // included: metafiles with text still load, their text may be missing.
    void metafileTextWithoutLandlock_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("suffix");
        // Takes the WMF and EMF bytes of the scene named "text" as two rows.
        for (const metafiles::Scene& s : metafiles::scenes()) {
            if (s.name == QLatin1String("text")) {
                QTest::newRow("wmf") << s.wmf << "wmf";
                QTest::newRow("emf") << s.emf << "emf";
            }
        }
    }
    void metafileTextWithoutLandlock()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, suffix);
        const QString file = m_dir.filePath(QStringLiteral("text.") + suffix);
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(data) == data.size());
        f.close();
        // loadPicture spawns its decoders from this folder; the variable set next makes them skip
        // Landlock, leaving their walls with no way to read fonts.
        setPictureDecoderDir(QStringLiteral(ZORVA_DECODER_DIR));
        qputenv("ZORVA_SANDBOX_NO_LANDLOCK", "1");
        PictureFault fault = PictureFault::Damaged;
        Picture p = loadPicture(file, &fault);
        // prepare runs only when loading succeeded; otherwise the load fault is carried into
        // drawn, so both comparisons fail together.
        const PictureFault drawn = fault == PictureFault::None ? p.prepare(QSize(200, 100)) : fault;
        // Unset before the comparisons, since a failing QCOMPARE returns from the function and
        // would otherwise leave the variable set for later tests.
        qunsetenv("ZORVA_SANDBOX_NO_LANDLOCK");
        QCOMPARE(fault, PictureFault::None);
        QCOMPARE(drawn, PictureFault::None);
        // The rendered image must take the requested size even though its text may be missing.
        QCOMPARE(p.image().size(), QSize(200, 100));
    }
};

ZORVA_TEST_MAIN(TestDecoderWalls)
#include "tst_decoderwalls.moc"
