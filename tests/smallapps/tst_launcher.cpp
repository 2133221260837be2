// ZorvaLaunch: which button starts what.
#include "fakehost.h"
#include "testmain.h"
#include "smallapps/launcher/launcher.h"

using namespace zorva;
using namespace zorva::launcher;

// Each test shows the launcher's Form1 and clicks its buttons. The fake host records the programs
// started and any error boxes.
class TestLauncher : public QObject {
    Q_OBJECT
private slots:
    void init() { registerForms(); }

    void buttonLaunches_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("commandLine");
        QTest::newRow("upper Wordpad") << "Command6" << "write.exe";
        // Command10 is expected to start nothing at all, unlike the lower Paint button, Command7.
        QTest::newRow("upper Paint does nothing") << "Command10" << "";
        QTest::newRow("upper Notepad") << "Command5" << "notepad.exe";
        QTest::newRow("lower Notepad") << "Command9" << "notepad.exe";
        QTest::newRow("lower Paint") << "Command7" << "pbrush.exe";
        QTest::newRow("lower Wordpad") << "Command8" << "write.exe";
    }
    void buttonLaunches()
    {
        QFETCH(QString, control);
        QFETCH(QString, commandLine);
        test::HostScope scope;
        Form1& f = rt().show<Form1>();
        auto* b = f.control<CommandButton>(control);
        QVERIFY(b);
        // Each click starts one more instance.
        QTest::mouseClick(b, Qt::LeftButton);
        QTest::mouseClick(b, Qt::LeftButton);
        // An empty command line marks a button that launches nothing, so the host's launch list
        // must stay empty after both clicks.
        if (commandLine.isEmpty()) {
            QVERIFY(scope.host.launches.isEmpty());
        } else {
            QCOMPARE(scope.host.launches.size(), 2);
            for (const auto& l : scope.host.launches) {
                QCOMPARE(l.commandLine, commandLine);
                // Every launched program is asked to start minimized.
                QCOMPARE(l.state, WindowState::Minimized);
            }
        }
        QVERIFY(scope.host.messages.isEmpty());
        QCOMPARE(scope.host.beeps, 0);
        QVERIFY(f.isVisible());
        QVERIFY(!rt().ended());
    }

    void programThatCannotStart()
    {
        test::HostScope scope;
        // Marks pbrush.exe as a program the fake host fails to start, so the lower Paint button
        // meets an error.
        scope.host.unstartable << "pbrush.exe";
        Form1& f = rt().show<Form1>();
        QTest::mouseClick(f.Command7, Qt::LeftButton);
        QCOMPARE(scope.host.messages.size(), 1);
        // The failure is reported in one error-style box that has the launcher's title and names
        // the program.
        QCOMPARE(scope.host.messages[0].style, int(MsgError));
        QCOMPARE(scope.host.messages[0].title, QString("ZorvaLaunch XP 2003"));
        QVERIFY(scope.host.messages[0].text.contains("pbrush.exe"));
        QVERIFY(f.isVisible());
        QVERIFY(!rt().ended());
        // The other buttons still work.
        QTest::mouseClick(f.Command9, Qt::LeftButton);
        // Two launches are recorded: the failed pbrush.exe attempt and then notepad.exe. No
        // further message box appears.
        QCOMPARE(scope.host.launches.size(), 2);
        QCOMPARE(scope.host.messages.size(), 1);
    }

    void closingTheWindowEndsTheProgram()
    {
        test::HostScope scope;
        Form1& f = rt().show<Form1>();
        // The launcher is the only form loaded, and closing it ends the runtime.
        f.close();
        QVERIFY(rt().ended());
    }
};

// Runs the tests with the launcher's title and version 3.0.0.
ZORVA_TEST_MAIN(TestLauncher, .title = "ZorvaLaunch XP 2003", .major = 3, .minor = 0, .revision = 0)
#include "tst_launcher.moc"
