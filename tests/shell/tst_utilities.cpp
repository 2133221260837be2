// Homescape's utility windows: the command prompt, the print center and the
// system profiler, and the entries that open them.
#include "fakehost.h"
#include "testmain.h"
#include "platform/host/printrender.h"
#include "shell/cmdprompt.h"
#include "shell/desktop.h"
#include "shell/folders.h"
#include "shell/printcenter.h"
#include "shell/profiler.h"
#include "shell/shell.h"

#include <QClipboard>
#include <QFontInfo>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace zorva;
using namespace zorva::shell;

namespace {

// Builds a Twips rectangle from (left, top, width, height) in twips and converts it with
// Twips::pixels. Expected geometries can then be written in the same units as the forms'
// declarations and compared with widget geometry in pixels.
QRect pixels(int left, int top, int width, int height) { return Twips{left, top, width, height}.pixels(); }

// One printed word as the PDF has it: its text and its height in points.
struct PdfWord {
    QString text;
    // This is yMax minus yMin of the word's box as pdftotext reports it. Tests only compare
    // heights with one another, so the unit cancels out.
    double height;
};

// Lays a recorded job out as the real printer would, writes it as a PDF and
// reads the words back from the file.
QList<PdfWord> printedWords(const PrintJob& job, int* pages = nullptr)
{
    // The temporary directory and the PDF inside it are removed when this function returns. The
    // words must therefore be read back before then.
    QTemporaryDir dir;
    const QString pdf = dir.filePath("job.pdf");
    {
        // The printer lives only in this block, so it is destroyed before pdftotext opens the file
        // it wrote.
        QPrinter p(QPrinter::HighResolution);
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(pdf);
        // renderPrintJob returns the number of pages laid out, which is handed back only when the
        // caller passes a pointer.
        const int n = renderPrintJob(job, p);
        if (pages)
            *pages = n;
    }
    QProcess tt;
    // With -bbox, pdftotext prints an HTML page with one <word> element per word and its box
    // coordinates. The "-" sends that page to standard output instead of a file.
    tt.start("pdftotext", {"-bbox", pdf, "-"});
    tt.waitForFinished();
    const QString html = QString::fromUtf8(tt.readAllStandardOutput());
    // Capture 1 is yMin, capture 2 is yMax and capture 3 is the word's text; the x coordinates
    // must be present but are dropped. For example, yMin="100.5" yMax="114.5" around "first" gives
    // PdfWord{"first", 14.0}.
    static const QRegularExpression word(
        R"re(<word xMin="[\d.]+" yMin="([\d.]+)" xMax="[\d.]+" yMax="([\d.]+)">([^<]*)</word>)re");
    QList<PdfWord> out;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        out << PdfWord{m.captured(3), m.captured(2).toDouble() - m.captured(1).toDouble()};
    }
    return out;
}

// findExecutable searches PATH and returns an empty string when pdftotext is not found. The PDF
// checks call this first and skip rather than fail.
bool havePdfToText() { return !QStandardPaths::findExecutable("pdftotext").isEmpty(); }

// Types into a text box as a person would: characters, and "\n" as Enter.
void typeInto(TextBox* box, const QString& text)
{
    // Each character is sent as its own key event, so anything reacting to edits sees every
    // intermediate text. For "ab\ncd" the box gets a, b, Return, c, d.
    for (QChar c : text) {
        if (c == QLatin1Char('\n'))
            QTest::keyClick(box, Qt::Key_Return);
        else
            QTest::keyClicks(box, QString(c));
    }
}

} // namespace

