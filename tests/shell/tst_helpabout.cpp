// The help window, the about box with its system-information start, and the licence window.
#include "fakehost.h"
#include "testmain.h"
#include "platform/host/commands.h"
#include "platform/host/registry.h"
#include "shell/about.h"
#include "shell/desktop.h"
#include "shell/folders.h"
#include "shell/help.h"
#include "shell/licence.h"
#include "shell/shell.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <optional>

using namespace zorva;
using namespace zorva::shell;

// Registered as metatypes so QTest::addColumn and QFETCH can carry optional byte arrays and
// KeyRead results in data rows.
Q_DECLARE_METATYPE(std::optional<QByteArray>)
Q_DECLARE_METATYPE(zorva::shell::frmAbout::KeyRead)

namespace {
// Kept as QString so it compares directly with the key paths the host records in regOpens.
const QString SysInfoKeyPath = QString::fromLatin1(SysInfoKey);
const QString LocationKey = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location");
// The exact text of the message expected whenever system information is not started.
const QString Unavailable = QStringLiteral("System Information Is Unavailable At This Time");

// Splits on CR LF and drops the empty piece a final CR LF leaves, so "a\r\nb\r\n" gives two lines,
// not three; empty text gives an empty list.
QStringList crlfLines(const QString& text)
{
    QStringList lines = text.split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Records a form's caption and its Label7's each time it is shown.
class ShowWatch : public QObject {
public:
    QStringList captions, label7;
    // Installed only on frmAbout, so the cast to Form and the Label7 lookup assume that form;
    // returning false lets every Show event go on as usual.
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Show) {
            auto* f = static_cast<Form*>(o);
            captions << f->caption();
            label7 << f->control<Label>("Label7")->caption();
        }
        return false;
    }
};

// Turns the number into the bytes of a number value by way of a signed cast, so 0xFFFFFFFF is read
// back as -1 and 0x80000000 as -2147483648, as the rows expect.
QByteArray dword(quint32 n)
{
    return RegistryValue::number(qint32(n)).data;
}
} // namespace

class TestHelpAbout : public QObject {
    Q_OBJECT
private slots:
    void init() { registerForms(); }

    // ---------------------------------------------------------------- help

    void helpTextExact()
    {
        // Pins the help text exactly: 1087 characters in 18 lines, each ended by CR LF, the last
        // one included.
        const QString text = Form6::helpText();
        QCOMPARE(text.size(), 1087);
        QCOMPARE(text.count(QStringLiteral("\r\n")), 18);
        QCOMPARE(text.count(QLatin1Char('\n')), 18);   // no line end but CR LF
        QCOMPARE(text.count(QLatin1Char('\r')), 18);
        QVERIFY(text.endsWith(QStringLiteral("\r\n")));
        const QStringList lines = crlfLines(text);
        QCOMPARE(lines.size(), 18);
        const QList<int> empty{2, 4, 5, 7, 9, 11};
        for (int i = 1; i <= 18; ++i)
            QCOMPARE(lines[i - 1].isEmpty(), empty.contains(i));
        // The first line ends in exactly one blank, not two.
        QVERIFY(lines[0].endsWith(QStringLiteral("buttons. ")));
        QVERIFY(!lines[0].endsWith(QStringLiteral("  ")));
        QVERIFY(lines[2].contains(QStringLiteral("installed Zorva System  and")));
        QVERIFY(lines[7].contains(QStringLiteral("copied  to")));
        QVERIFY(lines[7].contains(QStringLiteral("the \" copy file to target directory button\"")));
        QVERIFY(lines[16].startsWith(QStringLiteral("Using Applications:  To open")));
        QCOMPARE(lines[12], QString("Red- ctrl-r"));
        QCOMPARE(lines[15], QString("yellow- ctrl-y"));
        QCOMPARE(text.count(QStringLiteral("  ")), 3);   // the three doubled blanks, no more
    }

