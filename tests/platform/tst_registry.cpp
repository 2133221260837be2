// The registry view behind the host, this desktop's registry, and find file.
#include "fakehost.h"
#include "testmain.h"
#include "platform/host/commands.h"
#include "platform/host/files.h"
#include "platform/host/realhost.h"
#include "platform/host/registry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sys/stat.h>

using namespace zorva;

namespace {
// PATH set to one folder for the life of the object.
class PathScope {
public:
    // Saves PATH on construction and restores it on destruction. Lookups inside the scope see only
    // the given folders, and a colon-separated list works too (see
    // systemInformationProgramStartsWhole).
    explicit PathScope(const QString& path) : m_old(qgetenv("PATH")) { qputenv("PATH", path.toLocal8Bit()); }
    ~PathScope() { qputenv("PATH", m_old); }
private:
    QByteArray m_old;
};

// Writes a one-line shell script and sets the owner's execute bits.
// noSystemInformationProgramInstalled shows that a file without them does not count as a program.
// QVERIFY in this helper only returns from the helper, so the calling test goes on.
void makeProgram(const QString& path)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n");
    f.close();
    QVERIFY(f.setPermissions(f.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser));
}

// The outcome of one read. `code` comes from the open call, or from the query when the open
// succeeded; `type`, `length` and `data` mean something only when the code is RegOk.
struct Read {
    long code;
    quint32 type = 0;
    QByteArray data;
    quint32 length = 0;
};
// Opens `key` under the local-machine root, then queries `value` into a buffer of `room` bytes.
// `length` goes in as the capacity and comes back as the size written. A failed open returns at
// once with nothing to close; otherwise the key is always closed.
Read readValue(Host& h, const QString& key, const QString& value, quint32 room = 1024)
{
    RegKey k = 0;
    // The aggregate initialiser puts the open's result into `code`.
    Read r{h.regOpenKey(HKeyLocalMachine, key, 0, 0x2003F, &k)};
    if (r.code != RegOk)
        return r;
    QByteArray buffer(int(room), '\0');
    r.length = room;
    r.code = h.regQueryValue(k, value, &r.type, buffer.data(), &r.length);
    if (r.code == RegOk)
        r.data = buffer.left(int(r.length));
    h.regCloseKey(k);
    return r;
}
} // namespace

class TestRegistry : public QObject {
    Q_OBJECT
private slots:
    // Key paths and value names match without regard to case, and a trailing backslash is ignored.
    // The same path under another root is not found. Texts are stored with a terminating zero, so
    // "Zorva" takes 6 bytes.
    void viewCodes()
    {
        RegistryView v;
        v.set(HKeyLocalMachine, "SOFTWARE\\Zorva", "Name", RegistryValue::text("Zorva"));
        v.set(HKeyLocalMachine, "SOFTWARE\\Zorva", "Count", RegistryValue::number(-2));
        RegKey k = 99;
        QCOMPARE(v.open(HKeyLocalMachine, "SOFTWARE\\Other", &k), long(RegFileNotFound));
        // A failed open sets the handle to 0, even though it held 99 before the call.
        QCOMPARE(k, 0u);
        QCOMPARE(v.open(0x80000001, "SOFTWARE\\Zorva", &k), long(RegFileNotFound));   // another root
        QCOMPARE(v.open(HKeyLocalMachine, "software\\ZORVA\\", &k), long(RegOk));
        QVERIFY(k != 0);

        char buf[8] = {};
        quint32 type = 0, len = sizeof buf;
        QCOMPARE(v.query(k, "name", &type, buf, &len), long(RegOk));
        QCOMPARE(type, quint32(RegSz));
        QCOMPARE(QByteArray(buf, int(len)), QByteArray("Zorva", 6));
        len = sizeof buf;
        QCOMPARE(v.query(k, "Count", &type, buf, &len), long(RegOk));
        QCOMPARE(type, quint32(RegDword));
        QCOMPARE(QByteArray(buf, int(len)), QByteArray("\xFE\xFF\xFF\xFF", 4));
        len = 3;
        // A 3-byte buffer is too small for the 6-byte text. The call gives RegMoreData and sets
        // len to the size needed.
        QCOMPARE(v.query(k, "Name", &type, buf, &len), long(RegMoreData));
        QCOMPARE(len, 6u);   // what it would need
        len = sizeof buf;
        QCOMPARE(v.query(k, "Missing", &type, buf, &len), long(RegFileNotFound));

        QCOMPARE(v.openKeys(), 1);
        // Each close lowers the open-key count. A second close, or a query on the closed handle,
        // gives RegInvalidHandle.
        QCOMPARE(v.close(k), long(RegOk));
        QCOMPARE(v.openKeys(), 0);
        QCOMPARE(v.close(k), long(RegInvalidHandle));
        len = sizeof buf;
        QCOMPARE(v.query(k, "Name", &type, buf, &len), long(RegInvalidHandle));
    }

    // A fake host has nothing to read from, so even the system-information key is not found.
    void hostWithoutRegistryHasNoKeys()
    {
        test::FakeHost fake;   // its view starts empty
        QCOMPARE(readValue(fake, QString::fromLatin1(SysInfoKey), "PATH").code, long(RegFileNotFound));
    }

    // Two candidate programs are installed in the only folder on PATH. The value is the full path
    // of the one expected to be preferred, in double quotes, followed by a zero byte.
    void thisDesktopAnswersTheSystemInformationProgram()
    {
        QTemporaryDir bin;
        makeProgram(bin.filePath("gnome-system-monitor"));
        makeProgram(bin.filePath("kinfocenter"));
        PathScope path(bin.path());
        RealHost host;
        const Read r = readValue(host, "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", "PATH");
        QCOMPARE(r.code, long(RegOk));
        QCOMPARE(r.type, quint32(RegSz));
        // The best of those installed, as a command line, ended by code 0 as
        // Windows keeps texts.
        QCOMPARE(r.data, '"' + QFile::encodeName(bin.filePath("kinfocenter")) + "\"" + '\0');
    }

