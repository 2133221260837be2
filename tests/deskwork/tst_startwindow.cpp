// The start window and the program's lifetime across Deskwork's three windows.
#include "deskwork/deskwork.h"
#include "deskwork/sketch.h"
#include "deskwork/start.h"
#include "deskwork/word.h"
#include "fakehost.h"
#include "testmain.h"

using namespace zorva;
using namespace zorva::deskwork;

namespace {

// Shows a Form12 and waits for it to be on screen; a timeout only warns.
Form12& openStart()
{
    Form12& s = rt().show<Form12>();
    if (!QTest::qWaitForWindowExposed(&s))
        qWarning("the start window was not exposed");
    return s;
}

// Runs pending deferred deletions so that forms unloaded through deleteLater are really gone
// before a QPointer is checked.
void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

bool anyVisibleWindow()
{
    // Any visible top-level widget counts, not only runtime forms, so a stray popup left open
    // would also fail the check.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            return true;
    return false;
}

} // namespace

class TestStartWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { deskwork::registerForms(); }

    void showsItsControls()
    {
        test::HostScope scope;
        Form12& s = openStart();
        QCOMPARE(s.caption(), QString("Zorva Deskwork"));
        QCOMPARE(s.Command1->caption(), QString("Z&orva Word"));
        QCOMPARE(s.Command3->caption(), QString("&Zorva Sketch"));
        QCOMPARE(s.Command2->caption(), QString("&Quit"));
        // Every control lies inside the window, down to About at the bottom.
        for (QWidget* c : {static_cast<QWidget*>(s.Command1), static_cast<QWidget*>(s.Command3),
                           static_cast<QWidget*>(s.Command2), static_cast<QWidget*>(s.Label2),
                           static_cast<QWidget*>(s.Label1)})
            QVERIFY2(s.client()->rect().contains(c->geometry()), qPrintable(c->objectName()));
    }

    void wordButtonSwapsWindowsWithoutEndingTheProgram()
    {
        test::HostScope scope;
        Form12& s = openStart();
        // The QPointer lets the test observe the start window's later deletion without holding a
        // dangling reference.
        QPointer<Form12> start = &s;
        // The Word button unloads the start window and shows Form13 while the program keeps
        // running; the runtime stops listing Form12 even before its object is deleted.
        QTest::mouseClick(s.Command1, Qt::LeftButton);
        QVERIFY(!rt().ended());
        QVERIFY(!rt().loaded<Form12>());
        Form13* word = rt().loaded<Form13>();
        QVERIFY(word && word->isVisible());
        // The start window object is removed only once its deferred deletion runs, and the program
        // must survive that too.
        flushDeletes();
        QVERIFY(start.isNull());
        QVERIFY(!rt().ended());
    }

    // Deskwork opened again while the word processor is open: a new start
    // window whose button brings back the same word processor, text and all.
    void secondStartWindowBringsBackTheOpenWordProcessor()
    {
        test::HostScope scope;
        // Clicking Word on a throwaway start window unloads it; the flushDeletes below removes it
        // for good, so the next openStart builds a second, separate start window.
        QTest::mouseClick(openStart().Command1, Qt::LeftButton);
        Form13* word = rt().loaded<Form13>();
        QVERIFY(word);
        QTest::keyClicks(word->Text1, "work in progress");
        flushDeletes();

        Form12& again = openStart();
        QVERIFY(again.isVisible());
        QCOMPARE(again.Command1->caption(), QString("Z&orva Word"));
        QTest::mouseClick(again.Command1, Qt::LeftButton);
        // The same pointer proves the button reused the loaded word processor instead of making a
        // new one, so its typed text survives.
        QCOMPARE(rt().loaded<Form13>(), word);
        QVERIFY(word->isVisible());
        QCOMPARE(word->Text1->text(), QString("work in progress"));
        QVERIFY(!rt().loaded<Form12>());
    }

    void sketchButtonKeepsTheStartWindow()
    {
        test::HostScope scope;
        Form12& s = openStart();
        QTest::mouseClick(s.Command3, Qt::LeftButton);
        Form18* sketch = rt().loaded<Form18>();
        QVERIFY(sketch && sketch->isVisible());
        // Unlike Word, Sketch leaves the start window shown, and a second click returns the
        // already loaded Form18 instead of opening another.
        QVERIFY(s.isVisible());
        QTest::mouseClick(s.Command3, Qt::LeftButton);
        QCOMPARE(rt().loaded<Form18>(), sketch);
    }

    void aboutLabel()
    {
        test::HostScope scope;
        Form12& s = openStart();
        // Clicking Label2 posts one OK message with the version text.
        QTest::mouseClick(s.Label2, Qt::LeftButton);
        QCOMPARE(scope.host.messages.size(), 1);
        QCOMPARE(scope.host.messages[0].text, QString("Zorva Deskwork, version 2"));
        QCOMPARE(scope.host.messages[0].style, int(MsgOk));
        QCOMPARE(scope.host.messages[0].title, QString("Zorva Deskwork"));
    }

    // Quit, Exit and the sketch's Quit each end the program with every window.
    void endCommandsCloseEveryWindow_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("start window Quit") << "Quit";
        QTest::newRow("word processor Exit") << "Exit";
        QTest::newRow("sketch Quit") << "sketch";
    }
    void endCommandsCloseEveryWindow()
    {
        QFETCH(QString, command);
        test::HostScope scope;
        // Every window open: the word processor, a second start window, the sketch.
        QTest::mouseClick(openStart().Command1, Qt::LeftButton);
        Form13* word = rt().loaded<Form13>();
        QTest::keyClicks(word->Text1, "unsaved");
        Form12& s = openStart();
        QTest::mouseClick(s.Command3, Qt::LeftButton);
        Form18* sketch = rt().loaded<Form18>();
        QVERIFY(sketch);

        // Each branch fires a different end command from a different window; every one must end
        // the runtime, unload every form and leave nothing visible.
        if (command == "Quit")
            QTest::mouseClick(s.Command2, Qt::LeftButton);
        else if (command == "Exit")
            word->mqu->trigger();
        else
            sketch->drawex->trigger();

        QVERIFY(rt().ended());
        QVERIFY(rt().loadedForms().isEmpty());
        QVERIFY(!anyVisibleWindow());
        // No message at all also means no question about the unsaved text in the word processor.
        QCOMPARE(scope.host.messages.size(), 0);
    }

    void closingTheOnlyStartWindowEndsTheProgram()
    {
        test::HostScope scope;
        // With no other window loaded, closing the single start window ends the program.
        openStart().close();
        QVERIFY(rt().ended());
    }

    void closedWordProcessorComesBackEmpty()
    {
        test::HostScope scope;
        QTest::mouseClick(openStart().Command1, Qt::LeftButton);
        // The second start window keeps the program alive once the word processor closes; the
        // first was unloaded by its Word button, so this is the Form12 found further down.
        openStart();
        Form13* word = rt().loaded<Form13>();
        QTest::keyClicks(word->Text1, "lost");
        // Closing the word processor unloads it, and its text with it, without ending the program.
        word->close();
        QVERIFY(!rt().loaded<Form13>());
        QVERIFY(!rt().ended());
        flushDeletes();
        QTest::mouseClick(rt().loaded<Form12>()->Command1, Qt::LeftButton);
        // The Word button must build a new Form13 whose text box is empty.
        QCOMPARE(rt().loaded<Form13>()->Text1->text(), QString());
    }
};

ZORVA_TEST_MAIN(TestStartWindow, .title = "Zorva Deskwork", .major = 2, .minor = 0, .revision = 0)
#include "tst_startwindow.moc"
