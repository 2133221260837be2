// Homescape's splash and desktop window.
#include "fakehost.h"
#include "standin.h"
#include "testmain.h"
#include "shell/desktop.h"
#include "shell/shell.h"
#include "shell/splash.h"

#include <QThread>

using namespace zorva;
using namespace zorva::shell;

namespace {
// A window that the desktop opens by name.
using Form1 = test::StandIn<"Form1">;

// What a person sees of the desktop's controls.
struct Look {
    // Background colour of each named control in the client area, in the order findChildren
    // returns them.
    QList<Color> colours;
    // Whether each of those controls would be visible when the desktop is, which is false whenever
    // any parent is hidden.
    QList<bool> visible;
    QString notes;
    // The defaulted comparison checks all three fields, so two Looks are equal only if every
    // control has the same colour and visibility and the notes are the same.
    bool operator==(const Look&) const = default;
};
Look lookOf(Form11& d)
{
    Look l;
    // Walks every descendant of the client area, not just its direct children, so controls inside
    // frames are included.
    for (QWidget* w : d.client()->findChildren<QWidget*>(Qt::FindChildrenRecursively)) {
        // Unnamed widgets, such as a text box's own internal children, are left out so that only
        // declared controls are compared.
        if (w->objectName().isEmpty())
            continue;
        l.colours << backColor(w);
        l.visible << w->isVisibleTo(&d);
    }
    l.notes = d.btext->text();
    return l;
}
} // namespace

