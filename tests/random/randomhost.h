/*
 * Answers the host services the programs call (message boxes, launches, file dialogs, clipboard,
 * clock and registry) without a person or a real system. Every answer a person would choose is
 * drawn from the tester's own Rng, so the same seed gives the same answers. Each call only bumps a
 * counter and writes one log line, and summary() reports the counts at the end. The KnownFaults
 * flags decide which troublesome inputs are handed out. makeFiles must run before the first file
 * dialog, because openFileName picks from the list it fills.
 */
#pragma once
#include "platform/host/registry.h"
#include "platform/host/host.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QStringList>
#include <functional>
#include <random>

#include <sys/stat.h>

namespace zorva::random {

// Faults being mended elsewhere: the actions that reach them are left out
// unless asked for, so that a run goes on to find new ones.
struct KnownFaults {
    // All flags start off; main sets them from --known-faults, and the host and tester read them
    // through a const reference, so they stay fixed for the whole run.
    bool middlePaste = false;   // middle-click paste into a text box crashes
    bool bigPaste = false;      // pasting megabytes freezes a text box
    bool fifo = false;          // a FIFO named document.txt freezes the word processor
    bool singleLine = false;    // checks that a user's paste leaves a single-line box one line long
    bool hugeHeader = false;    // a picture whose header claims 2^31 x 2^31 pixels overflows the size check
};

// A seeded 64-bit Mersenne Twister that makes every random choice of the tester and the host; the
// same seed replays the same run only while the draws come in the same order.
class Rng {
public:
    explicit Rng(quint64 seed) : m_gen(seed) {}
    // 0 .. n-1; n must be positive.
    int below(int n) { return int(m_gen() % quint64(n)); }
    // True for rolls 0 to percent-1 of below(100); for example, chance(30) is true for 30 rolls in
    // 100.
    bool chance(int percent) { return below(100) < percent; }
private:
    std::mt19937_64 m_gen;
};

// Defined in tester.cpp. An index of -1 marks a note that belongs to the action logged before it,
// and the note is printed indented, without a number.
void logLine(long index, const QString& text);

// A host that answers from the tester's random stream and remembers only counts,
// so a million actions take no more memory than a hundred.
class RandomHost : public Host {
public:
    // Keeps references only. Tester declares m_rng and m_opt before m_host, so both exist when
    // these references bind, and both outlive the host.
    RandomHost(Rng& rng, const KnownFaults& known) : m_rng(rng), m_known(known) {}

    std::function<void(const QString&)> onFault;

    // The command lines the programs may start; the last is the system
    // information program the registry below names.
    static QStringList allowedLaunches()
    {
        // launch() compares the whole command line with these entries exactly, so any change in
        // the arguments or the spacing counts as a disallowed launch.
        return {QStringLiteral("notepad.exe"), QStringLiteral("write.exe"), QStringLiteral("pbrush.exe"),
                QStringLiteral("rundll32.exe shell32.dll,Control_RunDLL main.cpl @3"), sysInfoPath()};
    }
    // The registry view is filled with this same path in regOpenKey, so the path the programs read
    // there always passes the launch check.
    static QString sysInfoPath() { return QStringLiteral("C:\\Program Files\\Common Files\\Shared\\MSInfo\\msinfo32.exe"); }

    // Writes the sample files into dir and appends each path to m_files, the pool that
    // openFileName draws from.
    void makeFiles(const QString& dir)
    {
        // Each picture is one flat colour; the sizes give a small, a very wide, a very tall and a
        // photo-sized image.
        auto image = [&](const QString& name, QSize size, const char* format) {
            QImage img(size, QImage::Format_RGB32);
            img.fill(QColor(0x30, 0x80, 0xC0));
            img.save(dir + QLatin1Char('/') + name, format);
            m_files << dir + QLatin1Char('/') + name;
        };
        image(QStringLiteral("small.png"), {40, 30}, "PNG");
        image(QStringLiteral("wide.bmp"), {1600, 40}, "BMP");
        image(QStringLiteral("tall.jpg"), {30, 1200}, "JPEG");
        // A name with blanks and a letter outside ASCII.
        image(QStringLiteral("photo with blanks é.jpg"), {640, 480}, "JPEG");
        image(QStringLiteral("icon.ico"), {32, 32}, "ICO");
        auto write = [&](const QString& name, const QByteArray& data) {
            QFile f(dir + QLatin1Char('/') + name);
            if (f.open(QIODevice::WriteOnly))
                f.write(data);
            // The path is listed even when open failed, so it may still be offered.
            m_files << f.fileName();
        };
        write(QStringLiteral("broken.png"), QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(300, '\x7f'));
        // The file just written is remembered; openFileName holds it back unless hugeHeader is
        // set.
        m_hugeHeader = m_files.last();
        write(QStringLiteral("cut.png"), QByteArray("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x10\0\0\0\x10\x08\x02", 26));
        write(QStringLiteral("empty.gif"), {});
        write(QStringLiteral("notes.txt"), "not a picture\n");
        write(QStringLiteral("picture.wmf"), QByteArray("\xd7\xcd\xc6\x9a", 4) + QByteArray(60, '\0'));
        // A folder whose name looks like a picture, and a path that does not exist, are offered
        // just like files.
        QDir(dir).mkdir(QStringLiteral("a folder.png"));
        m_files << dir + QStringLiteral("/a folder.png");
        m_files << dir + QStringLiteral("/missing.jpg");
        // The FIFO is kept out of m_files and has its own roll in openFileName; opening a FIFO for
        // reading blocks until some process opens it for writing.
        m_fifo = dir + QStringLiteral("/fifo.bmp");
        ::mkfifo(QFile::encodeName(m_fifo).constData(), 0600);
        // Created in the current folder only when the fifo flag is set.
        if (m_known.fifo)
            ::mkfifo(QFile::encodeName(dir + QStringLiteral("/document.txt")).constData(), 0600);
    }

