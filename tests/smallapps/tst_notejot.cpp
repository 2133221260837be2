// Notejot: its text area and its Quit.
#include "fakehost.h"
#include "standin.h"
#include "testmain.h"
#include "smallapps/notejot.h"
#include "smallapps/smallapps.h"

#include <QMimeData>

using namespace zorva;
using namespace zorva::smallapps;

namespace {
// Another window of the same program, as the desktop is in Homescape.
using Other = test::StandIn<"Other">;
} // namespace

// Each test opens its own HostScope, which resets the runtime on entry and exit, so forms, typed
// text and recorded host messages never carry over from one test to the next.
class TestNotejot : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        registerForms();
        rt().add<Other>();
    }

    void quitEndsTheWholeProgram()
    {
        test::HostScope scope;
        // Other is shown first so that ended() can only become true through Quit, not through the
        // last window going away; the empty message list shows that unsaved text raises no box.
        rt().show<Other>();
        Form7& n = rt().show<Form7>();
        n.Text1->setText("not saved");
        QTest::mouseClick(n.Command1, Qt::LeftButton);
        QVERIFY(rt().ended());
        QVERIFY(rt().loadedForms().isEmpty());
        QVERIFY(scope.host.messages.isEmpty());
    }

    void typingStartsInTheTextArea()
    {
        test::HostScope scope;
        Form7& n = rt().show<Form7>();
        // Focus is already in Text1 when the form shows, and Return inserts a line break, giving
        // "first line\nsecond".
        QCOMPARE(n.focusWidget(), n.Text1);
        QTest::keyClicks(n.Text1, "first line");
        QTest::keyClick(n.Text1, Qt::Key_Return);
        QTest::keyClicks(n.Text1, "second");
        QCOMPARE(n.Text1->text(), QString("first line\nsecond"));
    }

    void longLinesScrollInsteadOfWrapping()
    {
        test::HostScope scope;
        Form7& n = rt().show<Form7>();
        n.Text1->setText(QString(400, 'x'));
        // A single line of 400 characters means no wrapping took place, and a horizontal maximum
        // above zero means the text is wider than the view.
        QCOMPARE(n.Text1->document()->lineCount(), 1);
        QVERIFY(n.Text1->horizontalScrollBar()->maximum() > 0);
        QCOMPARE(n.Text1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(n.Text1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    }

    void droppedTextLands()
    {
        test::HostScope scope;
        Form7& n = rt().show<Form7>();
        QWidget* area = n.Text1->viewport();
        QMimeData mime;
        mime.setText("dropped words");
        const QPoint at(10, 10);
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        // Enter, move and drop go to the viewport in that order; the enter must be accepted, since
        // Qt delivers the later drag events only to a widget that accepted it.
        QApplication::sendEvent(area, &enter);
        QVERIFY(enter.isAccepted());
        QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(area, &move);
        QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(area, &drop);
        QCOMPARE(n.Text1->text(), QString("dropped words"));
    }

    void descriptionCannotBeChanged()
    {
        test::HostScope scope;
        Form7& n = rt().show<Form7>();
        const QString before = n.Text2->text();
        QVERIFY(before.startsWith("Zorva Notejot is a application for typing short notes."));
        QVERIFY(before.endsWith("for future use.\n"));
        n.Text2->setFocus();
        // Typing and Backspace leave Text2 exactly as it was, so it refuses edits from the
        // keyboard.
        QTest::keyClicks(n.Text2, "typed");
        QTest::keyClick(n.Text2, Qt::Key_Backspace);
        QCOMPARE(n.Text2->text(), before);
    }

    void reopenedAfterClosingIsEmpty()
    {
        test::HostScope scope;
        rt().show<Other>();
        Form7& n = rt().show<Form7>();
        n.Text1->setText("gone");
        // Showing an open form again returns the same form with its text intact; after close() the
        // program keeps running because Other is still open, and the next show yields a fresh form
        // whose text is empty.
        rt().show<Form7>();
        QCOMPARE(n.Text1->text(), QString("gone"));
        n.close();
        QVERIFY(!rt().ended());
        QCOMPARE(rt().show<Form7>().Text1->text(), QString());
    }
};

ZORVA_TEST_MAIN(TestNotejot, .title = "Zorva Notejot", .major = 1, .minor = 10, .revision = 0)
#include "tst_notejot.moc"