// Every test builds its own test::HostScope. Its host records message boxes, beeps, program
// launches and print jobs, and tests check those lists as side effects.
class TestUtilities : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function, so every test starts with the forms registered.
    void init() { registerForms(); }

    // ------------------------------------------------------------ command prompt

    void promptAsDeclared()
    {
        test::HostScope scope;
        frmcmd& f = rt().show<frmcmd>();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        QCOMPARE(f.caption(), QString("CMD"));
        // The prompt's background is the palette's WindowText colour, converted to the runtime's
        // Color type, rather than a fixed value.
        QCOMPARE(f.backColor(), fromQColor(QApplication::palette().color(QPalette::WindowText)));
        QCOMPARE(f.client()->size(), QSize(443, 481));
        QCOMPARE(f.Command2->caption(), QString("GO!"));
        // The Go button is 255 twips wide but 855 tall, narrower than its caption;
        // promptGoCaptionIsWholeInItsNarrowButton depends on that shape.
        QCOMPARE(f.Command2->geometry(), pixels(5640, 6240, 255, 855));
        QVERIFY(!f.Command2->graphical());
        QCOMPARE(f.Command1->caption(), QString("Q"));
        QCOMPARE(f.Command1->geometry(), pixels(4920, 120, 855, 255));
        QVERIFY(f.Command1->graphical());
        QCOMPARE(backColor(f.Command1), Color(0x00404040));
        QVERIFY(f.Command1->font().bold());
        QCOMPARE(f.Text2->geometry(), pixels(480, 600, 5895, 5415));
        QCOMPARE(backColor(f.Text2), Color(0x00404040));
        QCOMPARE(f.Text2->font().pointSizeF(), 24.0);
        QVERIFY(f.Text2->font().bold());
        QVERIFY(f.Text2->multiLine());
        QVERIFY(!f.Text2->isReadOnly());
        // The display never shows a vertical scroll bar, even when the mirrored text runs past its
        // height.
        QCOMPARE(f.Text2->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(f.Text2->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QCOMPARE(f.Text1->geometry(), pixels(120, 6120, 5175, 975));
        QVERIFY(f.Text1->multiLine());
        // The input box's text area shows an arrow pointer instead of the usual text cursor.
        QCOMPARE(f.Text1->viewport()->cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(f.Label1->caption(), QString("Zorva Command Prompt 2000"));
        QCOMPARE(f.Label1->geometry(), pixels(120, 120, 5415, 255));
        // Typing goes straight into the input box.
        QCOMPARE(QApplication::focusWidget(), f.Text1);
        QVERIFY(f.Text1->text().isEmpty() && f.Text2->text().isEmpty());
    }

    // Steps: "t:<text>" types ("\n" is Enter), "b:<n>" presses Backspace n
    // times, "p:<text>" pastes with Ctrl+V, "d:<text>" types into the display.
    void promptMirrorsInput_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("display");
        // Each row lists the steps, then the final input text and the final display text. In every
        // row but the last the two must end equal.
        QTest::newRow("typing") << QStringList{"t:dir c:"} << "dir c:" << "dir c:";
        QTest::newRow("deleting some") << QStringList{"t:format", "b:3"} << "for" << "for";
        QTest::newRow("deleting to empty") << QStringList{"t:abc", "b:3"} << "" << "";
        QTest::newRow("pasting") << QStringList{"t:x ", "p:pasted text"} << "x pasted text" << "x pasted text";
        // A pasted trailing newline is kept in both boxes rather than trimmed.
        QTest::newRow("pasting lines") << QStringList{"p:one\ntwo\n"} << "one\ntwo\n"
                                       << "one\ntwo\n";
        QTest::newRow("Enter breaks the line in both") << QStringList{"t:ab\ncd"} << "ab\ncd" << "ab\ncd";
        QTest::newRow("Enter alone") << QStringList{"t:\n"} << "\n"
                                     << "\n";
        // Typing into the display and then pressing one key in the input resets the display to the
        // whole input ("ls!"). The display is rewritten from the input on each change, not
        // appended to.
        QTest::newRow("display typed into, then one key")
            << QStringList{"t:ls", "d:hello", "t:!"} << "ls!" << "ls!";
        // With no input change after typing into the display, the display keeps its own edit
        // appended: "ls" plus "hello".
        QTest::newRow("display typed into, input untouched")
            << QStringList{"t:ls", "d:hello"} << "ls" << "lshello";
    }
    void promptMirrorsInput()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, input);
        QFETCH(QString, display);
        test::HostScope scope;
        frmcmd& f = rt().show<frmcmd>();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        for (const QString& step : steps) {
            // Drops the step letter and its colon, so "b:3" gives "3" and "t:dir c:" gives "dir
            // c:".
            const QString arg = step.mid(2);
            // A step with any other letter is ignored, since the switch has no default.
            switch (step[0].toLatin1()) {
            case 't':
                f.Text1->setFocus();
                typeInto(f.Text1, arg);
                QCOMPARE(f.Text2->text(), f.Text1->text());   // at every keystroke
                break;
            case 'b':
                f.Text1->setFocus();
                // A non-numeric count converts to 0 and presses nothing. For "b:3" after "format",
                // the display is checked after each press: "forma", "form", "for".
                for (int i = 0; i < arg.toInt(); ++i) {
                    QTest::keyClick(f.Text1, Qt::Key_Backspace);
                    QCOMPARE(f.Text2->text(), f.Text1->text());
                }
                break;
            case 'p':
                // The clipboard is filled before the input box gets focus and Ctrl+V, so the paste
                // sees exactly this text.
                QGuiApplication::clipboard()->setText(arg);
                f.Text1->setFocus();
                QTest::keyClick(f.Text1, Qt::Key_V, Qt::ControlModifier);
                break;
            case 'd':
                f.Text2->setFocus();
                // Typing into the display starts at its end, so the typed text follows the
                // mirrored text, as in "lshello".
                f.Text2->moveCursor(QTextCursor::End);
                QTest::keyClicks(f.Text2, arg);
                break;
            }
        }
        QCOMPARE(f.Text1->text(), input);
        QCOMPARE(f.Text2->text(), display);
        // Editing must have no other effect: no message box, no beep and no program started.
        QVERIFY(scope.host.messages.isEmpty());
        QCOMPARE(scope.host.beeps, 0);
        QVERIFY(scope.host.launches.isEmpty());   // nothing typed is run
    }

    // Draws the Go button and finds the bounding box of every dark pixel, gray value under 128.
    // The caption must lie clear of the button's sides and be taller than two text lines.
    void promptGoCaptionIsWholeInItsNarrowButton()
    {
        // "GO!" is wider than its button: its letters stack instead of being cut off.
        test::HostScope scope;
        frmcmd& f = rt().show<frmcmd>();
        const QImage img = f.Command2->grab().toImage();
        QRect inked;
        // A margin of 3 rows top and bottom and 2 columns each side is skipped, so the button's
        // border is not counted as ink.
        for (int y = 3; y < img.height() - 3; ++y)
            for (int x = 2; x < img.width() - 2; ++x)
                if (qGray(img.pixel(x, y)) < 128)
                    inked |= QRect(x, y, 1, 1);
        QVERIFY(!inked.isEmpty());
        // Ink touching the scanned edge columns would mean the caption was clipped sideways. The
        // message reports the inked range against the image width.
        QVERIFY2(inked.left() > 2 && inked.right() < img.width() - 3,
                 qPrintable(QString("ink from x %1 to %2 of %3").arg(inked.left()).arg(inked.right()).arg(img.width())));
        // Being taller than two lines means the caption takes at least three rows, one for each of
        // G, O and !.
        QVERIFY(inked.height() > 2 * f.Command2->fontMetrics().height());
    }

    // Go copies the input into the display, replacing whatever the display held, and leaves the
    // input as it was.
    void promptGoShowsTheInputAgain()
    {
        test::HostScope scope;
        frmcmd& f = rt().show<frmcmd>();
        QTest::keyClicks(f.Text1, "echo hi");
        // The display is set directly, not through the input, so before Go the two boxes differ.
        f.Text2->setText("scribbled over");
        QTest::mouseClick(f.Command2, Qt::LeftButton);
        QCOMPARE(f.Text2->text(), QString("echo hi"));
        QCOMPARE(f.Text1->text(), QString("echo hi"));   // the input keeps its text
        // A second click with the input unchanged leaves the display the same, not doubled.
        QTest::mouseClick(f.Command2, Qt::LeftButton);
        QCOMPARE(f.Text2->text(), QString("echo hi"));
    }

    // Pastes about five megabytes into the input and checks that the display mirrors it in full,
    // through one Backspace and then a delete of everything.
    void promptTakesAHugePaste()
    {
        test::HostScope scope;
        frmcmd& f = rt().show<frmcmd>();
        QString big;
        // Each line is "0123456789" seven times plus a newline, 71 characters. The loop stops once
        // the text reaches 5 * 1024 * 1024 = 5242880 characters, which takes 73844 lines, or
        // 5242924 characters.
        const QString line = QString("0123456789").repeated(7) + '\n';
        while (big.size() < 5 * 1024 * 1024)
            big += line;
        QGuiApplication::clipboard()->setText(big);
        f.Text1->setFocus();
        QTest::keyClick(f.Text1, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(f.Text1->text().size(), big.size());
        QVERIFY(f.Text2->text() == big);
        // Backspace removes the final newline, so the display shrinks by exactly one character.
        QTest::keyClick(f.Text1, Qt::Key_Backspace);
        QCOMPARE(f.Text2->text().size(), big.size() - 1);
        f.Text1->selectAll();
        QTest::keyClick(f.Text1, Qt::Key_Delete);
        QVERIFY(f.Text2->text().isEmpty());
    }

    void promptReopensEmpty()
    {
        test::HostScope scope;
        // The desktop is shown first so that closing the prompt leaves a form loaded and the
        // runtime does not end.
        rt().show<Form11>();
        frmcmd* f = &rt().show<frmcmd>();
        QTest::keyClicks(f->Text1, "abc");
        // Closing unloads the prompt, so the next show builds it again with empty boxes instead of
        // restoring "abc".
        f->close();
        QVERIFY(!rt().loaded<frmcmd>());
        QVERIFY(!rt().ended());   // the desktop is still open
        f = &rt().show<frmcmd>();
        QVERIFY(f->Text1->text().isEmpty());
        QVERIFY(f->Text2->text().isEmpty());
    }

    // ------------------------------------------------------------ print center

    void printCenterAsDeclared()
    {
        test::HostScope scope;
        frmprntcnr& f = rt().show<frmprntcnr>();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        QCOMPARE(f.caption(), QString("Print Center"));
        // LightGrey is the runtime's named colour, used here for the window, the Print button and
        // the profiler.
        QCOMPARE(f.backColor(), LightGrey);
        QCOMPARE(f.client()->size(), QSize(400, 400));
        // The window's client area carries a background picture and a custom bitmap pointer.
        QVERIFY(!f.client()->picture().isNull());
        QCOMPARE(f.client()->cursor().shape(), Qt::BitmapCursor);
        QCOMPARE(f.Command1->caption(), QString("Print"));
        QCOMPARE(f.Command1->geometry(), pixels(5160, 3480, 735, 1455));
        QVERIFY(f.Command1->graphical());
        QCOMPARE(backColor(f.Command1), LightGrey);
        QCOMPARE(f.btext->geometry(), pixels(360, 1320, 4575, 4215));
        QCOMPARE(f.btext->frameShape(), QFrame::NoFrame);
        QVERIFY(f.btext->multiLine());
        QCOMPARE(f.btext->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QCOMPARE(f.btext->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(f.Label3->caption(), QString("zorva"));
        QCOMPARE(f.Label3->font().family(), QString("Arial"));
        QCOMPARE(f.Label3->font().pointSizeF(), 24.0);
        QCOMPARE(f.Label2->caption(), QString("v 3.0"));
        QCOMPARE(f.Label2->geometry(), pixels(5160, 5520, 615, 375));
        QCOMPARE(f.Label1->caption(), QString("Print Center") + QChar(0x2122));
        QCOMPARE(f.Label1->font().pointSizeF(), 27.75);
        QCOMPARE(f.Label1->geometry(), pixels(2160, 600, 3855, 615));
        // The controls lie on the window's picture.
        for (QWidget* w : QList<QWidget*>{f.Command1, f.btext, f.Label1, f.Label2, f.Label3})
            QVERIFY2(f.client()->rect().contains(w->geometry()) || w == f.Label1, qPrintable(w->objectName()));
        // The text area, not the Print button, takes focus when the window opens.
        QCOMPARE(QApplication::focusWidget(), f.btext);
    }

    void printCenterFaceIsMapped()
    {
        // "Engravers MT" is nowhere here: it must land on a serif face, not on
        // whatever sans face fontconfig falls back to.
        test::HostScope scope;
        frmprntcnr& f = rt().get<frmprntcnr>();
        // This is the font the window declares. QFontInfo below reports the family actually used
        // to draw it.
        const QFont font = f.client()->font();
        QCOMPARE(font.family(), QString("Engravers MT"));
        QCOMPARE(font.pointSizeF(), 9.75);
        const QString shown = QFontInfo(font).family();
        QVERIFY2(shown.contains("Serif") && !shown.contains("Sans"), qPrintable(shown));
    }

    void printCenterPrintsTwiceInARow()
    {
        test::HostScope scope;
        // The printer starts at 14 points, as if a previous document had changed it.
        printer().setFontSize(14);   // what an earlier document left
        frmprntcnr& f = rt().show<frmprntcnr>();
        QTest::keyClicks(f.btext, "first");
        QTest::mouseClick(f.Command1, Qt::LeftButton);
        f.btext->setText("second\nline");
        QTest::mouseClick(f.Command1, Qt::LeftButton);

        // The first job keeps the printer's 14 points and the second is printed at 20. The print
        // center's size setting therefore reaches only jobs after the current one;
        // printCenterPrintsAnEmptyDocument finds the printer at 20 after a single print.
        QCOMPARE(scope.host.printed.size(), 2);
        // FakeHost::lines gives the text of a recorded job line by line; "second\nline" becomes
        // two printed lines.
        QCOMPARE(test::FakeHost::lines(scope.host.printed[0]), QStringList{"first"});
        QCOMPARE(scope.host.printed[0][0].fontSize, 14.0);
        QCOMPARE(test::FakeHost::lines(scope.host.printed[1]), (QStringList{"second", "line"}));
        for (const PrintItem& i : scope.host.printed[1])
            QCOMPARE(i.fontSize, 20.0);
        // Each click finishes its own document, so nothing is left open on the printer afterwards.
        QVERIFY(!printer().hasPendingDocument());

        // The checks on the recorded jobs run before this point, so they still run on machines
        // without pdftotext.
        if (!havePdfToText())
            QSKIP("pdftotext is not installed");
        const auto first = printedWords(scope.host.printed[0]);
        const auto second = printedWords(scope.host.printed[1]);
        QCOMPARE(first.size(), 1);
        QCOMPARE(first[0].text, QString("first"));
        QCOMPARE(second.size(), 2);
        QCOMPARE(second[0].text, QString("second"));
        QCOMPARE(second[1].text, QString("line"));
        // Word boxes grow with the face size: 20 against 14 points.
        const double ratio = second[0].height / first[0].height;
        QVERIFY2(qAbs(ratio - 20.0 / 14.0) < 0.08, qPrintable(QString::number(ratio)));
    }

    void printCenterPrintsAnEmptyDocument()
    {
        test::HostScope scope;
        frmprntcnr& f = rt().show<frmprntcnr>();
        QTest::mouseClick(f.Command1, Qt::LeftButton);
        QCOMPARE(scope.host.printed.size(), 1);
        // Printing with an empty text area still produces a job made of one empty line.
        QCOMPARE(test::FakeHost::lines(scope.host.printed[0]), QStringList{""});
        QCOMPARE(printer().fontSize(), 20.0);
        if (!havePdfToText())
            QSKIP("pdftotext is not installed");
        int pages = 0;
        // The rendered PDF has one page but no words on it.
        QVERIFY(printedWords(scope.host.printed[0], &pages).isEmpty());
        QCOMPARE(pages, 1);
    }

    void printCenterVersionThenCopyright()
    {
        test::HostScope scope;
        frmprntcnr& f = rt().show<frmprntcnr>();
        QList<int> openWhileShowing;
        // The hook runs while each message box is up. At that point the box is already in
        // messages, so the recorded count is that box's position: 1, then 2.
        scope.host.duringMessage = [&](const test::FakeHost::Message&) {
            openWhileShowing << scope.host.messages.size();
        };
        // Clicking the version label shows both boxes from this one click.
        QTest::mouseClick(f.Label2, Qt::LeftButton);
        // Each box came up only after the one before it was closed.
        QCOMPARE(openWhileShowing, (QList<int>{1, 2}));
        QCOMPARE(scope.host.messages.size(), 2);
        QCOMPARE(scope.host.messages[0].text, QString("Zorva Print Center v 3.0"));
        QVERIFY(scope.host.messages[1].text.contains("Copyright"));
        QVERIFY(scope.host.messages[1].text.contains("Zorva"));
        for (const auto& m : scope.host.messages) {
            // Both boxes use the OK style and the same title.
            QCOMPARE(m.style, int(MsgOk));
            QCOMPARE(m.title, QString("Zorva Homescape"));
        }
    }

    // ------------------------------------------------------------ profiler

    void profilerTexts_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QRect>("place");
        // Label10 is declared empty; profilerBuildTextTwiceIsTheSame shows a click on Label9
        // filling it.
        QTest::newRow("Label10") << "Label10" << "" << pixels(0, 5280, 3255, 855);
        QTest::newRow("Label9") << "Label9" << "3.6 (B252)" << pixels(3480, 5760, 1095, 255);
        QTest::newRow("Label8") << "Label8" << "System File: 11.1" << pixels(4680, 2400, 1095, 855);
        QTest::newRow("Label7") << "Label7" << "Build: 8A23" << pixels(3720, 2400, 855, 255);
        QTest::newRow("Label6") << "Label6" << "Zorva Homescpe version: 11.1" << pixels(1920, 2400, 1575, 375);
        QTest::newRow("Label5") << "Label5" << "System Version:   11.1" << pixels(120, 2400, 1575, 495);
        QTest::newRow("Label4") << "Label4" << "System Information:" << pixels(2880, 1200, 2415, 255);
        QTest::newRow("Label3") << "Label3" << "Drives Installed:" << pixels(720, 4320, 1695, 375);
        QTest::newRow("Label2") << "Label2" << "Disk Information:" << pixels(2040, 3720, 3495, 255);
        QTest::newRow("Label1") << "Label1" << "Zorva System Profiler" << pixels(840, 120, 4935, 615);
    }
    void profilerTexts()
    {
        QFETCH(QString, label);
        QFETCH(QString, caption);
        QFETCH(QRect, place);
        test::HostScope scope;
        Form8& f = rt().get<Form8>();
        // control<Label> looks the label up by its object name. The QVERIFY stops the row if no
        // such label exists.
        auto* l = f.control<Label>(label);
        QVERIFY(l);
        QCOMPARE(l->caption(), caption);
        QCOMPARE(l->geometry(), place);
        // Every profiler label shares the window's LightGrey background.
        QCOMPARE(backColor(l), LightGrey);
    }

    void profilerAsDeclared()
    {
        test::HostScope scope;
        Form8& f = rt().show<Form8>();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        QCOMPARE(f.caption(), QString("Zorva System Profiler"));
        QCOMPARE(f.backColor(), LightGrey);
        QCOMPARE(f.client()->size(), QSize(414, 416));
        QCOMPARE(f.Label1->font().pointSizeF(), 24.0);
        QVERIFY(f.Label10->font().bold());
        QCOMPARE(f.Label10->font().pointSizeF(), 12.0);
        QCOMPARE(f.Command1->caption(), QString("Quit"));
        QCOMPARE(f.Command1->geometry(), pixels(5040, 5760, 855, 375));
        QVERIFY(f.Command1->graphical());
        // Each picture box must have an image loaded, no frame and the window's background colour.
        for (PictureBox* p : {f.Picture1, f.Picture2, f.Picture3}) {
            QVERIFY2(!p->picture().isNull(), qPrintable(p->objectName()));
            QCOMPARE(p->frameShape(), QFrame::NoFrame);
            QCOMPARE(backColor(p), LightGrey);
        }
        QCOMPARE(f.Picture1->geometry(), pixels(120, 120, 615, 615));
        QCOMPARE(f.Picture2->geometry(), pixels(1080, 3720, 495, 495));
        QCOMPARE(f.Picture3->geometry(), pixels(1920, 960, 735, 615));
        // The two rules run across the whole window, above the labels.
        for (auto [line, y] : {std::pair{f.Line2, 1680}, std::pair{f.Line1, 3600}}) {
            const QRect g = line->geometry();
            QVERIFY(g.left() <= 0 && g.right() >= f.client()->width() - 1);
            QVERIFY(g.top() <= px(y) && g.bottom() >= px(y));
            QVERIFY(g.height() <= 8);
        }
        // The rules are also checked as drawn: at the left edge, the middle and the right edge,
        // each rule's row must be black.
        const QImage shot = f.client()->grab().toImage();
        for (int y : {px(1680), px(3600)})
            for (int x : {2, 200, f.client()->width() - 3})
                QCOMPARE(QColor(shot.pixel(x, y)), QColor(Qt::black));
    }

    void profilerListsTheDrives()
    {
        test::HostScope scope;
        QTemporaryDir dir;
        // Two volumes are supplied: the root, and the temporary directory, which stands for a
        // second drive.
        const QList<Volume> vols{{"/", "ext4", "/dev/sda2", ""}, {dir.path(), "ext4", "/dev/sdb1", ""}};
        // DriveList reads these volumes instead of the machine's own. The lambda refers to vols,
        // so it must not run after this test returns.
        DriveList::setVolumeSource([&] { return vols; });
        const QString cwd = QDir::currentPath();
        // The working directory is switched only while the profiler is shown, so the drive list
        // picks the temporary directory as the current drive. It is put back right after.
        QDir::setCurrent(dir.path());
        Form8& f = rt().show<Form8>();
        QDir::setCurrent(cwd);
        QCOMPARE(f.Drive1->geometry(), pixels(2400, 4320, 3615, 315));
        QCOMPARE(backColor(f.Drive1), LightGrey);
        QCOMPARE(f.Drive1->count(), 2);
        QCOMPARE(f.Drive1->drive(), dir.path());   // the current drive
        // Picking another drive changes nothing else.
        const QImage before = f.client()->grab(QRect(0, 0, f.client()->width(), f.Drive1->y() - 1)).toImage();
        f.Drive1->setFocus();
        // The temporary directory is the second entry, so Up moves to the first one, "/".
        QTest::keyClick(f.Drive1, Qt::Key_Up);
        QCOMPARE(f.Drive1->drive(), QString("/"));
        QCOMPARE(f.client()->grab(QRect(0, 0, f.client()->width(), f.Drive1->y() - 1)).toImage(), before);
        QCOMPARE(f.Label10->caption(), QString());
        QVERIFY(scope.host.messages.isEmpty());
        // Choosing a drive opens no other form; only the profiler is loaded.
        QCOMPARE(rt().loadedForms().size(), 1);
        // Clears the injected source, so later tests don't see these two volumes.
        DriveList::setVolumeSource({});
    }

    void profilerBuildTextTwiceIsTheSame()
    {
        test::HostScope scope;
        // The desktop is shown so that closing the profiler later leaves the runtime running.
        rt().show<Form11>();
        Form8& f = rt().show<Form8>();
        QTest::mouseClick(f.Label9, Qt::LeftButton);
        const QString once = f.Label10->caption();
        QVERIFY(once.startsWith(" Build 252, "));
        QVERIFY(once.contains("Copyright"));
        // A second click on the version label replaces the build text instead of adding to it.
        QTest::mouseClick(f.Label9, Qt::LeftButton);
        QCOMPARE(f.Label10->caption(), once);
        QVERIFY(scope.host.messages.isEmpty());
        // Closed and shown again, the label is empty as declared.
        f.close();
        // Closing unloads the profiler, so showing it again builds a fresh Label10 with its
        // declared empty caption.
        QCOMPARE(rt().show<Form8>().Label10->caption(), QString());
    }

    // ------------------------------------------------------------ ending

    void quitButtonsEndHomescape_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("button");
        QTest::newRow("Q of the command prompt") << "frmcmd" << "Command1";
        QTest::newRow("Quit of the profiler") << "Form8" << "Command1";
    }
    // With the desktop, Applications and the tested window all open, its quit button must end the
    // whole runtime. That runs the quit hook and unloads every form.
    void quitButtonsEndHomescape()
    {
        QFETCH(QString, form);
        QFETCH(QString, button);
        test::HostScope scope;
        bool quit = false;
        // The hook only records that quitting happened; it is cleared at the end of the test.
        rt().setQuit([&] { quit = true; });
        Form11& desk = rt().show<Form11>();
        // The QPointer becomes null if the desktop widget is deleted, so the later check works
        // whether it is deleted or only hidden.
        QPointer<Form11> desktop(&desk);
        rt().show("Frmapps");
        Form* f = rt().show(form);
        QTest::mouseClick(f->control<CommandButton>(button), Qt::LeftButton);
        QVERIFY(rt().ended());
        QVERIFY(quit);
        QVERIFY(rt().loadedForms().isEmpty());
        // QTRY_VERIFY keeps polling, so the desktop may disappear some time after the click
        // returns.
        QTRY_VERIFY(desktop.isNull() || !desktop->isVisible());
        rt().setQuit({});
    }

    void printCenterHasNoQuit()
    {
        // Its close box closes it alone.
        test::HostScope scope;
        rt().show<Form11>();
        // Closing the print center unloads it. The desktop stays loaded and visible, and the
        // runtime keeps running.
        rt().show<frmprntcnr>().close();
        QVERIFY(!rt().loaded<frmprntcnr>());
        QVERIFY(!rt().ended());
        QVERIFY(rt().loaded<Form11>()->isVisible());
    }

    // ------------------------------------------------------------ callers

    void callersOpenTheirWindow_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("opens");
        QTest::addColumn<QString>("caption");
        QTest::newRow("desktop Command prompt") << "Form11" << "mnucmd" << "frmcmd" << "CMD";
        QTest::newRow("desktop System Profiler") << "Form11" << "mnuspr" << "Form8" << "Zorva System Profiler";
        QTest::newRow("System Folder Command prompt") << "Form14" << "Command1" << "frmcmd" << "CMD";
        QTest::newRow("Applications Print Center") << "Frmapps" << "Command1" << "frmprntcnr" << "Print Center";
        QTest::newRow("Applications Profiler") << "Frmapps" << "Command3" << "Form8" << "Zorva System Profiler";
    }
    void callersOpenTheirWindow()
    {
        QFETCH(QString, from);
        QFETCH(QString, control);
        QFETCH(QString, opens);
        QFETCH(QString, caption);
        test::HostScope scope;
        // The caller is shown by its registered name and returned as a plain Form.
        Form* caller = rt().show(from);
        // Entries are either command buttons found by name or, for menu items such as mnucmd,
        // QActions found by object name and triggered directly.
        auto activate = [&] {
            if (auto* b = caller->control<CommandButton>(control))
                QTest::mouseClick(b, Qt::LeftButton);
            else
                caller->findChild<QAction*>(control)->trigger();
        };
        activate();
        Form* shown = rt().loaded(opens);
        QVERIFY(shown);
        QVERIFY(shown->isVisible());
        QCOMPARE(shown->caption(), caption);
        QVERIFY(!shown->isModal());
        QVERIFY(caller->isVisible());
        // The opened window must be centred on its screen: its centre may be off by less than 30
        // pixels, counting the horizontal and vertical distances together.
        const QPoint centre = shown->screen()->geometry().center();
        QVERIFY2((shown->geometry().center() - centre).manhattanLength() < 30,
                 qPrintable(QString("%1,%2").arg(shown->geometry().center().x()).arg(shown->geometry().center().y())));
        // Shown again: the same window, not a second one (bringing it to
        // the front is the runtime's, tried under a real window manager).
        activate();
        // Opening it again returns the same loaded form. Only the caller and the opened window are
        // loaded, two in all.
        QCOMPARE(rt().loaded(opens), shown);
        QVERIFY(shown->isVisible());
        QCOMPARE(rt().loadedForms().size(), 2);
        QVERIFY(scope.host.messages.isEmpty());
        QCOMPARE(scope.host.beeps, 0);
    }
};

// Runs the tests with the program's title and version set to these values.
ZORVA_TEST_MAIN(TestUtilities, .title = "Zorva Homescape", .major = 11, .minor = 10, .revision = 8050)
#include "tst_utilities.moc"
