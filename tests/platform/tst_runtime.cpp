// The window runtime's lifetime rules, with small forms made for the purpose.
#include "fakehost.h"
#include "testmain.h"
#include "platform/zorva.h"

#include "platform/host/wait.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <atomic>
#include <stdexcept>
#include <thread>

using namespace zorva;

namespace {

// Counts Load events across every FormA instance; init resets it before each test.
int g_loads = 0;
// Records handler steps in the order they ran, and tests compare it as a whole.
QStringList g_log;

class FormA : public Form {
public:
    static constexpr const char* Name = "FormA";
    FormA() : Form({.caption = "A", .place = {0, 0, 3000, 2000}})
    {
        Text1 = make<TextBox>("Text1", "", {0, 0, 1500, 300});
        Command1 = make<CommandButton>("Command1", "Unload me", {0, 400, 1500, 300});
        Command2 = make<CommandButton>("Command2", "End", {0, 800, 1500, 300});
        // The tests enable the timer with setEnabled(true) before they count its ticks.
        Timer1 = timer("Timer1", 20, false);
        on(Command1, &CommandButton::Click, &FormA::on_Command1_Click);
        on(Command2, &CommandButton::Click, &FormA::on_Command2_Click);
        on(Timer1, &Timer::Tick, &FormA::on_Timer1_Timer);
    }
    void on_Form_Load() override { ++g_loads; }
    // The handler unloads its own form, then still reads Text1, which keeps its text, and shows
    // FormB before it returns. So a visible window exists when the handler ends.
    void on_Command1_Click()
    {
        rt().unload(this);
        g_log << "after unload: " + Text1->text();   // the handler goes on
        rt().show("FormB");
    }
    // endRunsNoFurtherHandler expects only "before end" in the log: end() does not come back into
    // this handler.
    void on_Command2_Click()
    {
        g_log << "before end";
        rt().end();
        g_log << "after end";   // never runs
    }
    void on_Timer1_Timer() { ++ticks; }
    TextBox* Text1;
    CommandButton* Command1;
    CommandButton* Command2;
    Timer* Timer1;
    int ticks = 0;
};

class FormB : public Form {
public:
    static constexpr const char* Name = "FormB";
    FormB() : Form({.caption = "B", .place = {0, 0, 3000, 2000}})
    {
        Label1 = make<Label>("Label1", "under", {0, 0, 2000, 600});
        Command1 = make<CommandButton>("Command1", "first", {0, 0, 1000, 300});
        Command2 = make<CommandButton>("Command2", "second", {0, 0, 1000, 300});
    }
    Label* Label1;
    CommandButton* Command1;
    CommandButton* Command2;
};

// Events raised inside other handlers: End from a nested Change, and
// handlers that fail.
class FormN : public Form {
public:
    static constexpr const char* Name = "FormN";
    FormN() : Form({.caption = "N", .place = {0, 0, 3000, 2000}})
    {
        Text1 = make<TextBox>("Text1", "", {0, 0, 1500, 300});
        Command1 = make<CommandButton>("Command1", "Set", {0, 400, 1500, 300});
        Timer1 = timer("Timer1", 20, false);
        on(Text1, &TextBox::Change, &FormN::on_Text1_Change);
        on(Command1, &CommandButton::Click, &FormN::on_Command1_Click);
        on(Timer1, &Timer::Tick, &FormN::on_Timer1_Timer);
    }
    // Runs nested inside Command1's Click, because setText raises Change. "end" ends the program
    // from the nested event, and "fail" throws out of it.
    void on_Text1_Change()
    {
        if (Text1->text() == "end")
            rt().end();
        if (Text1->text() == "fail")
            throw std::runtime_error("broken");
    }
    // The order of steps matters to the tests: the nested Change, then a beep, then FormB shown,
    // then the log line. The beep and "after beep" show whether the outer handler went on after
    // the nested one.
    void on_Command1_Click()
    {
        Text1->setText(next);
        beep();
        rt().show("FormB");
        g_log << "after beep";
    }
    void on_Timer1_Timer() { ++ticks; }
    TextBox* Text1;
    CommandButton* Command1;
    Timer* Timer1;
    QString next;
    int ticks = 0;
};

// A form whose Command1 waits through the one wait (as for a picture or a
// copy) while the test acts as the user; what the handler does after its
// wait is the test's too.
std::function<void()> g_meanwhile;
// Set to "unload H" or "end" to pick what FormW's handler does after its wait; any other text does
// nothing.
QString g_afterWait;

// Declared ahead because FormW::on_Command1_Click names FormH, and its body is defined after
// FormH.
class FormH;

class FormW : public Form {
public:
    static constexpr const char* Name = "FormW";
    FormW() : Form({.caption = "W", .place = {0, 0, 3000, 2000}})
    {
        Command1 = make<CommandButton>("Command1", "Wait", {0, 0, 1500, 300});
        Command2 = make<CommandButton>("Command2", "Other", {0, 400, 1500, 300});
        on(Command1, &CommandButton::Click, &FormW::on_Command1_Click);
        on(Command2, &CommandButton::Click, &FormW::on_Command2_Click);
    }
    void on_Command1_Click();
    void on_Command2_Click() { g_log << "W click"; }
    CommandButton* Command1;
    CommandButton* Command2;
};

// The form whose handlers are held.
class FormH : public Form {
public:
    static constexpr const char* Name = "FormH";
    FormH() : Form({.caption = "H", .place = {3000, 0, 3000, 2000}, .centre = false})
    {
        Text1 = make<TextBox>("Text1", "", {0, 0, 1500, 300});
        Command1 = make<CommandButton>("Command1", "Click", {0, 400, 1500, 300});
        Timer1 = timer("Timer1", 10, false);
        on(Text1, &TextBox::Change, &FormH::on_Text1_Change);
        on(Command1, &CommandButton::Click, &FormH::on_Command1_Click);
        on(Timer1, &Timer::Tick, &FormH::on_Timer1_Timer);
    }
    void on_Form_Resize() override { g_log << "H resize"; }
    void on_Text1_Change() { g_log << "H change " + Text1->text(); }
    void on_Command1_Click() { g_log << "H click"; }
    // The timer turns itself off first, so one enable gives one logged tick.
    void on_Timer1_Timer()
    {
        Timer1->setEnabled(false);
        g_log << "H tick";
    }
    TextBox* Text1;
    CommandButton* Command1;
    Timer* Timer1;
};

void FormW::on_Command1_Click()
{
    g_log << "wait";
    // Work that lasts until the test has done what the user does meanwhile.
    auto done = std::make_shared<std::atomic<bool>>(false);
    // The first lambda polls the flag on another thread until the test's steps are done. The third
    // runs on the waiting side after 0 ms: it plays those steps, then sets the flag, which ends
    // the work and lets the wait return. The flag is shared through a shared_ptr and is atomic
    // because two threads use it.
    awaitOffGuiThread(
        [done] {
        while (!*done)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    },
        std::nullopt, [done](Waiting& wait) {
        wait.after(0, [done] {
            g_meanwhile();
            *done = true;
        });
    });
    // Logged only when the wait returns into this handler; the "End during the wait" row expects
    // it missing.
    g_log << "waited";
    if (g_afterWait == "unload H")
        rt().unload<FormH>();
    else if (g_afterWait == "end")
        rt().end();
}

} // namespace