    // Folder names with blanks must be quoted so the command line resolves to the whole path. A
    // folder name with a double quote cannot be written on a command line: its program is passed
    // over, and the next one on PATH is used if there is one.
    void systemInformationProgramStartsWhole_data()
    {
        QTest::addColumn<QString>("folder");   // on PATH, beside a program named "sys"
        QTest::addColumn<bool>("named");
        QTest::addColumn<bool>("later");       // another folder after it on PATH holds one too
        QTest::newRow("a blank in the folder's name") << "sys tools" << true << false;
        QTest::newRow("blanks at the end") << "sys  " << true << false;
        // No command line can carry a double quote: better nothing than a wrong program.
        QTest::newRow("a double quote in it") << "sys \"tools\"" << false << false;
        QTest::newRow("a double quote in it, a usable one later") << "sys \"tools\"" << false << true;
    }
    void systemInformationProgramStartsWhole()
    {
        QFETCH(QString, folder);
        QFETCH(bool, named);
        QFETCH(bool, later);
        QTemporaryDir top;
        QVERIFY(QDir(top.path()).mkdir(folder));
        QVERIFY(QDir(top.path()).mkdir("later"));
        // "sys" sits beside folders whose names begin with "sys", so a command line split at the
        // first blank would resolve to this program instead.
        makeProgram(top.filePath("sys"));
        const QString program = top.filePath(folder) + "/hardinfo";
        makeProgram(program);
        const QString laterProgram = top.filePath("later/hardinfo");
        if (later)
            makeProgram(laterProgram);
        // The folder under test comes first on PATH, and "later" second.
        PathScope path(top.filePath(folder) + ':' + top.filePath("later"));
        RealHost host;
        const Read r = readValue(host, QString::fromLatin1(SysInfoKey), "PATH");
        // With no usable program anywhere on PATH, the key itself is reported as not found.
        if (!named && !later) {
            QCOMPARE(r.code, long(RegFileNotFound));
            return;
        }
        QCOMPARE(r.code, long(RegOk));
        // chopped(1) removes the trailing zero byte before the text is parsed. The command must
        // resolve to the program's whole path with no arguments.
        const auto runs = resolveCommand(QString::fromLocal8Bit(r.data.chopped(1)));
        QVERIFY(runs);
        QCOMPARE(runs->program, named ? program : laterProgram);
        QCOMPARE(runs->arguments, QStringList());
    }

    // Only the one value of the one key is answered: other keys, a parent key and other values of
    // the same key are all not found.
    void thisDesktopAnswersNothingElse_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<long>("code");
        QTest::newRow("the other location") << "SOFTWARE\\Microsoft\\Shared Tools Location" << "MSINFO" << long(RegFileNotFound);
        QTest::newRow("another value of the key") << "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO" << "Path2" << long(RegFileNotFound);
        QTest::newRow("a parent key") << "SOFTWARE\\Microsoft" << "PATH" << long(RegFileNotFound);
        QTest::newRow("anything") << "SOFTWARE\\Zorva" << "Version" << long(RegFileNotFound);
    }
    void thisDesktopAnswersNothingElse()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(long, code);
        QTemporaryDir bin;
        makeProgram(bin.filePath("hardinfo"));
        PathScope path(bin.path());
        RealHost host;
        QCOMPARE(readValue(host, key, value).code, code);
    }

    // A file named like a candidate program is ignored when it is not executable.
    void noSystemInformationProgramInstalled()
    {
        QTemporaryDir bin;
        QFile plain(bin.filePath("hardinfo"));   // not executable: not a program
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        PathScope path(bin.path());
        RealHost host;
        QCOMPARE(readValue(host, QString::fromLatin1(SysInfoKey), "PATH").code, long(RegFileNotFound));
    }

    // A path returns the file name it found, or an empty string. The match is case-exact,
    // backslashes count as separators, and only regular files are found: folders and FIFOs give
    // nothing.
    void findFile_data()
    {
        QTest::addColumn<QString>("path");   // "<dir>" is a folder holding "MSINFO32.EXE", "sub/" and "pipe"
        QTest::addColumn<QString>("found");
        QTest::newRow("a file") << "<dir>/MSINFO32.EXE" << "MSINFO32.EXE";
        QTest::newRow("joined the Windows way") << "<dir>\\MSINFO32.EXE" << "MSINFO32.EXE";
        QTest::newRow("missing") << "<dir>/MSINFO.EXE" << "";
        QTest::newRow("other case") << "<dir>/msinfo32.exe" << "";
        QTest::newRow("a folder") << "<dir>/sub" << "";
        QTest::newRow("a folder with separator") << "<dir>\\sub\\" << "";
        QTest::newRow("a FIFO") << "<dir>/pipe" << "";
        QTest::newRow("in a missing folder") << "<dir>\\nowhere\\MSINFO32.EXE" << "";
        QTest::newRow("empty") << "" << "";
    }
    void findFile()
    {
        QFETCH(QString, path);
        QFETCH(QString, found);
        QTemporaryDir dir;
        QFile f(dir.filePath("MSINFO32.EXE"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QVERIFY(QDir(dir.path()).mkdir("sub"));
        QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath("pipe")).constData(), 0600), 0);
        // Every data row names the folder as "<dir>"; it is replaced with this run's temporary
        // folder.
        path.replace("<dir>", dir.path());
        QCOMPARE(zorva::findFile(path), found);
    }
};

ZORVA_TEST_MAIN(TestRegistry, .title = "Registry Test")
#include "tst_registry.moc"