    void helpAsDeclared()
    {
        test::HostScope scope;
        Form6& h = rt().show<Form6>();
        QCOMPARE(h.caption(), QString("Zorva System Help"));
        QCOMPARE(h.backColor(), LightGrey);
        QVERIFY(!h.windowIcon().isNull());
        QVERIFY(!h.client()->picture().isNull());
        QCOMPARE(h.client()->cursor().shape(), Qt::BitmapCursor);
        QVERIFY(h.minimumSize() != h.maximumSize());   // sizable
        QCOMPARE(h.declaredWindowSize(), QSize(792, 528));

        // The text box shows the help text, line for line, and can be edited.
        QCOMPARE(h.Text1->text(), QString(Form6::helpText()).replace("\r\n", "\n"));
        QVERIFY(h.Text1->multiLine());
        QVERIFY(!h.Text1->isReadOnly());
        QCOMPARE(h.Text1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(h.Text1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(h.Text1->geometry(), QRect(0, 64, 777, 401));
        QCOMPARE(backColor(h.Text1), LightGrey);

        QCOMPARE(h.Label1->caption(), QString("Zorva System help"));
        QCOMPARE(h.Label1->font().pointSizeF(), 18.0);
        QCOMPARE(h.Label3->caption(), QString("4.1"));
        QCOMPARE(h.Label2->caption(), QString("Quit"));
        QVERIFY(!h.Picture1->picture().isNull());
        QCOMPARE(h.Picture1->geometry(), QRect(0, 0, 57, 33));
        for (QWidget* w : {(QWidget*)h.Picture1, (QWidget*)h.Label1, (QWidget*)h.Label2, (QWidget*)h.Label3})
            QCOMPARE(backColor(w), LightGrey);
        // "Quit" is whole inside the window.
        QVERIFY(h.client()->rect().contains(h.Label2->geometry()));
    }

    void helpFromTheDesktop()
    {
        test::HostScope scope;
        Form11& d = rt().show<Form11>();
        // F1 opens help; triggering it again must return the same loaded Form6, not a second one.
        QCOMPARE(d.muhlp->shortcut(), QKeySequence(Qt::Key_F1));
        d.muhlp->trigger();
        Form6* h = rt().loaded<Form6>();
        QVERIFY(h && h->isVisible());
        d.muhlp->trigger();
        QCOMPARE(rt().loaded<Form6>(), h);
    }

    void helpCopyright()
    {
        test::HostScope scope;
        Form6& h = rt().show<Form6>();
        QTest::mouseClick(h.Label3, Qt::LeftButton);
        QCOMPARE(scope.host.messages.size(), 1);
        QCOMPARE(scope.host.messages[0].style, int(MsgOk));
        QCOMPARE(scope.host.messages[0].title, QString("Zorva Homescape"));
        QVERIFY(scope.host.messages[0].text.contains("Zorva Software"));
        QVERIFY(scope.host.messages[0].text.contains("1998-2002"));
        QVERIFY(h.isVisible());
    }

    void helpQuitEndsHomescape()
    {
        test::HostScope scope;
        rt().show<Form11>();
        rt().show<Form3>();
        rt().show<frmAbout>();
        rt().show<Dialog>();
        Form6& h = rt().show<Form6>();
        // Clicking Quit ends the whole program at once, unloading the desktop, a folder, the about
        // box and the licence, with no message asking first.
        QTest::mouseClick(h.Label2, Qt::LeftButton);
        QVERIFY(rt().ended());
        QVERIFY(rt().loadedForms().isEmpty());
        QVERIFY(scope.host.messages.isEmpty());
    }

    void helpEditsAreLostOnClosing()
    {
        test::HostScope scope;
        rt().show<Form11>();
        Form6* h = &rt().show<Form6>();
        h->Text1->setText("scribbled over");
        // With the desktop still loaded, closing Form6 unloads it without ending the program; the
        // next show builds it afresh from helpText, so the edit is gone.
        h->close();
        QVERIFY(!rt().loaded<Form6>());
        QVERIFY(!rt().ended());
        h = &rt().show<Form6>();
        QCOMPARE(h->Text1->text(), QString(Form6::helpText()).replace("\r\n", "\n"));
    }

    // --------------------------------------------------------------- about

    void aboutLoad()
    {
        test::HostScope scope;
        Form11& d = rt().show<Form11>();
        // What the window and Label7 read when the window first shows.
        ShowWatch seen;
        // The filter goes on in the formLoaded handler, before the window is first shown, so
        // ShowWatch sees that first Show; disconnecting right after the trigger keeps later loads
        // in this test unwatched.
        const auto watch = connect(&rt(), &Runtime::formLoaded, this, [&](const QString& name) {
            if (name == "frmAbout")
                rt().loaded(name)->installEventFilter(&seen);
        });
        d.mnuzors->trigger();
        disconnect(watch);
        frmAbout* a = rt().loaded<frmAbout>();
        QVERIFY(a && a->isVisible());
        QCOMPARE(a->caption(), QString("About Zorva Homescape"));
        // Matches the major, minor and revision given to ZORVA_TEST_MAIN at the end of this file:
        // 11, 10 and 8050.
        QCOMPARE(a->lblVersion->caption(), QString("Version 11.10.8050"));
        for (Label* l : {a->Label5, a->Label6, a->Label7})
            QCOMPARE(l->caption(), QString("Zorva"));
        QCOMPARE(a->Label3->caption(), QString("Zorva System 11"));
        QCOMPARE(a->Label3->font().pointSizeF(), 13.5);
        QVERIFY(a->Label1->caption().contains("2001-2002"));
        QVERIFY(a->Label1->caption().contains("Zorva Software"));
        QCOMPARE(a->cmdOK->caption(), QString("&OK"));
        QCOMPARE(a->cmdSysInfo->caption(), QString("&System Info..."));
        QVERIFY(a->cmdOK->graphical() && a->cmdSysInfo->graphical());
        for (Label* l : a->findChildren<Label*>())
            QCOMPARE(backColor(l), LightGrey);
        QVERIFY(!a->picIcon->picture().isNull());
        QCOMPARE(a->picIcon->size(), a->picIcon->picture().size());   // AutoSize
        QCOMPARE(a->Line1->property("Index").toInt(), 1);
        QCOMPARE(a->Line1->geometry().center().y(), px(2160));
        QCOMPARE(a->client()->cursor().shape(), Qt::BitmapCursor);
        QVERIFY(a->minimumSize() != a->maximumSize());
        // Exactly one Show was seen, and at that moment the caption and Label7 already held their
        // final text.
        QCOMPARE(seen.captions, QStringList{"About Zorva Homescape"});
        QCOMPARE(seen.label7, QStringList{"Zorva"});

        // Closed and opened again, it loads again.
        a->close();
        // Closing unloads the about box, and triggering mnuzors again loads a new one with the
        // same text.
        QVERIFY(!rt().loaded<frmAbout>());
        d.mnuzors->trigger();
        QCOMPARE(rt().loaded<frmAbout>()->caption(), QString("About Zorva Homescape"));
        QCOMPARE(rt().loaded<frmAbout>()->Label7->caption(), QString("Zorva"));
    }

    void aboutOpensAtItsPlace()
    {
        test::HostScope scope;
        frmAbout& a = rt().show<frmAbout>();
        QCOMPARE(a.pos(), QPoint(157, 130));
        QCOMPARE(a.declaredWindowSize(), QSize(433, 330));
    }

    void okUnloadsTheAboutBox()
    {
        test::HostScope scope;
        Form11& d = rt().show<Form11>();
        d.mnuzors->trigger();
        // A QPointer, so the test can see when the unloaded form is actually destroyed;
        // QTRY_VERIFY polls the event loop for it.
        QPointer<frmAbout> a = rt().loaded<frmAbout>();
        QTest::mouseClick(a->cmdOK, Qt::LeftButton);
        QVERIFY(!rt().loaded<frmAbout>());
        QTRY_VERIFY(a.isNull());
        QVERIFY(d.isVisible());
        QVERIFY(!rt().ended());
    }

    void okOnTheLastWindowEndsTheProgram()
    {
        test::HostScope scope;
        frmAbout& a = rt().show<frmAbout>();
        // With the about box the only form loaded, OK ends the program.
        QTest::mouseClick(a.cmdOK, Qt::LeftButton);
        QVERIFY(rt().ended());
    }

    void licenceOpensOnceAndComesForward()
    {
        test::HostScope scope;
        frmAbout& a = rt().show<frmAbout>();
        // Label7 opens the licence; a second click and a double click bring that same Dialog
        // forward, which the kept text and the single visible top-level widget named Dialog show.
        QTest::mouseClick(a.Label7, Qt::LeftButton);
        Dialog* eula = rt().loaded<Dialog>();
        QVERIFY(eula && eula->isVisible());
        eula->Text1->setText("kept while open");
        QTest::mouseClick(a.Label7, Qt::LeftButton);
        QTest::mouseDClick(a.Label7, Qt::LeftButton);
        QCOMPARE(rt().loaded<Dialog>(), eula);
        QCOMPARE(eula->Text1->text(), QString("kept while open"));
        int dialogs = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            dialogs += w->objectName() == "Dialog" && w->isVisible();
        QCOMPARE(dialogs, 1);
        // Closing the about box leaves the licence open.
        a.close();
        QVERIFY(eula->isVisible());
        QVERIFY(!rt().ended());
    }

    // ------------------------------------------------------------- licence

    void licenceAsDeclared()
    {
        test::HostScope scope;
        // The licence is a fixed-size tool window with a close button only, and its box holds the
        // licence text with CR LF turned into LF.
        Dialog& e = rt().show<Dialog>();
        QCOMPARE(e.caption(), QString("EULA"));
        QCOMPARE(e.backColor(), LightGrey);
        const Qt::WindowFlags f = e.windowFlags();
        QCOMPARE(f & Qt::WindowType_Mask, Qt::Tool);   // a tool window, not in the task bar
        QVERIFY(f & Qt::WindowCloseButtonHint);
        QVERIFY(!(f & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(f & Qt::WindowMaximizeButtonHint));
        QCOMPARE(e.minimumSize(), e.maximumSize());   // fixed
        QVERIFY(e.Text1->multiLine());
        QVERIFY(!e.Text1->isReadOnly());
        QCOMPARE(e.Text1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(e.Text1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(e.Text1->geometry(), QRect(8, 8, 377, 305));
        QCOMPARE(e.Text1->text(), QString(Dialog::licenceText()).replace("\r\n", "\n"));
    }

    void licenceTextShape()
    {
        const QString text = Dialog::licenceText();
        // 5507 characters, where every LF and every CR belongs to a CR LF pair.
        QCOMPARE(text.size(), 5507);
        QCOMPARE(text.count(QLatin1Char('\n')), text.count(QStringLiteral("\r\n")));
        QCOMPARE(text.count(QLatin1Char('\r')), text.count(QStringLiteral("\r\n")));
        const QStringList lines = crlfLines(text);
        QVERIFY(lines.size() > 7);
        QCOMPARE(lines[0], QString());
        QCOMPARE(lines[1], QString("Zorva System 11"));
        QVERIFY(lines[2].contains("Zorva Software"));
        // The fourth line must be "Version 11.0, " followed by a day of one or two digits, a word
        // and a four-digit year.
        QVERIFY(QRegularExpression("^Version 11\\.0, \\d{1,2} \\w+ \\d{4}$").match(lines[3]).hasMatch());
        QCOMPARE(lines[4], QString());
        // The sixth line is a rule of at least 20 underscores.
        QVERIFY(QRegularExpression("^_{20,}$").match(lines[5]).hasMatch());
        QVERIFY(lines[6].contains("LICENCE AGREEMENT"));
        // It reads without sideways scrolling: no line is wider than the box.
        const QFontMetrics fm(toQFont(Font{}));
        for (const QString& l : lines)
            QVERIFY2(fm.horizontalAdvance(l) < 377 - 20, qPrintable(l));
    }

    void licenceClosesByItsBox()
    {
        test::HostScope scope;
        rt().show<frmAbout>();
        Dialog* e = &rt().show<Dialog>();
        e->Text1->setText("edited");
        e->close();
        QVERIFY(!rt().loaded<Dialog>());
        QVERIFY(!rt().ended());
        e = &rt().show<Dialog>();
        // The reopened box holds the full licence again; its length is the text's less one per CR,
        // since each CR LF shows as LF, so "a\r\nb" of 4 characters shows 3.
        QCOMPARE(e->Text1->text().size(), Dialog::licenceText().size() - Dialog::licenceText().count('\r'));
    }

    // ----------------------------------------------------- registry reading

    void getKeyValue_data()
    {
        QTest::addColumn<uint>("type");
        QTest::addColumn<std::optional<QByteArray>>("data");   // nullopt: the key does not open
        QTest::addColumn<frmAbout::KeyRead>("read");
        QTest::addColumn<QString>("value");
        using enum frmAbout::KeyRead;
        // 1024 bytes still read whole while 1025 give Unread with an empty value, so the buffer
        // limit lies between the two.
        const QByteArray long1024(1024, 'x');
        // 18 bytes count the trailing code 0 after the 17 characters of the path; the value read
        // stops before it.
        QTest::newRow("text ended by code 0") << uint(RegSz) << std::optional(QByteArray("/usr/bin/hardinfo", 18)) << Read << "/usr/bin/hardinfo";
        QTest::newRow("text without code 0") << uint(RegSz) << std::optional(QByteArray("C:\\MSINFO")) << Read << "C:\\MSINFO";
        QTest::newRow("text of 1024 bytes stays whole") << uint(RegSz) << std::optional(long1024) << Read << QString(long1024);
        // A code 0 in the last of 1024 bytes is cut off, leaving 1023 characters.
        QTest::newRow("1024 bytes ending in code 0") << uint(RegSz) << std::optional(QByteArray(1023, 'y') + '\0') << Read << QString(1023, 'y');
        QTest::newRow("text too long for the buffer") << uint(RegSz) << std::optional(QByteArray(1025, 'z')) << Unread << "";
        QTest::newRow("one code 0 alone") << uint(RegSz) << std::optional(QByteArray(1, '\0')) << Read << "";
        QTest::newRow("number 261") << uint(RegDword) << std::optional(dword(261)) << Read << "261";
        QTest::newRow("number 0xFFFFFFFF") << uint(RegDword) << std::optional(dword(0xFFFFFFFF)) << Read << "-1";
        QTest::newRow("number 0") << uint(RegDword) << std::optional(dword(0)) << Read << "0";
        QTest::newRow("number 0x80000000") << uint(RegDword) << std::optional(dword(0x80000000)) << Read << "-2147483648";
        QTest::newRow("number 0x01000000") << uint(RegDword) << std::optional(dword(0x01000000)) << Read << "16777216";
        // A type other than text or number still counts as Read yet leaves the value as it was,
        // which is why got starts as "as it was" below.
        QTest::newRow("another type") << 3u << std::optional(QByteArray("\x01\x02", 2)) << Read << "as it was";
        // An empty value is the one case reported as Broken; the value is cleared.
        QTest::newRow("length 0") << uint(RegSz) << std::optional(QByteArray()) << Broken << "";
        QTest::newRow("key cannot be opened") << uint(RegSz) << std::optional<QByteArray>() << Unread << "";
    }
    void getKeyValue()
    {
        QFETCH(uint, type);
        QFETCH(std::optional<QByteArray>, data);
        QFETCH(frmAbout::KeyRead, read);
        QFETCH(QString, value);
        test::HostScope scope;
        const QString key = "SOFTWARE\\Zorva\\Test";
        if (data)
            scope.host.registry.set(HKeyLocalMachine, key, "Value", RegistryValue{type, *data});
        else
            scope.host.unopenable.insert(key, RegAccessDenied);
        // Seeded so rows can tell a value left untouched from one cleared or set.
        QString got = "as it was";
        QCOMPARE(frmAbout::GetKeyValue(HKeyLocalMachine, key, "Value", got), read);
        QCOMPARE(got, value);
        // Each call opens the key exactly once, with options 0 and the access mask 0x2003F,
        // whether or not the open succeeds.
        QCOMPARE(scope.host.regOpens.size(), 1);
        QCOMPARE(scope.host.regOpens[0].root, HKeyLocalMachine);
        QCOMPARE(scope.host.regOpens[0].keyPath, key);
        QCOMPARE(scope.host.regOpens[0].options, 0u);
        QCOMPARE(scope.host.regOpens[0].access, 0x2003Fu);
        QCOMPARE(scope.host.registry.openKeys(), 0);   // every key opened is closed again
    }

    void getKeyValueMissingKeyOrValue()
    {
        test::HostScope scope;
        scope.host.registry.set(HKeyLocalMachine, "SOFTWARE\\A", "There", RegistryValue::text("x"));
        QString v = "old";
        // A missing key and a missing value both give Unread and clear the value, rather than
        // leaving "old".
        QCOMPARE(frmAbout::GetKeyValue(HKeyLocalMachine, "SOFTWARE\\B", "There", v), frmAbout::KeyRead::Unread);
        QCOMPARE(v, QString());
        v = "old";
        QCOMPARE(frmAbout::GetKeyValue(HKeyLocalMachine, "SOFTWARE\\A", "Missing", v), frmAbout::KeyRead::Unread);
        QCOMPARE(v, QString());
        QCOMPARE(frmAbout::GetKeyValue(HKeyLocalMachine, "software\\a", "THERE", v), frmAbout::KeyRead::Read);   // names compare without case
        QCOMPARE(v, QString("x"));
        QCOMPARE(scope.host.registry.openKeys(), 0);
    }

    // ------------------------------------------------ system information

    void startSysInfo_data()
    {
        QTest::addColumn<std::optional<QByteArray>>("pathValue");      // "PATH" of ...\MSINFO
        QTest::addColumn<uint>("pathType");
        QTest::addColumn<bool>("pathUnstartable");
        QTest::addColumn<std::optional<QByteArray>>("locationValue");  // "MSINFO" of ...\Shared Tools Location; "<dir>" is a folder
        QTest::addColumn<bool>("exeInFolder");
        QTest::addColumn<QString>("launched");                         // "<dir>" stands for the folder
        QTest::addColumn<bool>("message");
        QTest::addColumn<int>("keysOpened");
        using B = std::optional<QByteArray>;
        const B none;
        // Six bytes, the sixth being a code 0 after the five characters; "<dir>" is later replaced
        // by the temporary folder's path.
        const B dir(QByteArray("<dir>", 6));
        // Step 1 reads PATH under SysInfoKeyPath and stops there whenever that value is present,
        // read or broken, which keysOpened 1 shows; only its absence leads on to step 2 and a
        // second key.
        QTest::newRow("step 1 read and launched") << B(QByteArray("/usr/bin/hardinfo", 18)) << uint(RegSz) << false << dir << true
                                                  << "/usr/bin/hardinfo" << false << 1;
        // A failed start is still recorded as one launch, and is followed by the unavailable
        // message.
        QTest::newRow("step 1 read, launch fails") << B(QByteArray("/usr/bin/hardinfo", 18)) << uint(RegSz) << true << dir << true
                                                   << "/usr/bin/hardinfo" << true << 1;
        // A value of another type is read, yet nothing starts and step 2 is not tried.
        QTest::newRow("step 1 of another type") << B(QByteArray("\x01", 1)) << 3u << false << dir << true << "" << true << 1;
        // A value of length 0 is an error: step 2 is not tried, even where it would succeed.
        QTest::newRow("step 1 of length 0, step 2 there") << B(QByteArray()) << uint(RegSz) << false << dir << true << "" << true << 1;
        QTest::newRow("step 1 of length 0, no step 2") << B(QByteArray()) << uint(RegSz) << false << none << false << "" << true << 1;
        // Step 2 starts the file find file found: this host's separators, quoted whole.
        QTest::newRow("step 2 with MSINFO32.EXE") << none << uint(RegSz) << false << dir << true << "\"<dir>/MSINFO32.EXE\"" << false << 2;
        QTest::newRow("step 2, launch fails") << none << uint(RegSz) << true << dir << true << "\"<dir>/MSINFO32.EXE\"" << true << 2;
        // Without the file in the folder nothing starts and the message appears, after both keys
        // are opened.
        QTest::newRow("step 2 without MSINFO32.EXE") << none << uint(RegSz) << false << dir << false << "" << true << 2;
        QTest::newRow("neither value") << none << uint(RegSz) << false << none << false << "" << true << 2;
    }
    void startSysInfo()
    {
        QFETCH(std::optional<QByteArray>, pathValue);
        QFETCH(uint, pathType);
        QFETCH(bool, pathUnstartable);
        QFETCH(std::optional<QByteArray>, locationValue);
        QFETCH(bool, exeInFolder);
        QFETCH(QString, launched);
        QFETCH(bool, message);
        QFETCH(int, keysOpened);
        // A folder with blanks in its name, as Windows' own are.
        QTemporaryDir tmp(QDir::tempPath() + "/Shared Tools XXXXXX");
        QVERIFY(tmp.isValid());
        const QString dirText = tmp.path();
        // Written with a first line and the owner-execute bit, so the folder holds a file that can
        // be run.
        if (exeInFolder) {
            QFile exe(tmp.filePath("MSINFO32.EXE"));
            QVERIFY(exe.open(QIODevice::WriteOnly));
            exe.write("#!/bin/sh\n");
            QVERIFY(exe.setPermissions(exe.permissions() | QFileDevice::ExeOwner));
        }
        // The expected command line gets the real folder path, matching what is written to the
        // registry below.
        launched.replace("<dir>", dirText);

        test::HostScope scope;
        if (pathValue)
            scope.host.registry.set(HKeyLocalMachine, SysInfoKeyPath, "PATH", RegistryValue{pathType, *pathValue});
        if (locationValue) {
            // The same replacement on the raw bytes, in the local 8-bit encoding; the trailing
            // code 0 of "<dir>" is kept.
            const QByteArray text = QByteArray(*locationValue).replace("<dir>", dirText.toLocal8Bit());
            scope.host.registry.set(HKeyLocalMachine, LocationKey, "MSINFO", RegistryValue{RegSz, text});
        }
        // Only the exact expected command line is made unstartable, so a different line would
        // start and fail the launch check instead.
        if (pathUnstartable)
            scope.host.unstartable << launched;

        frmAbout& a = rt().show<frmAbout>();
        QTest::mouseClick(a.cmdSysInfo, Qt::LeftButton);

        if (launched.isEmpty()) {
            QVERIFY(scope.host.launches.isEmpty());
        } else {
            QCOMPARE(scope.host.launches.size(), 1);
            QCOMPARE(scope.host.launches[0].commandLine, launched);
            // System information is started in a normal window.
            QCOMPARE(scope.host.launches[0].state, WindowState::Normal);
            // What this host would run for it is the file itself.
            if (launched.contains(dirText)) {
                // resolveCommand splits the line as this host would run it; the quotes keep the
                // blanks in the folder name from splitting the path, leaving no arguments.
                const auto runs = resolveCommand(launched);
                QVERIFY(runs);
                QCOMPARE(runs->program, tmp.filePath("MSINFO32.EXE"));
                QCOMPARE(runs->arguments, QStringList());
            }
        }
        if (message) {
            QCOMPARE(scope.host.messages.size(), 1);
            QCOMPARE(scope.host.messages[0].text, Unavailable);
            QCOMPARE(scope.host.messages[0].style, int(MsgOk));
            QCOMPARE(scope.host.messages[0].title, QString("Zorva Homescape"));
        } else {
            QVERIFY(scope.host.messages.isEmpty());
        }
        QCOMPARE(scope.host.regOpens.size(), keysOpened);
        // Every row opens SysInfoKeyPath first, and the location key only as the second open.
        QCOMPARE(scope.host.regOpens[0].keyPath, SysInfoKeyPath);
        if (keysOpened > 1)
            QCOMPARE(scope.host.regOpens[1].keyPath, LocationKey);
        // No key is left open, whichever step ended the search.
        QCOMPARE(scope.host.registry.openKeys(), 0);
        // The about box stays open and the program runs on in every row.
        QVERIFY(a.isVisible());
        QVERIFY(!rt().ended());
    }

    void startSysInfoWhenTheFirstKeyRefusesAccess()
    {
        // A key that cannot be opened with the access asked for counts as missing.
        QTemporaryDir tmp;
        QFile exe(tmp.filePath("MSINFO32.EXE"));
        QVERIFY(exe.open(QIODevice::WriteOnly));
        test::HostScope scope;
        scope.host.registry.set(HKeyLocalMachine, SysInfoKeyPath, "PATH", RegistryValue::text("/usr/bin/hardinfo"));
        // The PATH value exists, but its key refuses access, so the search goes on to the location
        // key and starts the file found there.
        scope.host.unopenable.insert(SysInfoKeyPath, RegAccessDenied);
        scope.host.registry.set(HKeyLocalMachine, LocationKey, "MSINFO", RegistryValue::text(tmp.path()));
        // Called directly, with no about box loaded.
        frmAbout::StartSysInfo();
        QCOMPARE(scope.host.launches.size(), 1);
        QCOMPARE(scope.host.launches[0].commandLine, "\"" + tmp.path() + "/MSINFO32.EXE\"");
        QVERIFY(scope.host.messages.isEmpty());
    }

    void sysInfoClickedOften()
    {
        // Every click is one more start, as with any launcher; nothing piles up.
        test::HostScope scope;
        scope.host.registry.set(HKeyLocalMachine, SysInfoKeyPath, "PATH", RegistryValue::text("/usr/bin/hardinfo"));
        frmAbout& a = rt().show<frmAbout>();
        for (int i = 0; i < 3; ++i)
            QTest::mouseClick(a.cmdSysInfo, Qt::LeftButton);
        // One launch per click, three in all, with no key left open after the repeated reads.
        QCOMPARE(scope.host.launches.size(), 3);
        QCOMPARE(scope.host.registry.openKeys(), 0);
    }
};

ZORVA_TEST_MAIN(TestHelpAbout, .title = "Zorva Homescape", .major = 11, .minor = 10, .revision = 8050)
#include "tst_helpabout.moc"
