// Host-facing services: command lines, the printer, the time text.
#include "fakehost.h"
#include "smallhome.h"
#include "testmain.h"
#include "platform/host/commands.h"
#include "platform/host/printmodule.h"
#include "platform/host/printrender.h"
#include "platform/host/realhost.h"
#include "platform/zorva.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <sys/mount.h>
#include <unistd.h>

using namespace zorva;

namespace {
// The real host with its message boxes written down instead of shown.
class RealHostTold : public RealHost {
public:
    RealHostTold() : RealHost(app().title) {}
    QList<test::FakeHost::Message> messages;
    int messageBox(const QString& text, int style, const QString& title) override
    {
        messages << test::FakeHost::Message{text, style, title};
        return ResultOk;
    }
};

} // namespace

class TestServices : public QObject {
    Q_OBJECT
private slots:
    // Documents handed to the desktop's opener: local paths stay local files.
    void documentUrls_data()
    {
        // Each row pairs a target string given to documentUrl with the URL it must come back as.
        QTest::addColumn<QString>("target");
        QTest::addColumn<QUrl>("url");
        // In a URL a leading double slash begins a host name, so this row requires the result to
        // be the file in the root folder with no host instead.
        QTest::newRow("help file of a program in the root folder") << "//Zorva.chm" << QUrl("file:///Zorva.chm");
        QTest::newRow("three separators") << "///Zorva.chm" << QUrl("file:///Zorva.chm");
        QTest::newRow("a program's folder") << "/opt/zorva/Zorva.chm" << QUrl("file:///opt/zorva/Zorva.chm");
        // fromLocalFile percent-encodes the blank and the hash, so the hash is part of the file
        // name and is not read as a fragment.
        QTest::newRow("a name with a blank and a hash") << "/tmp/my help#1.chm" << QUrl::fromLocalFile("/tmp/my help#1.chm");
        // A target that already has a scheme must pass through unchanged.
        QTest::newRow("a web address") << "http://example.org/a" << QUrl("http://example.org/a");
    }
    void documentUrls()
    {
        QFETCH(QString, target);
        QFETCH(QUrl, url);
        const QUrl got = documentUrl(target);
        QCOMPARE(got, url);
        // Equality alone could miss it, so a local file must also carry an empty host; this
        // catches leading slashes that were turned into an authority.
        if (got.isLocalFile())
            QCOMPARE(got.host(), QString());
    }