class TestRuntime : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function: it resets the globals and registers the three forms again.
    void init()
    {
        g_loads = 0;
        g_log.clear();
        rt().add<FormA>();
        rt().add<FormB>();
        rt().add<FormN>();
    }

    // The nested Change handler calls end(). No beep and an empty log show that the outer Click
    // handler stopped there as well.
    void endInANestedEventLeavesTheOuterHandler()
    {
        test::HostScope scope;
        FormN& n = rt().show<FormN>();
        n.next = "end";
        QTest::mouseClick(n.Command1, Qt::LeftButton);
        QVERIFY(rt().ended());
        QCOMPARE(scope.host.beeps, 0);
        QVERIFY(g_log.isEmpty());
        QVERIFY(!rt().inHandler());
    }

    void failingHandlerLeavesTheRuntimeWorking()
    {
        test::HostScope scope;
        FormN& n = rt().show<FormN>();
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("handler failed.*broken"));
        // A handler that throws is logged as a critical message and ends handler state, so later
        // events are not held behind it.
        rt().dispatch([] { throw std::runtime_error("broken"); });
        QVERIFY(!rt().inHandler());
        // Ticks are delivered again, not queued for ever.
        n.Timer1->setEnabled(true);
        QTRY_VERIFY(n.ticks >= 2);
        n.Timer1->setEnabled(false);
        // A nested one is left alone; the outer handler goes on.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("handler failed.*broken"));
        // This time the nested Change throws. Its failure is logged, and the outer Click goes on
        // to beep and log "after beep".
        n.next = "fail";
        QTest::mouseClick(n.Command1, Qt::LeftButton);
        QCOMPARE(scope.host.beeps, 1);
        QCOMPARE(g_log, QStringList{"after beep"});
        QVERIFY(!rt().inHandler());
        // The end-of-program check still runs after a failure.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("handler failed.*late"));
        // The handler hides the last two visible forms and then throws. The program still ends, so
        // the end check runs despite the failure.
        rt().dispatch([] {
            rt().hide<FormN>();
            rt().hide<FormB>();
            throw std::logic_error("late");
        });
        QVERIFY(rt().ended());
    }

    void onTheSecondTicksOncePerSecond()
    {
        // The desktop clock's 1 ms timer ticks at once, then wakes only when
        // its text can change.
        test::HostScope scope;
        FormN& n = rt().show<FormN>();
        n.Timer1->setInterval(1);
        n.Timer1->setOnTheSecond(true);
        n.Timer1->setEnabled(true);
        QTRY_VERIFY(n.ticks >= 1);
        n.ticks = 0;
        // Over 2.2 s a per-second clock passes two or three second boundaries. Allowing 1 to 3
        // ticks leaves room for timing slack, while the 1 ms interval alone would give far more.
        QTest::qWait(2200);
        QVERIFY2(n.ticks >= 1 && n.ticks <= 3, qPrintable(QString::number(n.ticks)));
        QCOMPARE(n.Timer1->interval(), 1);
        n.Timer1->setOnTheSecond(false);   // back to the timer's own interval
        n.ticks = 0;
        QTRY_VERIFY(n.ticks >= 5);
    }

    // No tick before its interval has passed: the splash stays its whole
    // 4.55 s. (Qt's coarse timers may come up to 5 % early.)
    void timerNeverEarly_data()
    {
        QTest::addColumn<int>("interval");
        QTest::newRow("130 ms") << 130;
        QTest::newRow("455 ms") << 455;
        QTest::newRow("1055 ms") << 1055;
    }
    // Tick i, counted from 1, must come no earlier than i × interval after enabling. For 455 ms,
    // the ticks must come at 455, 910 and 1365 ms or later. The wait allows ten intervals for
    // three ticks.
    void timerNeverEarly()
    {
        QFETCH(int, interval);
        test::HostScope scope;
        FormN& n = rt().show<FormN>();
        QElapsedTimer clock;
        QList<qint64> at;
        QObject::connect(n.Timer1, &Timer::Tick, n.Timer1, [&] { at << clock.elapsed(); });
        n.Timer1->setInterval(interval);
        clock.start();
        n.Timer1->setEnabled(true);
        QTRY_VERIFY_WITH_TIMEOUT(at.size() >= 3, 10 * interval);
        n.Timer1->setEnabled(false);
        for (int i = 0; i < 3; ++i)
            QVERIFY2(at[i] >= qint64(i + 1) * interval, qPrintable(QStringLiteral("tick %1 after %2 ms").arg(i + 1).arg(at[i])));
    }

    // get loads the form without showing it. Showing it twice keeps the same instance and still
    // gives one load.
    void createdOnFirstUseWithOneLoad()
    {
        test::HostScope scope;
        QVERIFY(!rt().loaded<FormA>());
        FormA& a = rt().get<FormA>();
        QCOMPARE(g_loads, 1);
        QVERIFY(!a.isVisible());
        rt().show<FormA>();
        rt().show<FormA>();
        QCOMPARE(&rt().get<FormA>(), &a);
        QCOMPARE(g_loads, 1);
        QVERIFY(a.isVisible());
    }

    void unknownNameIsNoForm()
    {
        test::HostScope scope;
        QCOMPARE(rt().show("frmNothing"), nullptr);
        QCOMPARE(rt().get("frmNothing"), nullptr);
    }

    // FormB stays shown so that hiding A does not end the program. A's timer keeps ticking while A
    // is hidden, and A's text survives.
    void hideKeepsStateAndTimers()
    {
        test::HostScope scope;
        FormA& a = rt().show<FormA>();
        rt().show<FormB>();   // another window keeps the program alive
        a.Text1->setText("kept");
        a.Timer1->setEnabled(true);
        rt().hide<FormA>();
        QVERIFY(!a.isVisible());
        QTRY_VERIFY(a.ticks >= 2);
        rt().show<FormA>();
        QCOMPARE(&rt().get<FormA>(), &a);
        QCOMPARE(a.Text1->text(), QString("kept"));
        QCOMPARE(g_loads, 1);
    }

    void unloadDestroysAndNextUseIsFresh()
    {
        test::HostScope scope;
        rt().show<FormB>();
        FormA& a = rt().show<FormA>();
        a.Text1->setText("typed");
        QPointer<FormA> old(&a);
        // Unloading inside a handler. The object is deleted later, which is why the QPointer is
        // polled until it becomes null.
        rt().dispatch([] { rt().unload<FormA>(); });
        QVERIFY(!rt().loaded<FormA>());
        QTRY_VERIFY(old.isNull());
        FormA& again = rt().show<FormA>();
        QCOMPARE(again.Text1->text(), QString());
        QCOMPARE(g_loads, 2);
    }

    // Traces FormA's Command1: unload A, log the text it still holds, then show B. B is visible
    // when the handler returns, so the program does not end.
    void handlerGoesOnAfterUnloadingItsOwnForm()
    {
        test::HostScope scope;
        FormA& a = rt().show<FormA>();
        a.Text1->setText("still here");
        QTest::mouseClick(a.Command1, Qt::LeftButton);
        QCOMPARE(g_log, QStringList{"after unload: still here"});
        QVERIFY(!rt().loaded<FormA>());
        QVERIFY(rt().loaded<FormB>() && rt().loaded<FormB>()->isVisible());
        QVERIFY(!rt().ended());   // no window was visible only inside the handler
    }

    void endRunsNoFurtherHandler()
    {
        test::HostScope scope;
        QSignalSpy ended(&rt(), &Runtime::programEnded);
        FormA& a = rt().show<FormA>();
        rt().show<FormB>();
        a.Timer1->setEnabled(true);
        QTest::mouseClick(a.Command2, Qt::LeftButton);
        QCOMPARE(g_log, QStringList{"before end"});
        QVERIFY(rt().ended());
        QCOMPARE(ended.count(), 1);
        QVERIFY(rt().loadedForms().isEmpty());
        // After end, a dispatched handler is not run, so the log stays as it was.
        rt().dispatch([] { g_log << "late"; });
        QCOMPARE(g_log, QStringList{"before end"});
    }

    void endsWhenNoWindowIsVisible_data()
    {
        QTest::addColumn<bool>("hideInstead");
        QTest::newRow("closed by its title-bar box") << false;
        QTest::newRow("hidden") << true;
    }
    void endsWhenNoWindowIsVisible()
    {
        // A loaded but hidden form does not keep the program alive.
        QFETCH(bool, hideInstead);
        test::HostScope scope;
        FormA& a = rt().show<FormA>();
        FormB& b = rt().show<FormB>();
        // Hiding B inside a handler leaves A visible, so the program goes on until A is closed or
        // hidden too.
        rt().dispatch([] { rt().hide<FormB>(); });
        QVERIFY(!rt().ended());
        if (hideInstead)
            rt().dispatch([] { rt().hide<FormA>(); });
        else
            a.close();
        QVERIFY(rt().ended());
        Q_UNUSED(b);
    }

    // Closing one of two windows unloads that form, but the other window keeps the program alive.
    void closingOneOfTwoWindowsKeepsTheProgram()
    {
        test::HostScope scope;
        rt().show<FormA>();
        FormB& b = rt().show<FormB>();
        b.close();
        QVERIFY(!rt().loaded<FormB>());
        QVERIFY(!rt().ended());
    }

    void tickInsideAHandlerWaitsForIt()
    {
        test::HostScope scope;
        FormA& a = rt().show<FormA>();
        a.Timer1->setEnabled(true);
        rt().dispatch([&] {
            const int before = a.ticks;
            QTest::qWait(80);   // timers fire meanwhile
            QCOMPARE(a.ticks, before);
        });
        // Several 20 ms intervals passed while the handler ran, yet one tick arrives after it, not
        // one for each interval.
        QCOMPARE(a.ticks, 1);   // delivered once, right after
    }

    // A wait with the event loop turning (a picture on its way): a click
    // meanwhile is taken, and its handler runs after the waiting handler, or
    // outside any handler once the wait is over; timers tick after it too.
    void clickDuringAWaitRunsAfterIt_data()
    {
        QTest::addColumn<bool>("inHandler");
        QTest::newRow("inside a handler") << true;
        QTest::newRow("outside any handler") << false;
    }
    void clickDuringAWaitRunsAfterIt()
    {
        QFETCH(bool, inHandler);
        test::HostScope scope;
        FormN& n = rt().show<FormN>();
        n.next = QStringLiteral("clicked");
        n.Timer1->setEnabled(true);
        QSignalSpy clicks(n.Command1, &CommandButton::Click);
        // Between beginWait and endWait the click's signal is emitted, as the spy shows, but its
        // handler is held: no text, no ticks. This gives the logged "waited: 1 click, 0 ticks,
        // ''".
        auto wait = [&] {
            rt().beginWait();
            QTest::mouseClick(n.Command1, Qt::LeftButton);
            QTest::qWait(80);   // timers fire meanwhile
            g_log << QStringLiteral("waited: %1 click, %2 ticks, '%3'").arg(clicks.size()).arg(n.ticks).arg(n.Text1->text());
            rt().endWait();
        };
        if (inHandler) {
            rt().dispatch([&] {
                wait();
                g_log << "handler done";
            });
        } else {
            wait();
            // Outside a handler, endWait does not run the held click at once; the event loop runs
            // it later.
            QCOMPARE(n.Text1->text(), QString());
        }
        // Inside a handler the log holds "waited", "handler done" and then "after beep"; outside
        // one it holds just two lines, with no "handler done".
        QTRY_COMPARE(g_log.size(), inHandler ? 3 : 2);
        QCOMPARE(g_log.first(), QString("waited: 1 click, 0 ticks, ''"));
        QCOMPARE(g_log.last(), QString("after beep"));
        QCOMPARE(n.Text1->text(), QString("clicked"));
        QCOMPARE(scope.host.beeps, 1);
        QTRY_VERIFY(n.ticks > 0);
    }

    // The waiting handler unloads the form whose click was held meanwhile:
    // the held handler has nothing left to run on.
    void clickHeldForAnUnloadedFormIsDropped()
    {
        // FormA keeps the program alive once FormN is unloaded.
        test::HostScope scope;
        rt().show<FormA>();   // keeps the program alive after FormN goes
        FormN& n = rt().show<FormN>();
        n.next = QStringLiteral("clicked");
        QPointer<FormN> gone = &n;
        rt().dispatch([&] {
            rt().beginWait();
            QTest::mouseClick(n.Command1, Qt::LeftButton);
            rt().endWait();
            // Unloading the form before the waiting handler returns drops its held click: no beep
            // and no "after beep" follow.
            rt().unload(&n);
            g_log << "handler done";
        });
        QTRY_VERIFY(!gone);
        QTest::qWait(20);
        QCOMPARE(g_log, QStringList{"handler done"});
        QCOMPARE(scope.host.beeps, 0);
        QVERIFY(!rt().ended());
    }

    // What a wait holds and what it does not: the controls answer at once
    // (a typed letter shows); the handlers input starts run after the
    // waiting handler, in the order they came, and only while their form is
    // loaded; a window closed by the window manager stays until its unload's
    // turn; once the program ends nothing held runs.
    void waitHolds_data()
    {
        QTest::addColumn<QStringList>("meanwhile");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<bool>("ended");
        QTest::addColumn<bool>("hLoaded");
        const QStringList waited{"wait", "waited"};
        QTest::newRow("click; its form unloaded") << QStringList{"click H"} << "unload H" << waited << false << false;
        QTest::newRow("resize; its form unloaded") << QStringList{"resize H"} << "unload H" << waited << false << false;
        QTest::newRow("tick; its form unloaded") << QStringList{"tick H"} << "unload H" << waited << false << false;
        QTest::newRow("resize runs after") << QStringList{"resize H"} << "" << QStringList{"wait", "waited", "H resize"} << false << true;
        QTest::newRow("typing shows at once, Change after")
            << QStringList{"type H"} << "" << QStringList{"wait", "H shows x", "waited", "H change x"} << false << true;
        QTest::newRow("click, then closed by the window manager")
            << QStringList{"click H", "close H", "click H"} << ""
            << QStringList{"wait", "H still shown", "waited", "H click"} << false << false;
        QTest::newRow("closed by the window manager; its form unloaded")
            << QStringList{"close H"} << "unload H" << QStringList{"wait", "H still shown", "waited"} << false << false;
        QTest::newRow("last window closed by the window manager")
            << QStringList{"hide H", "click W", "close W", "click W"} << ""
            << QStringList{"wait", "W still shown", "waited", "W click"} << true << false;
        QTest::newRow("End after the wait") << QStringList{"click H", "click W"} << "end" << waited << true << false;
        QTest::newRow("End during the wait") << QStringList{"click H", "end"} << "" << QStringList{"wait"} << true << false;
    }
    // Each step in `meanwhile` runs during FormW's wait, with a 40 ms pause after it so the
    // toolkit's events and timers run. In the row "click, then closed by the window manager", the
    // held items run in order: the click logs "H click", the close unloads H, and the second click
    // finds no form and is dropped.
    void waitHolds()
    {
        QFETCH(QStringList, meanwhile);
        QFETCH(QString, after);
        QFETCH(QStringList, log);
        QFETCH(bool, ended);
        QFETCH(bool, hLoaded);
        test::HostScope scope;
        rt().add<FormW>();
        rt().add<FormH>();
        FormH& h = rt().show<FormH>();
        FormW& w = rt().show<FormW>();
        QPointer<FormH> hp(&h);
        QPointer<FormW> wp(&w);
        g_afterWait = after;
        // Captures the fetched rows by reference; it is called from inside the wait, before this
        // function returns.
        g_meanwhile = [&] {
            for (const QString& step : std::as_const(meanwhile)) {
                if (step == "click H")
                    QTest::mouseClick(h.Command1, Qt::LeftButton);
                else if (step == "click W")
                    QTest::mouseClick(w.Command2, Qt::LeftButton);
                else if (step == "resize H")
                    h.resize(h.width() + 20, h.height());
                else if (step == "tick H")
                    h.Timer1->setEnabled(true);
                else if (step == "type H") {
                    QTest::keyClick(h.Text1, Qt::Key_X);
                    g_log << "H shows " + h.Text1->text();
                } else if (step == "hide H")
                    h.hide();
                else if (step == "close H" || step == "close W") {
                    // The cast gives both branches of the conditional one common type.
                    QWidget* f = step == "close H" ? static_cast<QWidget*>(&h) : &w;
                    f->close();
                    g_log << step.right(1) + (f->isVisible() ? " still shown" : " hidden");
                } else if (step == "end") {
                    rt().dispatch([] { rt().end(); });
                    break;   // the forms are going; W's handler is left once its wait is over
                }
                QTest::qWait(40);   // the toolkit's events and timers meanwhile
            }
        };
        QTest::mouseClick(w.Command1, Qt::LeftButton);
        // Cleared once the click returns, so the lambda's references to locals are never used
        // afterwards.
        g_meanwhile = {};
        QTest::qWait(40);   // nothing held comes later
        QCOMPARE(g_log, log);
        QCOMPARE(rt().ended(), ended);
        QCOMPARE(rt().loaded<FormH>() != nullptr, hLoaded);
        // Every row must leave no wait open and no handler running.
        QVERIFY(!rt().waiting() && !rt().inHandler());
    }

    void modalBoxLeftWhenProgramEnds()
    {
        // A message box whose program ended meanwhile returns into no handler.
        test::HostScope scope;
        rt().show<FormA>();
        // The fake host calls this while the message box is up. The handler it dispatches ends the
        // program, and msgBox then does not return into the handler that opened it, so "after box"
        // is never logged.
        scope.host.duringMessage = [](const auto&) { rt().dispatch([] { rt().end(); }); };
        rt().dispatch([] {
            msgBox("question");
            g_log << "after box";
        });
        QVERIFY(rt().ended());
        QVERIFY(g_log.isEmpty());
    }

    // All three of B's controls start at (0, 0). Command1, made before Command2, lies on top, and
    // the label, though made first, lies beneath both buttons.
    void labelsLieBeneathAndFirstDeclaredOnTop()
    {
        test::HostScope scope;
        FormB& b = rt().show<FormB>();
        QWidget* top = b.client()->childAt(5, 5);
        QCOMPARE(top, b.Command1);
        b.Command1->hide();
        QCOMPARE(b.client()->childAt(5, 5), b.Command2);
        b.Command2->hide();
        QCOMPARE(b.client()->childAt(5, 5), b.Label1);
    }

    // A timer without a form keeps the 1 ms interval it was given, and it runs until it is
    // disabled.
    void timerBelowResolutionTicksAtIt()
    {
        Timer t;
        t.setInterval(1);
        t.setEnabled(true);
        QVERIFY(t.isActive());
        QCOMPARE(t.interval(), 1);
        t.setEnabled(false);
        QVERIFY(!t.isActive());
    }
};

ZORVA_TEST_MAIN(TestRuntime, .title = "Runtime Test")
#include "tst_runtime.moc"