class TestDesktop : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        registerForms();
        rt().add<Form1>();
    }

    void splashAsDeclared()
    {
        test::HostScope scope;
        Form5& s = rt().show<Form5>();
        QVERIFY(s.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(s.Label1->caption(), QString("Welcome to Zorva System "));
        QCOMPARE(s.Label2->caption(), QString("Starting up........."));
        QCOMPARE(s.Label4->caption(), QString("Use Zorva File Copy  to copy a file very quickly"));
        QCOMPARE(s.Frame1->caption(), QString("Tips"));
        // The splash timer fires after 4550 ms; the tests emit Tick themselves instead of waiting.
        QCOMPARE(s.Timer1->interval(), 4550);
        QVERIFY(s.Timer1->enabled());
        // The picture box takes the size of its image.
        QCOMPARE(s.Picture1->size(), s.Picture1->picture().size());
        QVERIFY(!s.Picture1->picture().isNull());
    }

    void splashTimerReplacesSplashByDesktop()
    {
        test::HostScope scope;
        Form5& s = rt().show<Form5>();
        // A QPointer becomes null once the splash is deleted; deletion happens later in the event
        // loop, so the check after the tick has to wait with QTRY_VERIFY.
        QPointer<Form5> splash(&s);
        emit s.Timer1->Tick();
        QVERIFY(!rt().loaded<Form5>());
        QVERIFY(rt().loaded<Form11>() && rt().loaded<Form11>()->isVisible());
        QTRY_VERIFY(splash.isNull());
        QVERIFY(!rt().ended());
    }

    void clicksOnSplashPictureGiveOneDesktop()
    {
        test::HostScope scope;
        Form5& s = rt().show<Form5>();
        // Each click asks for the desktop, yet three clicks must give only one desktop window.
        for (int i = 0; i < 3; ++i)
            QTest::mouseClick(s.Picture1, Qt::LeftButton);
        Form11* d = rt().loaded<Form11>();
        QVERIFY(d && d->isVisible());
        QVERIFY(s.isVisible());          // the splash stays
        QVERIFY(s.Timer1->isActive());   // and its timer keeps running
        emit s.Timer1->Tick();
        QVERIFY(!rt().loaded<Form5>());
        // The tick unloads the splash but keeps the desktop the clicks opened rather than making
        // another.
        QCOMPARE(rt().loaded<Form11>(), d);
    }

    void desktopAsDeclared()
    {
        test::HostScope scope;
        Form11& d = rt().show<Form11>();
        QCOMPARE(d.caption(), QString("Zorva Homescape"));
        QCOMPARE(d.lbltime->caption(), QString("Time"));   // until the first tick
        QCOMPARE(d.btext->text(), QString());
        QCOMPARE(d.btext->maxLength(), 32767);
        // A 1 ms interval makes the clock tick as soon as the window is shown and again as soon as
        // the second changes.
        QCOMPARE(d.Timer1->interval(), 1);
        QCOMPARE(foreColor(d.lbltime), Color(MediumBlue));
        QCOMPARE(foreColor(d.Frame2), Color(Navy));
        for (QWidget* w : d.colouredControls())
            QCOMPARE(backColor(w), Color(LightGrey));
        // Frame1 starts 1320 twips left of the client area: btext at 1440 shows at 120.
        QCOMPARE(d.btext->mapTo(&d, QPoint(0, 0)).x(), px(120));
        // Every control stands inside the client area.
        for (QWidget* w : {static_cast<QWidget*>(d.Command7), static_cast<QWidget*>(d.Frame2), static_cast<QWidget*>(d.Frame3)}) {
            // The control's rectangle in client coordinates; contains() needs the whole rectangle
            // inside, not just its corner.
            const QRect r(w->mapTo(d.client(), QPoint(0, 0)), w->size());
            QVERIFY2(d.client()->rect().contains(r), qPrintable(w->objectName()));
        }
        QVERIFY(!d.Command4->picture().isNull());
        // A mask is set only when some pixels are transparent, so Command4 has one and Command1
        // has none.
        QVERIFY(!d.Command4->picture().mask().isNull());   // navy pixels are transparent
        QVERIFY(d.Command1->picture().mask().isNull());
        // The notes area shows the arrow, not the text cursor.
        QCOMPARE(d.btext->viewport()->cursor().shape(), Qt::ArrowCursor);
    }

    void menusAsDeclared_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QKeySequence>("shortcut");
        // Each row gives the action's object name, its caption with the & marking the mnemonic
        // letter, and its shortcut; an empty QKeySequence means no shortcut.
        QTest::newRow("mnuzors") << "mnuzors" << "&About Zorva System" << QKeySequence();
        QTest::newRow("bmab") << "bmab" << "About this &computer" << QKeySequence("Ctrl+A");
        QTest::newRow("mnudb") << "mnudb" << "&Dialboard" << QKeySequence();
        QTest::newRow("mnucmd") << "mnucmd" << "Command &prompt" << QKeySequence();
        QTest::newRow("mnuspr") << "mnuspr" << "System &Profiler" << QKeySequence();
        QTest::newRow("mqu") << "mqu" << "&Quit" << QKeySequence("Ctrl+Q");
        QTest::newRow("MNUnew") << "MNUnew" << "N&ew Window" << QKeySequence();
        QTest::newRow("MNWh") << "MNWh" << "White" << QKeySequence("Ctrl+H");
        QTest::newRow("mbw") << "mbw" << "Blue" << QKeySequence("Ctrl+B");
        QTest::newRow("bmg") << "bmg" << "Green" << QKeySequence("Ctrl+G");
        QTest::newRow("mnufilepr") << "mnufilepr" << "&Print Desktop" << QKeySequence("Ctrl+P");
        QTest::newRow("mnushut") << "mnushut" << "&Shutdown" << QKeySequence();
        QTest::newRow("mnuecopy") << "mnuecopy" << "&Copy a file" << QKeySequence();
        QTest::newRow("mnyvs") << "mnyvs" << "Hide desktop icons" << QKeySequence();
        QTest::newRow("mnyh") << "mnyh" << "Show desktop icons" << QKeySequence();
        QTest::newRow("muhlp") << "muhlp" << "Zorva System &Help" << QKeySequence("F1");
    }
    void menusAsDeclared()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QKeySequence, shortcut);
        test::HostScope scope;
        Form11& d = rt().get<Form11>();
        QAction* a = d.findChild<QAction*>(name);
        QVERIFY(a);
        QCOMPARE(a->text(), caption);
        QCOMPARE(a->shortcut(), shortcut);
    }

    void clockShowsHostTime()
    {
        test::HostScope scope;
        Form11& d = rt().show<Form11>();
        emit d.Timer1->Tick();
        // The first tick shows the fake host's time, which reads 14:30:15 at this point.
        QCOMPARE(d.lbltime->caption(), timeText(QTime(14, 30, 15)));
        scope.host.time = scope.host.time.addSecs(1);
        // Only the window's own timer runs after the host clock moves one second on, so the change
        // proves that timer keeps ticking.
        QTRY_COMPARE(d.lbltime->caption(), timeText(QTime(14, 30, 16)));   // the real timer ticks too

        // Clicking the clock shows the same text under the program's title.
        QTest::mouseClick(d.lbltime, Qt::LeftButton);
        QCOMPARE(scope.host.messages.size(), 1);
        QCOMPARE(scope.host.messages[0].text, d.lbltime->caption());
        // Style 0 is a plain message, unlike the error style 16 used when WordPad cannot be
        // started.
        QCOMPARE(scope.host.messages[0].style, 0);
        QCOMPARE(scope.host.messages[0].title, QString("Zorva Homescape"));
    }

    void clockShowsTheTimeAsSoonAsShown()
    {
        test::HostScope scope;
        // Shown at the start of a second, the time must be there well before
        // the next one begins: a first tick that waited for it would leave
        // "Time". Timed by the wall clock, which a loaded machine does not
        // stretch as it does QTRY's steps.
        while (QDateTime::currentMSecsSinceEpoch() % 1000 > 50)
            QThread::msleep(2);
        Form11& d = rt().show<Form11>();
        const qint64 shown = QDateTime::currentMSecsSinceEpoch();
        // The later of 50 ms after showing and 900 ms into the second it was shown in; shown at
        // 12000020 ms gives max(12000070, 12000900) = 12000900, while shown at 12000950 gives
        // max(12001000, 12000900) = 12001000.
        const qint64 deadline = qMax(shown + 50, shown - shown % 1000 + 900);
        while (d.lbltime->caption() == "Time" && QDateTime::currentMSecsSinceEpoch() < deadline) {
            // Timer events are handled only here, so the first tick can come in while the test
            // waits.
            QCoreApplication::processEvents();
            QThread::msleep(1);
        }
        QCOMPARE(d.lbltime->caption(), timeText(QTime(14, 30, 15)));
    }

    void colourCommands_data()
    {
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<Color>("colour");
        QTest::newRow("white") << QStringList{"MNWh"} << Color(White);
        QTest::newRow("blue") << QStringList{"mbw"} << Color(Blue);
        QTest::newRow("green") << QStringList{"bmg"} << Color(Green);
        // Rows with two commands check that the last colour chosen wins, whatever was chosen
        // before.
        QTest::newRow("white then blue") << QStringList{"MNWh", "mbw"} << Color(Blue);
        QTest::newRow("green then white") << QStringList{"bmg", "MNWh"} << Color(White);
    }
    void colourCommands()
    {
        QFETCH(QStringList, commands);
        QFETCH(Color, colour);
        test::HostScope scope;
        Form11& d = rt().show<Form11>();
        // The notes background, the form background and the clock text colour are taken before the
        // commands so the test can show that colour commands leave them unchanged.
        const Color notes = backColor(d.btext);
        const Color form = d.backColor();
        const Color clockText = foreColor(d.lbltime);
        for (const QString& c : commands)
            d.findChild<QAction*>(c)->trigger();
        for (QWidget* w : d.colouredControls())
            QVERIFY2(backColor(w) == colour, qPrintable(w->objectName()));
        // Checking the count as well keeps the loop above from passing on an empty list.
        QCOMPARE(d.colouredControls().size(), 13);
        QCOMPARE(backColor(d.btext), notes);
        QCOMPARE(d.backColor(), form);
        QCOMPARE(foreColor(d.lbltime), clockText);
        // The notes area shows its own background, not the frame's.
        QCOMPARE(d.btext->viewport()->grab().toImage().pixelColor(2, 2), toQColor(notes));
    }

    void hideAndShowIcons()
    {
        test::HostScope scope;
        Form11& d = rt().show<Form11>();
        d.btext->setText("my notes\nsecond line");
        // Notes text and a green background are set first so that the saved Look is not just the
        // starting state.
        d.bmg->trigger();
        const Look before = lookOf(d);
        d.mnyh->trigger();                    // showing what is shown changes nothing
        QVERIFY(lookOf(d) == before);
        // Hiding twice must still be undone by a single show further down.
        d.mnyvs->trigger();
        d.mnyvs->trigger();
        for (QWidget* w : d.iconControls())
            QVERIFY(!w->isVisible());
        // The client area is empty: nothing of the frame's children shows.
        for (QWidget* w : {static_cast<QWidget*>(d.Command5), static_cast<QWidget*>(d.Frame2)})
            QVERIFY(!w->isVisibleTo(&d));
        d.mnyh->trigger();
        QVERIFY(lookOf(d) == before);
        // Hiding and showing the icons leaves the notes text as it was.
        QCOMPARE(d.btext->text(), QString("my notes\nsecond line"));
    }

    void printNotes_data()
    {
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QStringList>("lines");
        // Empty notes still print one empty line rather than nothing.
        QTest::newRow("empty") << "" << QStringList{""};
        QTest::newRow("one line") << "hello" << QStringList{"hello"};
        // An empty line between two others and a trailing space are printed as they are.
        QTest::newRow("line breaks kept") << "a\n\nb " << QStringList{"a", "", "b "};
    }
    void printNotes()
    {
        QFETCH(QString, notes);
        QFETCH(QStringList, lines);
        test::HostScope scope;
        Form11& d = rt().show<Form11>();
        d.btext->setText(notes);
        // Clicking Label4 prints the notes; each click adds one page to the fake host's printed
        // list.
        QTest::mouseClick(d.Label4, Qt::LeftButton);
        QCOMPARE(scope.host.printed.size(), 1);
        QCOMPARE(test::FakeHost::lines(scope.host.printed[0]), lines);
        // This page at the size the printer had; the next at 20 points.
        for (const PrintItem& i : scope.host.printed[0])
            QCOMPARE(i.fontSize, Printer::DefaultFontSize);
        QTest::mouseClick(d.Label4, Qt::LeftButton);
        QCOMPARE(scope.host.printed.size(), 2);
        for (const PrintItem& i : scope.host.printed[1])
            QCOMPARE(i.fontSize, 20.0);
    }

    void printDesktopIsOnePictureOfTheClientArea()
    {
        test::HostScope scope;
        Form11& d = rt().show<Form11>();
        d.mnufilepr->trigger();
        QCOMPARE(scope.host.printed.size(), 1);
        QCOMPARE(scope.host.printed[0].size(), 1);
        const PrintItem& page = scope.host.printed[0][0];
        QCOMPARE(page.kind, PrintItem::Kind::Image);
        // Dividing by the device pixel ratio gives the image's logical size, which can be compared
        // with the client area's size on high-density screens.
        QCOMPARE(page.image.size() / page.image.devicePixelRatio(), d.client()->size());
    }

    void buttonsAndLabels()
    {
        test::HostScope scope;
        Form11& d = rt().show<Form11>();
        QTest::mouseClick(d.Command5, Qt::LeftButton);
        QCOMPARE(scope.host.launches.size(), 1);
        QCOMPARE(scope.host.launches[0].commandLine, QString("write.exe"));
        // WordPad is started minimized, so the desktop stays in front.
        QCOMPARE(scope.host.launches[0].state, WindowState::Minimized);

        QTest::mouseClick(d.Label1, Qt::LeftButton);
        QCOMPARE(scope.host.messages.size(), 1);
        QVERIFY(scope.host.messages[0].text.contains("2002"));
        QCOMPARE(scope.host.messages[0].title, QString("Zorva Homescape"));

        d.MNUnew->trigger();   // does nothing
        QCOMPARE(scope.host.messages.size(), 1);
        // New Window opens no form: the desktop is still the only loaded form.
        QCOMPARE(rt().loadedForms().size(), 1);
    }

    void wordPadThatCannotStartLeavesTheDesktop()
    {
        test::HostScope scope;
        // Listed programs fail to start on the fake host, so clicking Command5 shows an error
        // instead of launching.
        scope.host.unstartable << "write.exe";
        Form11& d = rt().show<Form11>();
        QTest::mouseClick(d.Command5, Qt::LeftButton);
        QCOMPARE(scope.host.messages.size(), 1);
        QCOMPARE(scope.host.messages[0].style, 16);
        QCOMPARE(scope.host.messages[0].title, QString("Zorva Homescape"));
        QVERIFY(d.isVisible());
        QVERIFY(!rt().ended());
    }

    void menuShortcutsWinOverTheNotes()
    {
        test::HostScope scope;
        Form11& d = rt().show<Form11>();
        // Key events reach the menu shortcuts only once the window is active, so the test waits
        // for that before typing.
        QVERIFY(QTest::qWaitForWindowActive(&d));
        d.btext->setFocus();
        QTest::keyClicks(d.btext, "abc");
        // In a text box Ctrl+A would select all; here the About this computer shortcut takes it
        // and opens Form1, leaving the text unselected and unchanged.
        QTest::keyClick(d.btext, Qt::Key_A, Qt::ControlModifier);
        QVERIFY(rt().loaded<Form1>() && rt().loaded<Form1>()->isVisible());
        QCOMPARE(d.btext->text(), QString("abc"));
        QVERIFY(!d.btext->textCursor().hasSelection());
        // Ctrl+B belongs to the Blue menu command and recolours the frames even while the notes
        // have the focus.
        QTest::keyClick(d.btext, Qt::Key_B, Qt::ControlModifier);
        QCOMPARE(backColor(d.Frame1), Color(Blue));
    }

    void quitEndsEverything()
    {
        test::HostScope scope;
        // Form1 is opened first so Quit has to end the program while another window is still open,
        // unlike closing the desktop below.
        rt().show<Form1>();
        Form11& d = rt().show<Form11>();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        QTest::keyClick(&d, Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(rt().ended());
        QVERIFY(rt().loadedForms().isEmpty());
    }

    void closingDesktopKeepsProgramWhileAnotherWindowIsOpen()
    {
        test::HostScope scope;
        Form11& d = rt().show<Form11>();
        Form1& other = rt().show<Form1>();
        // Closing the desktop unloads it, but the program goes on while Form1 is open and ends
        // only when that last window is closed.
        d.close();
        QVERIFY(!rt().loaded<Form11>());
        QVERIFY(!rt().ended());
        other.close();
        QVERIFY(rt().ended());
    }
};

// The title given here is the one the tests expect as the title of the desktop's messages.
ZORVA_TEST_MAIN(TestDesktop, .title = "Zorva Homescape", .major = 11, .minor = 10, .revision = 8050)
#include "tst_desktop.moc"