    // The rows expect splitting at blanks only, with double quotes grouping text and then being
    // removed.
    void splitCommandLine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("parts");
        QTest::newRow("plain") << "notepad.exe" << QStringList{"notepad.exe"};
        QTest::newRow("applet") << "rundll32.exe shell32.dll,Control_RunDLL main.cpl @3"
                                << QStringList{"rundll32.exe", "shell32.dll,Control_RunDLL", "main.cpl", "@3"};
        // The quotes keep the path and its blank together and are dropped, and the backslashes
        // inside stay as written.
        QTest::newRow("quoted path") << "\"C:\\Program Files\\x.exe\" -a" << QStringList{"C:\\Program Files\\x.exe", "-a"};
        QTest::newRow("extra blanks") << "  a   b " << QStringList{"a", "b"};
        // An empty quoted pair still gives one empty argument, while the runs of blanks in the row
        // above give none.
        QTest::newRow("empty quotes") << "a \"\"" << QStringList{"a", ""};
        // An empty line gives an empty list, not a list holding one empty string.
        QTest::newRow("nothing") << "" << QStringList{};
        // Semicolons and dollar signs are only characters: nothing is expanded or run, and the
        // line is split only at the blanks.
        QTest::newRow("shell characters stay text") << "a;rm -rf $HOME" << QStringList{"a;rm", "-rf", "$HOME"};
    }
    void splitCommandLine()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, parts);
        QCOMPARE(zorva::splitCommandLine(line), parts);
    }

    void resolveFindsCommandOrSubstitute_data()
    {
        // onPath lists executable files placed in a temporary folder, and that folder becomes the
        // whole search path for one lookup.
        QTest::addColumn<QStringList>("onPath");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("runs");          // empty: nothing can run it
        QTest::addColumn<QStringList>("arguments");
        // When the program named in the command is itself on the path, it is chosen over any
        // substitute.
        QTest::newRow("as written first") << QStringList{"notepad.exe", "gedit"} << "notepad.exe" << "notepad.exe" << QStringList{};
        QTest::newRow("text editor for notepad") << QStringList{"mousepad"} << "notepad.exe" << "mousepad" << QStringList{};
        // Both substitutes exist and the name is in upper case, yet gedit is expected, so the row
        // requires matching that ignores case and a fixed preference order between the
        // substitutes.
        QTest::newRow("editor preference order") << QStringList{"mousepad", "gedit"} << "NOTEPAD.EXE" << "gedit" << QStringList{};
        QTest::newRow("word processor for write") << QStringList{"abiword"} << "write.exe" << "abiword" << QStringList{};
        QTest::newRow("paint") << QStringList{"kolourpaint"} << "pbrush.exe" << "kolourpaint" << QStringList{};
        // The substitute for the font applet is expected to get no arguments, because the Windows
        // applet arguments would mean nothing to it.
        QTest::newRow("font applet drops Windows arguments") << QStringList{"gnome-font-viewer"}
                                                             << "rundll32.exe shell32.dll,Control_RunDLL main.cpl @3" << "gnome-font-viewer" << QStringList{};
        // A program found as written keeps its arguments, split the way splitCommandLine splits
        // them, with the quotes removed.
        QTest::newRow("arguments kept as written") << QStringList{"tool"} << "tool a \"b c\"" << "tool" << QStringList{"a", "b c"};
        // A known program whose substitutes are all missing resolves to nothing, just like the
        // unknown program in the next row.
        QTest::newRow("nothing for it") << QStringList{"gedit"} << "pbrush.exe" << "" << QStringList{};
        QTest::newRow("unknown program") << QStringList{} << "msinfo32.exe" << "" << QStringList{};
    }
    void resolveFindsCommandOrSubstitute()
    {
        QFETCH(QStringList, onPath);
        QFETCH(QString, command);
        QFETCH(QString, runs);
        QFETCH(QStringList, arguments);
        QTemporaryDir dir;
        // Each name becomes a small shell script that only its owner may execute, which is enough
        // for the lookup in this process.
        for (const QString& name : onPath) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("#!/bin/sh\n");
            f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        const QByteArray oldPath = qgetenv("PATH");
        // PATH is replaced rather than extended, so only the scripts made above can be found and
        // programs installed on the machine cannot change the result.
        qputenv("PATH", dir.path().toLocal8Bit());
        const auto found = resolveCommand(command);
        // PATH is restored before any check, because a failing QVERIFY returns from the slot and
        // would leave the changed PATH in place for later tests.
        qputenv("PATH", oldPath);
        if (runs.isEmpty()) {
            QVERIFY(!found);
        } else {
            QVERIFY(found);
            // The program comes back as a full path inside the temporary folder, not as a bare
            // name.
            QCOMPARE(found->program, dir.filePath(runs));
            QCOMPARE(found->arguments, arguments);
        }
    }

    // Homescape's way of painting stays its own: a program it starts gets
    // the rest of its environment without it.
    void launchedProgramsPaintTheirOwnWay()
    {
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("env.txt"));
        QFile f(dir.filePath(QStringLiteral("tool")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The script writes its environment to a .part file and renames it only when finished, so
        // the poll below never reads a half-written file.
        f.write("#!/bin/sh\nenv > \"$1.part\" && mv \"$1.part\" \"$1\"\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QByteArray oldPath = qgetenv("PATH");
        // The folder is put in front of the old PATH so that tool is found and the shell and its
        // commands still resolve.
        qputenv("PATH", dir.path().toLocal8Bit() + ':' + oldPath);
        // The launch is expected to leave out QT_XCB_NO_MITSHM but pass ZORVA_WITNESS, which shows
        // that the rest of the environment still reaches the program.
        qputenv("QT_XCB_NO_MITSHM", "1");
        qputenv("ZORVA_WITNESS", "kept");
        RealHost host;
        QString why;
        const bool started = host.launch(QStringLiteral("tool \"%1\"").arg(out), WindowState::Normal, &why);
        // The environment is restored before the checks, for the same early-return reason as in
        // the lookup test.
        qputenv("PATH", oldPath);
        qunsetenv("QT_XCB_NO_MITSHM");
        qunsetenv("ZORVA_WITNESS");
        QVERIFY2(started, qPrintable(why));
        // The launched program runs apart from this process, so the test polls for up to ten
        // seconds until the renamed file exists.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(out), 10000);
        QFile env(out);
        QVERIFY(env.open(QIODevice::ReadOnly));
        const QByteArray seen = env.readAll();
        // The newlines on both sides make this a whole-line match, so a variable that only starts
        // with the same text does not count.
        QVERIFY(seen.contains("\nZORVA_WITNESS=kept\n"));
        QVERIFY(!seen.contains("QT_XCB_NO_MITSHM"));
    }

    void failedLaunchIsReportedAndTheHandlerGoesOn()
    {
        test::HostScope scope;
        // scope.host is told that write.exe cannot be started, and it records any messages that
        // would have been shown to the user.
        scope.host.unstartable << "write.exe";
        bool after = false;
        // The failed launch happens inside a dispatched handler, and after must still become true:
        // the failure is reported and the handler goes on.
        rt().dispatch([&] {
            launch("write.exe", WindowState::Minimized);
            after = true;
        });
        QVERIFY(after);
        // The row expects exactly one error box, with the application's title and a text that
        // names the program.
        QCOMPARE(scope.host.messages.size(), 1);
        QCOMPARE(scope.host.messages[0].style, int(MsgError));
        QCOMPARE(scope.host.messages[0].title, app().title);
        QVERIFY(scope.host.messages[0].text.contains("write.exe"));
        // tryLaunch returns false, and the count check below proves it shows no box of its own.
        QVERIFY(!tryLaunch("write.exe", WindowState::Normal));
        QCOMPARE(scope.host.messages.size(), 1);   // tryLaunch only reports
    }

    void printerKeepsFontSizePerLine()
    {
        test::HostScope scope;
        // The \r\n splits the text into two lines, both printed at the default size.
        printer().print("one\r\ntwo");
        printer().setFontSize(20);
        // An empty string still makes one empty line, and that line carries the size set just
        // before it.
        printer().print("");
        printer().endDoc();
        // endDoc turns every line gathered since the last job into one print job.
        QCOMPARE(scope.host.printed.size(), 1);
        const PrintJob& job = scope.host.printed[0];
        QCOMPARE(test::FakeHost::lines(job), (QStringList{"one", "two", ""}));
        QCOMPARE(job[0].fontSize, Printer::DefaultFontSize);
        QCOMPARE(job[2].fontSize, 20.0);
        printer().endDoc();   // nothing pending: no empty page
        QCOMPARE(scope.host.printed.size(), 1);
        QCOMPARE(printer().fontSize(), 20.0);   // persists between documents
    }

    void longTextPrintsWholeOnSeveralPages()
    {
        if (QStandardPaths::findExecutable("pdftotext").isEmpty())
            QSKIP("pdftotext is not installed");
        PrintJob job;
        // The 400 words plus the marker make one line far wider than a page, so the renderer has
        // to wrap it rather than clip it.
        const QString longLine = QString("word ").repeated(400).trimmed() + " ENDOFLINE";
        job << PrintItem{PrintItem::Kind::Text, longLine, 10, {}};
        // A further 150 short lines push the job over several pages.
        for (int i = 0; i < 150; ++i)
            job << PrintItem{PrintItem::Kind::Text, QString("line %1").arg(i), 12, {}};
        QTemporaryDir dir;
        const QString pdf = dir.filePath("out.pdf");
        QPrinter p(QPrinter::HighResolution);
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(pdf);
        // renderPrintJob returns the number of pages it produced, and the form-feed check below
        // relies on that number.
        const int pages = renderPrintJob(job, p);
        QVERIFY(pages >= 3);
        QProcess tt;
        // The "-" argument makes pdftotext write the text to standard output.
        tt.start("pdftotext", {pdf, "-"});
        QVERIFY(tt.waitForFinished());
        const QString text = QString::fromUtf8(tt.readAllStandardOutput());
        QVERIFY(text.contains("ENDOFLINE"));          // the end of the long line is not cut off
        // Exactly 400 matches means no word of the wrapped line was lost or printed twice.
        QCOMPARE(text.count("word"), 400);
        for (int i = 0; i < 150; ++i)
            QVERIFY2(text.contains(QString("line %1\n").arg(i)), qPrintable(QString::number(i)));
        // pdftotext ends each page with a form feed, so the number of form feeds must equal the
        // page count the renderer reported.
        QCOMPARE(text.count(QChar('\f')), pages);
    }

    // A page's box holds up its own window only: the program's other windows
    // still take clicks, and the box may offer to stop the page's boxes.
    void pageBoxHoldsUpItsWindowOnly_data()
    {
        QTest::addColumn<int>("style");
        // offerQuiet asks the box to show its checkbox, and tick says whether the timer below
        // ticks it.
        QTest::addColumn<bool>("offerQuiet");
        QTest::addColumn<bool>("tick");
        QTest::newRow("alert") << int(MsgOk) << false << false;
        QTest::newRow("alert, stop offered, taken") << int(MsgOk) << true << true;
        QTest::newRow("confirm, stop offered, not taken") << int(MsgQuestion) << true << false;
    }
    void pageBoxHoldsUpItsWindowOnly()
    {
        QFETCH(int, style);
        QFETCH(bool, offerQuiet);
        QFETCH(bool, tick);
        QWidget browser, other;
        auto* inBrowser = new QPushButton("in the browser", &browser);
        auto* inOther = new QPushButton("elsewhere", &other);
        // The two windows do not overlap, so each click lands in the window it is aimed at.
        browser.setGeometry(50, 50, 300, 200);
        other.setGeometry(400, 50, 300, 200);
        browser.show();
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        int browserClicks = 0, otherClicks = 0;
        connect(inBrowser, &QPushButton::clicked, [&] { ++browserClicks; });
        connect(inOther, &QPushButton::clicked, [&] { ++otherClicks; });
        // The click is sent to the top-level window at the button's position, so it goes through
        // window-level delivery, including modal blocking, the way a user's click would.
        auto clickThroughTheWindow = [](QPushButton* button) {
            QTest::mouseClick(button->window()->windowHandle(), Qt::LeftButton, {},
                              button->mapTo(button->window(), button->rect().center()));
        };

        // Looked at while the box is up, compared once it is gone.
        struct Seen {
            bool box = false;
            Qt::WindowModality modality = Qt::NonModal;
            QWidget* parent = nullptr;
            QString text, check;
            // The value -1 shows that the timer never got as far as counting the clicks.
            int otherClicks = -1, browserClicks = -1;
        } seen;
        // This fires about 100 ms into the event loop that pageMessageBox runs, while the box is
        // the active modal widget.
        QTimer::singleShot(100, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // If no box is up yet, nothing is recorded, seen.box stays false and the test fails
            // below.
            if (!box)
                return;
            seen.box = true;
            seen.modality = box->windowModality();
            seen.parent = box->parentWidget();
            seen.text = box->text();
            seen.check = box->checkBox() ? box->checkBox()->text() : QString();
            // Both clicks happen while the box is open: the other window's click should count, and
            // the browser's click should be swallowed.
            clickThroughTheWindow(inOther);
            clickThroughTheWindow(inBrowser);
            seen.otherClicks = otherClicks;
            seen.browserClicks = browserClicks;
            if (tick && box->checkBox())
                box->checkBox()->setChecked(true);
            // A question box is answered with Yes; any other box is answered with Ok.
            box->button(style == MsgQuestion ? QMessageBox::Yes : QMessageBox::Ok)->click();
        });
        // Should the box be other than expected, it still goes.
        QTimer::singleShot(5000, [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w))
                    box->done(0);
        });
        // quiet starts as the opposite of tick, so the last comparison proves that the call wrote
        // the value and did not just leave it alone.
        bool quiet = !tick;
        RealHost host;
        // The button is passed in, and the expected parent is its top-level window, browser, so
        // the box blocks only that window.
        const int r = host.pageMessageBox(inBrowser, "hello", style, "Title", offerQuiet, &quiet);
        QVERIFY(seen.box);
        QCOMPARE(seen.otherClicks, 1);
        QCOMPARE(seen.browserClicks, 0);
        QCOMPARE(seen.modality, Qt::WindowModal);
        QCOMPARE(seen.parent, &browser);
        QCOMPARE(seen.text, QString("hello"));
        // The checkbox, and so its text, appears only when the row offers it.
        QCOMPARE(seen.check, offerQuiet ? QString("Prevent this page from creating additional dialogs") : QString());
        QCOMPARE(r, style == MsgQuestion ? int(ResultYes) : int(ResultOk));
        QCOMPARE(quiet, tick);
        // And once it is gone the window takes clicks again.
        clickThroughTheWindow(inBrowser);
        QCOMPARE(browserClicks, 1);
        QCOMPARE(otherClicks, 1);
    }

    // Without a printer the page becomes a PDF file in the documents folder:
    // whole, or not there and the user told so.
    void printToPdfOnASmallDisk_data()
    {
        // size is the capacity of the small file system that holds the home folder used for this
        // test.
        QTest::addColumn<QByteArray>("size");
        QTest::addColumn<bool>("fits");
        QTest::addColumn<bool>("readOnly");   // and without a Documents folder
        // 16m leaves room for the roughly one-megabyte PDF, 256k runs out partway through it, and
        // 4k runs out almost at once.
        QTest::newRow("room enough") << QByteArray("16m") << true << false;
        QTest::newRow("full midway") << QByteArray("256k") << false << false;
        QTest::newRow("full from the start") << QByteArray("4k") << false << false;
        QTest::newRow("read-only, no Documents folder") << QByteArray("16m") << false << true;
    }
    void printToPdfOnASmallDisk()
    {
        QFETCH(QByteArray, size);
        QFETCH(bool, fits);
        QFETCH(bool, readOnly);
        // With a default printer the job would go to that printer and no PDF would be written, so
        // the test is skipped.
        if (!QPrinterInfo::defaultPrinter().isNull())
            QSKIP("a printer is set up here");
        test::SmallHome home(size, readOnly);
        // If the small file system could not be set up, the test is skipped rather than failed.
        if (!home.ok())
            QSKIP("needs root to mount a small file system");
        // Noise hardly compresses: three pages of it take about a megabyte.
        PrintJob job;
        job << PrintItem{PrintItem::Kind::Text, QStringLiteral("a page of noise follows"), 12, {}};
        for (int page = 0; page < 3; ++page) {
            // Each 600 by 600 image holds 360,000 pixels of 4 bytes, about 1.4 MB before
            // compression.
            QImage noise(600, 600, QImage::Format_RGB32);
            for (int y = 0; y < noise.height(); ++y) {
                auto* line = reinterpret_cast<quint32*>(noise.scanLine(y));
                // Each scan line is filled with 600 random 32-bit values, one value per pixel.
                QRandomGenerator::global()->fillRange(line, noise.width());
            }
            job << PrintItem{PrintItem::Kind::Image, {}, 0, noise};
        }
        RealHostTold host;
        host.print(job);

        // Whether the save succeeds or fails, the user gets exactly one message.
        QCOMPARE(host.messages.size(), 1);
        const auto& m = host.messages[0];
        QCOMPARE(m.title, app().title);
        const QDir documents(home.path() + "/Documents");
        // Hidden files are listed too, so a hidden partial file left behind would also count.
        const QStringList left = documents.entryList(QDir::Files | QDir::Hidden);
        if (fits) {
            QCOMPARE(m.style, int(MsgInfo));
            QVERIFY2(m.text.startsWith("No printer is set up, so the page was saved as "), qPrintable(m.text));
            QCOMPARE(left.size(), 1);
            // The message has to end with the full path of the one file that was saved.
            QVERIFY(m.text.endsWith(documents.filePath(left[0])));
            QFile pdf(documents.filePath(left[0]));
            QVERIFY(pdf.open(QIODevice::ReadOnly));
            const QByteArray bytes = pdf.readAll();
            // A size over 500 KiB shows the noise images are in the file, and the %%EOF check
            // shows it was written to its end.
            QVERIFY(bytes.size() > 500 * 1024);
            QVERIFY(bytes.startsWith("%PDF-"));
            QVERIFY(bytes.trimmed().endsWith("%%EOF"));
        } else {
            QCOMPARE(m.style, int(MsgError));
            QVERIFY2(!m.text.contains("was saved"), qPrintable(m.text));
            QVERIFY2(m.text.contains("could not be saved"), qPrintable(m.text));
            // What failed, and why.
            const QString why = readOnly ? "The folder " + documents.path() + " could not be made: Read-only file system"
                                         : QString("No space left on device");
            QVERIFY2(m.text.contains(why), qPrintable(m.text));
            // Neither a cut-off file nor a file under some other name may be left behind.
            QCOMPARE(left, QStringList());   // no cut-off file, no file under another name
        }
    }

    // Printing is a module loaded at the first print: without it the user
    // is told, and nothing else happens.
    void printWithoutTheModule_data()
    {
        QTest::addColumn<QString>("module");
        QTest::addColumn<QString>("told");
        // Both bad paths sit next to the installed module, so only the file itself differs.
        const QString folder = QFileInfo(printModulePath()).absolutePath();
        QTest::newRow("not installed") << folder + "/absent/zorva-print.so" << "printing is not installed";
        // This library exists and loads, but it is not the print module, and the message has to
        // say so.
        QTest::newRow("another library") << folder + "/libzorva-platform.so" << "is not the print module";
    }
    void printWithoutTheModule()
    {
        QFETCH(QString, module);
        QFETCH(QString, told);
        // The real module must exist, so the failure can only come from the path substituted
        // below.
        QVERIFY2(QFileInfo::exists(printModulePath()), qPrintable(printModulePath()));
        setPrintModulePath(module);
        RealHostTold host;
        host.print(PrintJob{PrintItem{PrintItem::Kind::Text, QStringLiteral("a line"), 12, {}}});
        // The path is reset right after printing, before any check that could return early.
        setPrintModulePath({});
        QCOMPARE(host.messages.size(), 1);
        QCOMPARE(host.messages[0].style, int(MsgError));
        // The text must start with the common prefix and then give the specific reason.
        QVERIFY2(host.messages[0].text.startsWith("The document could not be printed: "), qPrintable(host.messages[0].text));
        QVERIFY2(host.messages[0].text.contains(told), qPrintable(host.messages[0].text));
    }

    void pageImageKeepsItsSizeOnDenseScreens()
    {
        // A form grabbed at a device pixel ratio of 2 has twice the pixels
        // but prints at the same size: its image is printed at twice the density.
        if (QStandardPaths::findExecutable("pdfimages").isEmpty())
            QSKIP("pdfimages is not installed");
        // The lambda renders one image at the given pixel ratio and returns its x-ppi as listed by
        // pdfimages, or -1 if no image row is found.
        auto printedPpi = [](qreal ratio) {
            // The image is 200 by 100 logical pixels, so at a ratio of 2 it holds 400 by 200 real
            // pixels.
            QImage img(QSize(200, 100) * ratio, QImage::Format_RGB32);
            img.fill(Qt::darkCyan);
            img.setDevicePixelRatio(ratio);
            QTemporaryDir dir;
            const QString pdf = dir.filePath("page.pdf");
            QPrinter p(QPrinter::HighResolution);
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(pdf);
            renderPrintJob(PrintJob{PrintItem{PrintItem::Kind::Image, {}, 0, img}}, p);
            QProcess pi;
            pi.start("pdfimages", {"-list", pdf});
            pi.waitForFinished();
            // page num type width height color comp bpc enc interp object ID x-ppi y-ppi ...
            const QStringList rows = QString::fromUtf8(pi.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
            // rows[0] is the header and rows[1] is its dashed underline, so rows[2] is the first
            // image; field 12 is x-ppi, counting from page as 0.
            return rows.size() < 3 ? -1 : rows[2].split(' ', Qt::SkipEmptyParts).value(12).toInt();
        };
        const int plain = printedPpi(1);
        QVERIFY(plain > 0);
        // For example, if the plain image prints at 150 ppi, the dense image must print at 300
        // ppi, so both cover the same area.
        QCOMPARE(printedPpi(2), 2 * plain);
    }

    void timeTextHasSecondsAndNoZone_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("expected");
        QTest::newRow("C") << "C" << QTime(14, 5, 9) << "14:05:09";
        // The expected text has a narrow no-break space, U+202F, before PM, no time zone, and no
        // leading zero on the hour.
        QTest::newRow("en_US") << "en_US" << QTime(14, 5, 9) << "2:05:09\u202fPM";
        QTest::newRow("de_DE") << "de_DE" << QTime(9, 5, 0) << "09:05:00";
    }
    void timeTextHasSecondsAndNoZone()
    {
        QFETCH(QString, locale);
        QFETCH(QTime, time);
        QFETCH(QString, expected);
        // The default locale is saved here and restored before the comparison, so a failure cannot
        // leave it changed for later tests.
        const QLocale old;
        QLocale::setDefault(QLocale(locale));
        const QString got = timeText(time);
        QLocale::setDefault(old);
        // Some locale data use a plain blank before AM/PM.
        QCOMPARE(QString(got).replace(' ', QChar(0x202f)), expected);
    }

    void declaredFacesHaveMatchingWidths_data()
    {
        QTest::addColumn<QString>("face");
        // Each declared face is expected to resolve to the same substitute family at 8.25 pt.
        QTest::newRow("MS Sans Serif") << "MS Sans Serif";
        QTest::newRow("Arial") << "Arial";
        QTest::newRow("Tahoma") << "Tahoma";
    }
    void declaredFacesHaveMatchingWidths()
    {
        // A wide fallback face would push captions out of their boxes.
        QFETCH(QString, face);
        QFont f(face);
        f.setPointSizeF(8.25);
        // QFontInfo reports the family actually matched, not the family that was asked for.
        QCOMPARE(QFontInfo(f).family(), QString("Liberation Sans"));
    }

    void withoutAccessKey_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("shown");
        // A single & marks the access key and is removed.
        QTest::newRow("mark") << "&Zorva Browser" << "Zorva Browser";
        QTest::newRow("inner") << "Zorva &Deskwork" << "Zorva Deskwork";
        // A doubled && stands for one literal &.
        QTest::newRow("doubled") << "Monitors && Sound" << "Monitors & Sound";
        // An & with nothing after it marks no key and stays as written.
        QTest::newRow("trailing") << "a&" << "a&";
    }
    void withoutAccessKey()
    {
        QFETCH(QString, caption);
        QFETCH(QString, shown);
        QCOMPARE(zorva::withoutAccessKey(caption), shown);
    }
};

ZORVA_TEST_MAIN(TestServices, .title = "Services Test")
#include "tst_services.moc"
