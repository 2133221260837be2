// The countdown splash: five ticks, the viewer on the first, gone on the fifth.
#include "fakehost.h"
#include "testmain.h"
#include "photoframe/photoframe.h"
#include "photoframe/splash.h"
#include "photoframe/viewer.h"
#include "platform/runtime/owner.h"

#include <QPointer>
#include <QSignalSpy>
#include <QWindow>

using namespace zorva;
using namespace zorva::photoframe;

class TestCountdown : public QObject {
    Q_OBJECT

    // The splash as the program starts it, its timer taken over by the test:
    // ticks are delivered one by one as the runtime delivers them.
    static Form1& start()
    {
        Form1& s = rt().show<Form1>();
        [&] { QCOMPARE(s.tmrCountDown->interval(), 1000); }();
        s.tmrCountDown->setInterval(24 * 3600 * 1000);
        return s;
    }
    static void tick(Form1& s) { rt().tick(s.tmrCountDown); }

private slots:
    void init() { registerForms(); }

    void theCardAsDeclared()
    {
        test::HostScope scope;
        Form1& s = start();
        QCOMPARE(s.size(), QSize(383, 217));
        QVERIFY(s.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(s.tmrCountDown->enabled());
        QCOMPARE(s.lblCountDown->caption(), QString("5"));
        QCOMPARE(s.Label9->caption(), QString("Zorva "));
        QCOMPARE(s.Label4->caption(), QString("Photoframe v 2002"));
        QCOMPARE(s.Label6->caption(), QString("zorva"));
        QCOMPARE(foreColor(s.lblCountDown), Yellow);
        QCOMPARE(foreColor(s.Label9), Color(0x000040C0));
        // The labels lie on the picture: no background of their own, as wide as their text.
        QVERIFY(!s.Label1->autoFillBackground());
        const QImage card = s.grab().toImage();
        const QImage picture(":/photoframe/splash.png");
        QCOMPARE(card.pixelColor(2, 2), picture.pixelColor(2, 2));
        // The count stands between "...go away in" and "seconds", clear of both.
        QVERIFY(s.Label1->geometry().right() < s.lblCountDown->x());
        QVERIFY(s.lblCountDown->geometry().right() < s.Label3->x());
        QVERIFY(s.lblCountDown->width() > 5);   // grown from its declared 75 twips to fit the digit
    }

    void countsDownShowingTheViewerOnceAndLeaving()
    {
        test::HostScope scope;
        QSignalSpy loads(&rt(), &Runtime::formLoaded);
        Form1& s = start();
        QPointer<Form1> splash(&s);
        QVERIFY(!rt().loaded<Form2>());

        tick(s);
        QCOMPARE(s.lblCountDown->caption(), QString("4"));
        QVERIFY(rt().loaded<Form2>());
        Form2& v = *rt().loaded<Form2>();
        QVERIFY(v.isVisible());
        QVERIFY(s.isVisible());
        // The splash stays above the viewer.
        QCOMPARE(ownerOf(s), &v);
        QVERIFY(s.windowHandle());
        QCOMPARE(s.windowHandle()->transientParent(), v.windowHandle());

        for (const char* count : {"3", "2", "1"}) {
            tick(s);
            QCOMPARE(s.lblCountDown->caption(), QString(count));
            QVERIFY(s.isVisible());
        }
        tick(s);
        QVERIFY(!s.tmrCountDown->enabled());
        QVERIFY(!rt().loaded<Form1>());
        QTRY_VERIFY(splash.isNull());
        QVERIFY(v.isVisible());
        QVERIFY(!rt().ended());

        QStringList names;
        for (const auto& args : loads)
            names << args.at(0).toString();
        QCOMPARE(names, (QStringList{"Form1", "Form2"}));   // the viewer loaded exactly once
    }

    void cannotBeDismissedEarly()
    {
        test::HostScope scope;
        Form1& s = start();
        QTest::mouseClick(s.client(), Qt::LeftButton, {}, QPoint(100, 100));
        QTest::mouseClick(s.Label6, Qt::LeftButton);
        QTest::keyClick(&s, Qt::Key_Escape);
        QTest::keyClick(&s, Qt::Key_Return);
        QVERIFY(s.isVisible());
        QCOMPARE(s.lblCountDown->caption(), QString("5"));
        QVERIFY(!rt().loaded<Form2>());
    }

    void exitYesDuringTheCountEndsEverything()
    {
        test::HostScope scope;
        Form1& s = start();
        tick(s);
        tick(s);
        Form2& v = *rt().loaded<Form2>();
        const QPointer<Form1> splash(&s);
        const QPointer<Form2> viewer(&v);
        scope.host.answers = {ResultYes};
        QTest::mouseClick(v.Command2, Qt::LeftButton);
        QVERIFY(rt().ended());
        QVERIFY(!rt().loaded<Form1>());
        QVERIFY(!rt().loaded<Form2>());
        // Both windows go, whichever the end closes first (the splash's owner
        // once took the end through its hide and the other window stayed).
        QTRY_VERIFY(splash.isNull() && viewer.isNull());
    }

    void exitNoDuringTheCountGoesOn()
    {
        test::HostScope scope;
        Form1& s = start();
        tick(s);
        Form2& v = *rt().loaded<Form2>();
        scope.host.answers = {ResultNo};
        QTest::mouseClick(v.Command2, Qt::LeftButton);
        QVERIFY(!rt().ended());
        QVERIFY(s.isVisible() && v.isVisible());
        tick(s);
        QCOMPARE(s.lblCountDown->caption(), QString("3"));
    }

    void closingTheViewerDuringTheCountTakesTheSplashAlong()
    {
        test::HostScope scope;
        Form1& s = start();
        tick(s);
        Form2& v = *rt().loaded<Form2>();
        QVERIFY(v.close());
        QVERIFY(!rt().loaded<Form2>());
        QVERIFY(!rt().loaded<Form1>());
        QVERIFY(rt().ended());   // no window left
    }
};

ZORVA_TEST_MAIN(TestCountdown, .title = "Zorva Photoframe", .major = 2002, .minor = 0, .revision = 0)
#include "tst_countdown.moc"
