// Homescape's browser window comes from a module loaded on first use.
#include "fakehost.h"
#include "standin.h"
#include "testmain.h"
#include "shell/browserloader.h"
#include "shell/desktop.h"
#include "shell/shell.h"

#include <QFile>

using namespace zorva;
using namespace zorva::shell;

namespace {
// Path of the browser module as set at build time by ZORVA_BROWSER_MODULE; only the tests that
// expect a working browser window point the loader at it.
const QString Module = QStringLiteral(ZORVA_BROWSER_MODULE);
// Tells whether the web engine is in this process by looking for a mapped library whose path
// contains libQt6WebEngineCore; a mapped library stays mapped, so once true it stays true for the
// rest of the run.
bool engineLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    // Where /proc/self/maps cannot be opened, such as off Linux, the result is false rather than
    // an error.
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngineCore");
}
} // namespace

class TestBrowserModule : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function, so every test starts with the shell's forms registered.
    void init() { registerForms(); }

    // Runs first: until the window is shown, nothing of the engine is loaded.
    void desktopAloneLoadsNoEngine()
    {
        test::HostScope scope;
        rt().show<Form11>();
        QVERIFY(!engineLoaded());
        // The browser form is known by name even though its module, and with it the engine, has
        // not been loaded.
        QVERIFY(rt().knows("frmBrowser"));
    }

    void missingModuleIsReported_data()
    {
        QTest::addColumn<QString>("module");
        QTest::addColumn<QString>("says");
        // Not installed: the user is told which package brings it.
        QTest::newRow("no such file") << QString("/nonexistent/zorva-browser.so") << "Install the package zorva-browser";
        // The test program's own executable exists but is not the module, so loading fails for a
        // different reason than a missing file and gets a different message.
        QTest::newRow("not a module") << QString(QCoreApplication::applicationFilePath()) << "its module could not be loaded";
    }
    void missingModuleIsReported()
    {
        QFETCH(QString, module);
        QFETCH(QString, says);
        test::HostScope scope;
        setBrowserModulePath(module);
        Form11& d = rt().show<Form11>();
        // Command7 is the desktop button that opens the browser window, which starts the module
        // load.
        QTest::mouseClick(d.Command7, Qt::LeftButton);
        QVERIFY(!rt().loaded("frmBrowser"));
        // Exactly one error message and no browser form: the failure is reported once, and the
        // desktop stays up with the program still running.
        QCOMPARE(scope.host.messages.size(), 1);
        QCOMPARE(scope.host.messages[0].style, int(MsgError));
        QVERIFY(scope.host.messages[0].text.startsWith("Zorva Browser could not be started"));
        QVERIFY2(scope.host.messages[0].text.contains(says), qPrintable(scope.host.messages[0].text));
        QVERIFY(d.isVisible());
        QVERIFY(!rt().ended());
    }

    void moduleGivesTheWindow()
    {
        test::HostScope scope;
        setBrowserModulePath(Module);
        Form11& d = rt().show<Form11>();
        QTest::mouseClick(d.Command7, Qt::LeftButton);
        Form* b = rt().loaded("frmBrowser");
        QVERIFY(b);
        QVERIFY(b->isVisible());
        QVERIFY(b->control<QWidget>("frmbbrowse"));
        QVERIFY(scope.host.messages.isEmpty());
        // From here on the engine is mapped, which is why the engine-free check has to come
        // earlier in the class.
        QVERIFY(engineLoaded());
        // Shown again: the same window, brought to the front.
        QTest::mouseClick(d.Command7, Qt::LeftButton);
        // A second click finds the loaded form and returns the same pointer instead of making a
        // new window.
        QCOMPARE(rt().loaded("frmBrowser"), b);
    }

    void missingEngineHelperIsReported()
    {
        test::HostScope scope;
        setBrowserModulePath(Module);
        // Points QtWebEngine at a helper program that does not exist; the variable is cleared
        // right after show so it does not stay in the environment.
        qputenv("QTWEBENGINE_PROCESS_PATH", "/nonexistent/QtWebEngineProcess");
        Form* b = rt().show("frmBrowser");
        qunsetenv("QTWEBENGINE_PROCESS_PATH");
        // Showing by name gives a null pointer when the window could not be created.
        QVERIFY(!b);
        QCOMPARE(scope.host.messages.size(), 1);
        QCOMPARE(scope.host.messages[0].style, int(MsgError));
        QVERIFY(scope.host.messages[0].text.contains("QtWebEngineProcess"));
    }
};

ZORVA_TEST_MAIN(TestBrowserModule, .title = "Zorva Homescape", .major = 11, .minor = 10, .revision = 8050)
#include "tst_browsermodule.moc"