    // Lets the tester record what it put on the system clipboard, so that clipboardIsHuge judges
    // the real content.
    void setClipboardForTester(const QString& t) { m_clipboard = t; }
    // More than 1 MiB of UTF-16 units: the 64 K test paste stays below this and the 5 MiB one goes
    // above it.
    bool clipboardIsHuge() const { return m_clipboard.size() > 1024 * 1024; }
    // Holds only the first disallowed command line and stays empty while every launch was allowed.
    QString badLaunch() const { return m_badLaunch; }
    QString summary() const
    {
        return QStringLiteral("%1 message boxes, %2 launches, %3 documents opened, %4 print jobs, %5 file dialogs, %6 beeps")
            .arg(m_messages)
            .arg(m_launches)
            .arg(m_opened)
            .arg(m_printed)
            .arg(m_dialogs)
            .arg(m_beeps);
    }

    void beep() override { ++m_beeps; }
    // Every style except a question is answered OK; a question gets Yes or No with equal chance.
    int messageBox(const QString& text, int style, const QString& title) override
    {
        ++m_messages;
        int answer = ResultOk;
        if (style == MsgQuestion)
            answer = m_rng.chance(50) ? ResultYes : ResultNo;
        // Only the first 60 characters go to the log, because each log line is cut at 400 bytes.
        logLine(-1, QStringLiteral("message box \"%1\" (%2, \"%3\") answered %4").arg(text.left(60)).arg(style).arg(title).arg(answer));
        return answer;
    }
    bool launch(const QString& commandLine, WindowState, QString* why) override
    {
        ++m_launches;
        logLine(-1, QStringLiteral("launch \"%1\"").arg(commandLine));
        if (!allowedLaunches().contains(commandLine) && m_badLaunch.isEmpty())
            m_badLaunch = QStringLiteral("launched \"%1\"").arg(commandLine);
        // One allowed launch in five fails anyway, so the programs' failure paths run too; the
        // reason is written only when the caller passed somewhere to put it.
        if (m_rng.chance(20)) {
            if (why)
                *why = QStringLiteral("No program for it was found on this computer.");
            return false;
        }
        return true;
    }
    void openDocument(const QString& f) override
    {
        ++m_opened;
        logLine(-1, QStringLiteral("open document \"%1\"").arg(f));
    }
    void print(const PrintJob&) override { ++m_printed; }
    void setClipboardText(const QString& t) override { m_clipboard = t; }
    QString clipboardText() override { return m_clipboard; }
    // Rolls 0 to 24 cancel, 25 to 29 answer the FIFO, and 30 to 99 answer a random entry of
    // m_files; for example, a roll of 27 gives the FIFO.
    QString openFileName(const QString& title, const QString&, const QString&) override
    {
        ++m_dialogs;
        QString answer;
        const int roll = m_rng.below(100);
        if (roll < 25)
            answer.clear();   // cancel
        else if (roll < 30)
            answer = m_fifo;
        else
            answer = m_files[m_rng.below(int(m_files.size()))];
        // Replaced by a cancel after the draws are made, so the Rng stream stays the same whether
        // or not hugeHeader is set.
        if (answer == m_hugeHeader && !m_known.hugeHeader)
            answer.clear();
        logLine(-1, QStringLiteral("file dialog \"%1\" answered \"%2\"").arg(title, answer));
        return answer;
    }
    // A fixed moment, so any clock or date the programs show is the same in every run.
    QDateTime now() override { return QDateTime(QDate(2002, 6, 1), QTime(14, 30, 15)); }
    long regOpenKey(quint32 root, const QString& keyPath, quint32, quint32, RegKey* key) override
    {
        // Filled once, on the first open while no key is open, with the single value that holds
        // sysInfoPath.
        if (m_registry.openKeys() == 0 && !m_registryFilled) {
            m_registry.set(HKeyLocalMachine, QLatin1String(SysInfoKey), QLatin1String(SysInfoValue),
                           RegistryValue::text(sysInfoPath()));
            m_registryFilled = true;
        }
        return m_registry.open(root, keyPath, key);
    }
    long regQueryValue(RegKey key, const QString& valueName, quint32* type, char* data, quint32* length) override
    {
        return m_registry.query(key, valueName, type, data, length);
    }
    long regCloseKey(RegKey key) override { return m_registry.close(key); }

private:
    // Shared with the Tester, so host answers and tester actions take their draws from one stream
    // in a fixed order.
    Rng& m_rng;
    const KnownFaults& m_known;
    QStringList m_files;
    QString m_fifo;
    QString m_hugeHeader;
    QString m_clipboard;
    QString m_badLaunch;
    RegistryView m_registry;
    bool m_registryFilled = false;
    // Only counts are kept, for summary(); nothing else about each call is stored.
    long m_messages = 0, m_launches = 0, m_opened = 0, m_printed = 0, m_dialogs = 0, m_beeps = 0;
};

} // namespace zorva::random
