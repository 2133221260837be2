// About this computer: the labels filled by clicks.
#include "fakehost.h"
#include "standin.h"
#include "testmain.h"
#include "smallapps/machinfo.h"
#include "smallapps/smallapps.h"

using namespace zorva;
using namespace zorva::smallapps;

namespace {
// Homescape's desktop, which stays when the window is closed.
using Other = test::StandIn<"Other">;
} // namespace

// Each test shows Form1, clicks its labels or scroll bars, and checks the captions, the version
// numbers and the host's side effects.
class TestMachinfo : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        registerForms();
        rt().add<Other>();
    }

    void clickFillsLabel_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("expected");
        QTest::newRow("short version") << "Label3" << "Version 11.10";
        QTest::newRow("full version") << "Label26" << "Version 11.10.8050";
        // The program folder label must show the running test's own directory.
        QTest::newRow("program folder") << "Label22" << QCoreApplication::applicationDirPath();
    }
    void clickFillsLabel()
    {
        QFETCH(QString, label);
        QFETCH(QString, expected);
        test::HostScope scope;
        Form1& f = rt().show<Form1>();
        auto* l = f.control<Label>(label);
        QVERIFY(l);
        QCOMPARE(l->caption(), QString());
        // Each click lands at (3, 3), inside the label even when its caption is empty. A second
        // click must leave the same text, not append to it.
        QTest::mouseClick(l, Qt::LeftButton, {}, QPoint(3, 3));
        QCOMPARE(l->caption(), expected);
        QTest::mouseClick(l, Qt::LeftButton, {}, QPoint(3, 3));
        QCOMPARE(l->caption(), expected);
        // Only the clicked label changes.
        for (const char* other : {"Label3", "Label26", "Label22"})
            if (label != other)
                QCOMPARE(f.control<Label>(other)->caption(), QString());
    }

    void versionFollowsTheRunningProgram()
    {
        test::HostScope scope;
        // The version is changed only around the two clicks and restored before the comparisons,
        // so a failing QCOMPARE still leaves app() as it was.
        const AppInfo saved = app();
        app().major = 7;
        app().minor = 0;
        app().revision = 220;
        Form1& f = rt().show<Form1>();
        QTest::mouseClick(f.Label3, Qt::LeftButton, {}, QPoint(3, 3));
        QTest::mouseClick(f.Label26, Qt::LeftButton, {}, QPoint(3, 3));
        app() = saved;
        // The short form keeps only major and minor, "7.0"; the full form adds the revision,
        // "7.0.220".
        QCOMPARE(f.Label3->caption(), QString("Version 7.0"));
        QCOMPARE(f.Label26->caption(), QString("Version 7.0.220"));
    }

    void reopenedWindowIsEmptyAgain()
    {
        test::HostScope scope;
        rt().show<Other>();
        Form1& f = rt().show<Form1>();
        QTest::mouseClick(f.Label26, Qt::LeftButton, {}, QPoint(3, 3));
        // Showing an already shown form returns the same instance and leaves its captions
        // untouched.
        rt().show<Form1>();   // already shown: labels as they are
        QCOMPARE(f.Label26->caption(), QString("Version 11.10.8050"));
        f.close();
        QVERIFY(!rt().loaded<Form1>());
        QCOMPARE(rt().show<Form1>().Label26->caption(), QString());
    }

    void scrollBarsMoveFreely()
    {
        test::HostScope scope;
        Form1& f = rt().show<Form1>();
        QStringList before;
        for (Label* l : f.findChildren<Label*>())
            before << l->caption();
        for (HScrollBar* bar : {f.HScroll3, f.HScroll1, f.HScroll2}) {
            QCOMPARE(bar->minimum(), 0);
            QCOMPARE(bar->maximum(), 100);
            QCOMPARE(bar->value(), 0);
            // Each bar runs from 0 to 100 and starts at 0. A single step adds 10 and a page step
            // adds 1, so the value goes 0, 10, 11.
            bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            QCOMPARE(bar->value(), 10);
            bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
            QCOMPARE(bar->value(), 11);
        }
        QStringList after;
        for (Label* l : f.findChildren<Label*>())
            after << l->caption();
        // Moving the bars changes no label, shows no message and makes no beep.
        QCOMPARE(after, before);
        QVERIFY(scope.host.messages.isEmpty());
        QCOMPARE(scope.host.beeps, 0);
    }

    void memoryTooltips()
    {
        test::HostScope scope;
        Form1& f = rt().get<Form1>();
        // The three memory labels carry fixed tooltip texts, checked on a form taken with get.
        QCOMPARE(f.Label6->toolTip(), QString("This application currently uses 12.5 MB of memory"));
        QCOMPARE(f.Label7->toolTip(), QString("This application currently uses 1.1 MB of memory"));
        QCOMPARE(f.Label9->toolTip(), QString("This application currently uses 650 KB of memory"));
    }
};

// These title and version numbers are the ones clickFillsLabel expects: "Version 11.10" and
// "Version 11.10.8050".
ZORVA_TEST_MAIN(TestMachinfo, .title = "Zorva System 11", .major = 11, .minor = 10, .revision = 8050)
#include "tst_machinfo.moc"
