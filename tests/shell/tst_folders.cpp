// The folder windows and the shutdown dialog.
#include "fakehost.h"
#include "standin.h"
#include "testmain.h"
#include "shell/desktop.h"
#include "shell/folders.h"
#include "shell/shell.h"
#include "shell/shutdown.h"

using namespace zorva;
using namespace zorva::shell;

namespace {
// Windows the folders open by name, built in other libraries.
using Form12 = test::StandIn<"Form12">;
using Form7 = test::StandIn<"Form7">;

// Adds the type only when knows() does not yet report its Name, so init() can call this before
// every test without adding the same type twice.
template <class F> void standIn()
{
    if (!rt().knows(QString::fromLatin1(F::Name)))
        rt().add<F>();
}

// Looks a command button up by name on the given form; a missing one ends the whole run through
// qFatal with the name in the message, before mouseClick could receive a null pointer.
CommandButton* button(Form* f, const QString& name)
{
    auto* b = f->control<CommandButton>(name);
    if (!b)
        qFatal("no button %s", qPrintable(name));
    return b;
}
} // namespace

class TestFolders : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs this before each test function, so every test starts with the forms registered
    // and with Form12 and Form7 known by name, which the rows that open them need.
    void init()
    {
        registerForms();
        standIn<Form12>();
        standIn<Form7>();
    }

    // Each row names the form shown, the caption it must have, the button clicked, the form that
    // click must load and that form's caption; an empty last column, used for Form12 and Form7,
    // skips the caption check.
    void buttonOpens_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("opens");
        QTest::addColumn<QString>("opensCaption");
        QTest::newRow("desktop Zorva HD") << "Form11" << "Zorva Homescape" << "Command1" << "Form3" << "Zorva HD";
        QTest::newRow("desktop Zorva Works 7") << "Form11" << "Zorva Homescape" << "Command2" << "Form4" << "Zorva Works";
        QTest::newRow("desktop Recycle Bin") << "Form11" << "Zorva Homescape" << "Command4" << "FrmTrash" << "Trash";
        QTest::newRow("HD Applications") << "Form3" << "Zorva HD" << "Command5" << "Frmapps" << "Applications";
        QTest::newRow("HD System Folder") << "Form3" << "Zorva HD" << "Command4" << "Form14" << "System Folder";
        QTest::newRow("HD Zorva Works") << "Form3" << "Zorva HD" << "Command2" << "Form12" << "";
        QTest::newRow("Works Zorva Works") << "Form4" << "Zorva Works" << "Command1" << "Form12" << "";
        QTest::newRow("System Folder Command prompt") << "Form14" << "System Folder" << "Command1" << "frmcmd" << "CMD";
        QTest::newRow("Applications Print Center") << "Frmapps" << "Applications" << "Command1" << "frmprntcnr" << "Print Center";
        QTest::newRow("Applications Notejot") << "Frmapps" << "Applications" << "Command2" << "Form7" << "";
        QTest::newRow("Applications Profiler") << "Frmapps" << "Applications" << "Command3" << "Form8" << "Zorva System Profiler";
    }
    void buttonOpens()
    {
        QFETCH(QString, form);
        QFETCH(QString, caption);
        QFETCH(QString, control);
        QFETCH(QString, opens);
        QFETCH(QString, opensCaption);
        // Each test builds its own scope, and the beeps, launches and messages checked below are
        // read from its host.
        test::HostScope scope;
        Form* f = rt().show(form);
        QCOMPARE(f->caption(), caption);
        // The target must not be loaded before the click, so the checks after it show that the
        // click itself loaded it.
        QVERIFY(!rt().loaded(opens));
        QTest::mouseClick(button(f, control), Qt::LeftButton);
        Form* shown = rt().loaded(opens);
        QVERIFY(shown);
        QVERIFY(shown->isVisible());
        if (!opensCaption.isEmpty())
            QCOMPARE(shown->caption(), opensCaption);
        // Opening another window leaves the clicked folder open, with no beep and nothing started
        // on the host.
        QVERIFY(f->isVisible());
        QCOMPARE(scope.host.beeps, 0);
        QVERIFY(scope.host.launches.isEmpty());
        // A second click only brings the same window forward.
        QTest::mouseClick(button(f, control), Qt::LeftButton);
        // Comparing the pointer shows that no second copy was loaded under the same name.
        QCOMPARE(rt().loaded(opens), shown);
    }

    // Rows for buttons that open no window: each expects either one beep or one host launch of the
    // named command line, never both.
    void buttonBeepsOrLaunches_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("beeps");
        QTest::addColumn<QString>("launched");
        QTest::newRow("HD Zorva Draw 10") << "Form3" << "Command1" << 1 << "";
        QTest::newRow("Trash Zorva Works") << "FrmTrash" << "Command2" << 1 << "";
        QTest::newRow("HD Zorva Notepad") << "Form3" << "Command3" << 0 << "notepad.exe";
    }
    void buttonBeepsOrLaunches()
    {
        QFETCH(QString, form);
        QFETCH(QString, control);
        QFETCH(int, beeps);
        QFETCH(QString, launched);
        test::HostScope scope;
        Form* f = rt().show(form);
        // Counted before the click and compared at the end, so a beep or a launch must neither
        // load nor unload any form.
        const int before = rt().loadedForms().size();
        QTest::mouseClick(button(f, control), Qt::LeftButton);
        QCOMPARE(scope.host.beeps, beeps);
        if (launched.isEmpty()) {
            QVERIFY(scope.host.launches.isEmpty());
        } else {
            QCOMPARE(scope.host.launches.size(), 1);
            QCOMPARE(scope.host.launches[0].commandLine, launched);
            // The command is started minimised.
            QCOMPARE(scope.host.launches[0].state, WindowState::Minimized);
        }
        QCOMPARE(rt().loadedForms().size(), before);
        // Neither a beep nor a successful start shows a message box.
        QVERIFY(scope.host.messages.isEmpty());
    }

    void notepadThatCannotStart()
    {
        test::HostScope scope;
        // Putting the command line on the host's unstartable list makes the start fail, which must
        // end in one error message naming the file while the folder stays open and the program
        // keeps running.
        scope.host.unstartable << "notepad.exe";
        Form3& hd = rt().show<Form3>();
        QTest::mouseClick(hd.Command3, Qt::LeftButton);
        QCOMPARE(scope.host.messages.size(), 1);
        QCOMPARE(scope.host.messages[0].style, int(MsgError));
        QVERIFY(scope.host.messages[0].text.contains("notepad.exe"));
        QVERIFY(hd.isVisible());
        QVERIFY(!rt().ended());
    }

    void statusLines()
    {
        // 23 blanks between the two halves, as on the old folder windows.
        test::HostScope scope;
        // Worked length: 6 characters of "1 file", 23 blanks and 17 of the free-space text make
        // 46; Form3's Label2 uses a shorter wording with no padding.
        const QString oneFile = "1 file" + QString(23, ' ') + "4.85 GB available";
        QCOMPARE(rt().get<Form4>().Label1->caption(), oneFile);
        QCOMPARE(rt().get<FrmTrash>().Label1->caption(), oneFile);
        QCOMPARE(rt().get<Form3>().Label2->caption(), QString("5 files, 4.8 GB left"));
    }

    void restartKeepsTheDesktopAsItWas()
    {
        test::HostScope scope;
        // The desktop is given text, and bmg and mnyvs are triggered, before Shutdown; after
        // Command2 of the dialog the checks below expect the same text, Command5 green, Frame1
        // hidden and Timer1 running.
        Form11& desk = rt().show<Form11>();
        desk.btext->setText("buy milk\nring Ann");
        desk.bmg->trigger();
        desk.mnyvs->trigger();
        Form3& hd = rt().show<Form3>();
        desk.mnushut->trigger();
        // Dereferenced at once: triggering mnushut must have loaded Form2.
        Form2& shut = *rt().loaded<Form2>();
        QVERIFY(shut.isVisible());

        QTest::mouseClick(shut.Command2, Qt::LeftButton);
        QVERIFY(!rt().ended());
        // The loaded desktop object itself is kept rather than a new one built, and the open Form3
        // stays visible.
        QCOMPARE(rt().loaded<Form11>(), &desk);
        QVERIFY(desk.isVisible());
        QCOMPARE(desk.btext->text(), QString("buy milk\nring Ann"));
        QCOMPARE(backColor(desk.Command5), Green);
        QVERIFY(!desk.Frame1->isVisibleTo(&desk));
        QVERIFY(desk.Timer1->isActive());
        QVERIFY(hd.isVisible());
        // The dialog stays loaded, hidden, and comes back on the next Shutdown.
        QCOMPARE(rt().loaded<Form2>(), &shut);
        QVERIFY(!shut.isVisible());
        desk.mnushut->trigger();
        QCOMPARE(rt().loaded<Form2>(), &shut);
        QVERIFY(shut.isVisible());
    }

    void restartAfterTheDesktopWasClosed()
    {
        test::HostScope scope;
        // Here the desktop is closed while the dialog is open; Command2 must then load a new
        // Form11 in its initial state, dropping both the text and whatever mbw changed.
        Form11* desk = &rt().show<Form11>();
        desk->btext->setText("lost with the window");
        desk->mbw->trigger();
        desk->mnushut->trigger();
        Form2& shut = *rt().loaded<Form2>();
        // Watches the closed window so the test can see when the object itself is destroyed.
        QPointer<Form11> old(desk);
        desk->close();
        QVERIFY(!rt().loaded<Form11>());
        QVERIFY(!rt().ended());   // the dialog is still open

        QTest::mouseClick(shut.Command2, Qt::LeftButton);
        QVERIFY(!rt().ended());
        Form11* fresh = rt().loaded<Form11>();
        QVERIFY(fresh);
        // Polled through the event loop, since the old window may be destroyed after the click
        // returns.
        QTRY_VERIFY(old.isNull());
        QVERIFY(fresh->isVisible());
        QCOMPARE(fresh->btext->text(), QString());
        for (QWidget* w : fresh->colouredControls())
            QCOMPARE(backColor(w), LightGrey);
        QVERIFY(fresh->Frame1->isVisibleTo(fresh));
        // Polled, so a clock update after the window shows still counts.
        QTRY_COMPARE(fresh->lbltime->caption(), currentTimeText());
        QVERIFY(!shut.isVisible());
    }

    void shutdownEndsTheProgram()
    {
        test::HostScope scope;
        Form11& desk = rt().show<Form11>();
        rt().show<Form3>();
        rt().show<Frmapps>();
        desk.mnushut->trigger();
        // Command1 of the dialog ends the program and unloads every form, the two folder windows
        // included.
        QTest::mouseClick(rt().loaded<Form2>()->Command1, Qt::LeftButton);
        QVERIFY(rt().ended());
        QVERIFY(rt().loadedForms().isEmpty());
    }

    void closingTheDialogDoesNothingElse()
    {
        test::HostScope scope;
        Form11& desk = rt().show<Form11>();
        desk.mnushut->trigger();
        // Closing Form2 from its own frame only unloads it: the desktop stays, the program runs on
        // and no message appears.
        rt().loaded<Form2>()->close();
        QVERIFY(!rt().loaded<Form2>());
        QVERIFY(desk.isVisible());
        QVERIFY(!rt().ended());
        QVERIFY(scope.host.messages.isEmpty());
    }

    void windowsAsDeclared()
    {
        // Folder windows are centred, sizable, light grey; buttons show their pictures.
        test::HostScope scope;
        for (const char* name : {"Form3", "Form4", "FrmTrash", "Form14", "Frmapps", "Form2"}) {
            Form* f = rt().get(name);
            QVERIFY2(f, name);
            QCOMPARE(f->backColor(), LightGrey);
            QVERIFY2(!f->windowIcon().isNull(), name);
            // Sizable means no fixed-size hint and a minimum size different from the maximum.
            QVERIFY2(!(f->windowFlags() & Qt::MSWindowsFixedSizeDialogHint) && f->minimumSize() != f->maximumSize(), name);
            for (auto* b : f->findChildren<CommandButton*>()) {
                QVERIFY(b->graphical());
                QCOMPARE(backColor(b), LightGrey);
                // Form4's button and the dialog's two have no picture.
                const bool plain = QString(name) == "Form4" || QString(name) == "Form2";
                // A picture is expected on every button of the other four forms and on none of
                // Form4's or Form2's.
                QCOMPARE(b->picture().isNull(), plain);
            }
        }
        QVERIFY(!rt().get<Form2>().Picture1->picture().isNull());
        QVERIFY(!rt().get<Form3>().client()->picture().isNull());
    }
};

ZORVA_TEST_MAIN(TestFolders, .title = "Zorva Homescape", .major = 11, .minor = 10, .revision = 8050)
#include "tst_folders.moc"
