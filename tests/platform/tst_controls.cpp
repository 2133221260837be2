// Controls as a careless user drives them: double-clicks, clicks beside the
// items, pastes that do not fit.
#include "fakehost.h"
#include "testmain.h"
#include "platform/zorva.h"

#include <QAccessible>
#include <QClipboard>
#include <QMimeData>
#include <QSignalSpy>

using namespace zorva;

namespace {

// Panel has one control of each kind the tests click, draw on or paste into. The rows look these
// controls up by their names, such as "Label1" or "Text2".
class Panel : public Form {
public:
    static constexpr const char* Name = "Panel";
    Panel() : Form({.caption = "Panel", .place = {0, 0, 6000, 6000}})
    {
        Label1 = make<Label>("Label1", "Label", {0, 0, 1500, 300});
        Picture1 = make<PictureBox>("Picture1", "", {0, 400, 1500, 600});
        List1 = make<ListBox>("List1", "", {0, 1100, 1500, 1500}, {.items = {"one", "two", "three"}});
        Command1 = make<CommandButton>("Command1", "Go", {1600, 0, 1500, 400});
        Check1 = make<CheckBox>("Check1", "Mark", {1600, 500, 1500, 300});
        Text1 = make<TextBox>("Text1", "", {1600, 900, 3000, 300});
        // Text2 is multi-line with a 10-character limit and Text3 single-line with a 5-character
        // limit. The cut-to-fit paste rows depend on exactly these limits.
        Text2 = make<TextBox>("Text2", "", {1600, 1300, 3000, 1500}, {.multiLine = true, .maxLength = 10});
        Text3 = make<TextBox>("Text3", "", {1600, 2900, 3000, 300}, {.maxLength = 5});
    }
    Label* Label1;
    PictureBox* Picture1;
    ListBox* List1;
    CommandButton* Command1;
    CheckBox* Check1;
    TextBox* Text1;
    TextBox* Text2;
    TextBox* Text3;
};

// Labels with access keys among controls that take the focus and one that cannot.
class Keyed : public Form {
public:
    static constexpr const char* Name = "Keyed";
    Keyed() : Form({.caption = "Keyed", .place = {0, 0, 6000, 4000}})
    {
        Command1 = make<CommandButton>("Command1", "Go", {0, 0, 1500, 400});
        Frame1 = make<Frame>("Frame1", "Box", {0, 500, 3000, 1000});
        Label1 = make<Label>("Label1", "&Name:", {100, 200, 1500, 300}, {}, Frame1);
        Text1 = make<TextBox>("Text1", "", {0, 1600, 3000, 300}, {.enabled = false});
        Text2 = make<TextBox>("Text2", "", {0, 2000, 3000, 300});
        Label2 = make<Label>("Label2", "&Last", {0, 2400, 1500, 300});
        Label3 = make<Label>("Label3", "&Free", {0, 2800, 1500, 300});
        // After leaveAccessKey, Alt+F stays with the form: in the "key left to the form" row the
        // focus does not move.
        Label3->leaveAccessKey();
    }
    CommandButton* Command1;
    Frame* Frame1;
    Label* Label1;
    TextBox* Text1;
    TextBox* Text2;
    Label* Label2;
    Label* Label3;
};

// send builds a left-button mouse event. The release reports no button held because the button is
// already up, while the press and double-click report it held. sendEvent delivers the event
// straight to the widget, so the platform's own double-click detection plays no part.
void send(QWidget* w, QEvent::Type type, QPoint at)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// A missing spy, for a control without a DblClick signal, counts as zero emissions.
int count(QSignalSpy* spy) { return spy ? int(spy->count()) : 0; }

// What assistive tools were told, in order.
QList<std::pair<QObject*, QAccessible::Event>> g_announced;
// The recorder is a plain function writing to a global, because QAccessible::installUpdateHandler
// takes a function pointer and not a capturing lambda.
void recordAnnouncement(QAccessibleEvent* e)
{
    g_announced.append({e->object(), e->type()});
}

// paste goes through the real clipboard, so the box's own paste handling, with any cutting, is
// what runs.
void paste(TextBox* t, const QString& text)
{
    QApplication::clipboard()->setText(text);
    t->paste();
}

} // namespace

class TestControls : public QObject {
    Q_OBJECT
private slots:
    // A label's access key takes the focus to the next control in the tab
    // order that can take it: out of its frame, past a disabled one, round
    // from the last to the first; not where the form keeps the key.
    void labelAccessKeyMovesTheFocus_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("to");
        // Alt+N belongs to Label1 inside Frame1. The focus leaves the frame and passes the
        // disabled Text1 to land on Text2.
        QTest::newRow("out of its frame, past a disabled box") << "Command1" << int(Qt::Key_N) << "Text2";
        // Label2 is last in the tab order, so Alt+L wraps round to Command1.
        QTest::newRow("round to the first") << "Text2" << int(Qt::Key_L) << "Command1";
        QTest::newRow("key left to the form") << "Text2" << int(Qt::Key_F) << "Text2";
    }
    void labelAccessKeyMovesTheFocus()
    {
        QFETCH(QString, from);
        QFETCH(int, key);
        QFETCH(QString, to);
        test::HostScope scope;
        Keyed& k = rt().show<Keyed>();
        // Key events reach the focused widget only in the active window, so the test waits for
        // activation before setting the focus.
        QApplication::setActiveWindow(&k);
        QVERIFY(QTest::qWaitForWindowActive(&k));
        k.control(from)->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), k.control(from));
        // The QTRY form is needed because the focus change may be delivered after keyClick
        // returns.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::AltModifier);
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), to);
    }

    void doubleClickCounts_data()
    {
        // The toolkit feeds press, release, double-click, release.
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<int>("dblClicks");
        QTest::newRow("label") << "Label1" << 1 << 1;
        QTest::newRow("picture box") << "Picture1" << 1 << 1;
        // "client" names the form's own drawing area rather than a child control.
        QTest::newRow("form") << "client" << 1 << 1;
        QTest::newRow("list") << "List1" << 1 << 1;
        // A button or check box raises Click on each press, with the double-click taken as a
        // second press; neither has a DblClick signal.
        QTest::newRow("button: each press") << "Command1" << 2 << 0;
        QTest::newRow("check box: each press") << "Check1" << 2 << 0;
    }
    void doubleClickCounts()
    {
        QFETCH(QString, control);
        QFETCH(int, clicks);
        QFETCH(int, dblClicks);
        test::HostScope scope;
        Panel& f = rt().show<Panel>();
        QWidget* w = f.control<QWidget>(control);
        QVERIFY(w);
        QSignalSpy click(w, SIGNAL(Click()));
        std::unique_ptr<QSignalSpy> dbl;
        // Only controls that declare DblClick() get a spy. For the others, count() reports zero
        // through the null pointer.
        if (w->metaObject()->indexOfSignal("DblClick()") >= 0)
            dbl = std::make_unique<QSignalSpy>(w, SIGNAL(DblClick()));
        QWidget* target = w;
        // A list takes its mouse input on its viewport, so the events are sent there and not to
        // the ListBox itself.
        if (auto* list = qobject_cast<ListBox*>(w))
            target = list->viewport();
        const QPoint at(5, 5);
        for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                               QEvent::MouseButtonRelease})
            send(target, t, at);
        QCOMPARE(click.count(), clicks);
        QCOMPARE(count(dbl.get()), dblClicks);
    }

    // Screen readers hear of what changes on screen; a drawing of many lines
    // is told once, when the program waits again.
    void announcesChanges_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("event");
        QTest::newRow("label caption") << "Label1" << "caption" << int(QAccessible::NameChanged);
        // Two hundred line calls must lead to exactly one VisibleDataChanged for the picture box,
        // as the check at the end requires.
        QTest::newRow("drawing of 200 lines") << "Picture1" << "draw" << int(QAccessible::VisibleDataChanged);
        QTest::newRow("drawing cleared") << "Picture1" << "cls" << int(QAccessible::VisibleDataChanged);
        QTest::newRow("picture set") << "Picture1" << "picture" << int(QAccessible::VisibleDataChanged);
        QTest::newRow("form's own drawing") << "client" << "draw" << int(QAccessible::VisibleDataChanged);
        QTest::newRow("button caption") << "Command1" << "caption" << int(QAccessible::NameChanged);
        QTest::newRow("button disabled") << "Command1" << "disable" << int(QAccessible::StateChanged);
        QTest::newRow("check box ticked") << "Check1" << "check" << int(QAccessible::StateChanged);
    }
    void announcesChanges()
    {
        QFETCH(QString, control);
        QFETCH(QString, change);
        QFETCH(int, event);
        test::HostScope scope;
        Panel& f = rt().show<Panel>();
        QWidget* w = f.control<QWidget>(control);
        QVERIFY(w);
        // The headless platform has no bridge to assistive tools; on a display
        // the bridge turns on once the accessibility bus answers.
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            QSKIP("no accessibility bridge on this platform");
        // The bridge may come up some time after the application starts, so the test waits up to
        // five seconds for it.
        QTRY_VERIFY_WITH_TIMEOUT(QAccessible::isActive(), 5000);
        // The handler in place before is kept and put back afterwards. The record is emptied only
        // after installing, so it holds just this row's events.
        const auto previous = QAccessible::installUpdateHandler(recordAnnouncement);
        g_announced.clear();
        if (change == "caption") {
            if (auto* l = qobject_cast<Label*>(w))
                l->setCaption("Changed");
            else
                static_cast<QAbstractButton*>(w)->setText("Changed");
        } else if (change == "draw") {
            auto* s = static_cast<Surface*>(w);
            for (int i = 0; i < 200; ++i)
                s->line(0, i, 50, i);
        } else if (change == "cls") {
            static_cast<Surface*>(w)->cls();
        } else if (change == "picture") {
            static_cast<Surface*>(w)->setPicture(QPixmap(8, 8));
        } else if (change == "disable") {
            w->setEnabled(false);
        } else if (change == "check") {
            static_cast<QAbstractButton*>(w)->setChecked(true);
        }
        // Events are processed so that announcements made once the program waits, such as the
        // single one for a drawing, are recorded before the handler is put back.
        QCoreApplication::processEvents();
        QAccessible::installUpdateHandler(previous);
        qsizetype told = 0;
        // Only events for this control with the expected type count. Other announcements may be
        // sent too, but exactly one matching event is required.
        for (const auto& [object, type] : std::as_const(g_announced))
            told += object == w && type == QAccessible::Event(event);
        QCOMPARE(told, 1);
    }

    void listKeepsSelectionOnEmptySpace()
    {
        test::HostScope scope;
        Panel& f = rt().show<Panel>();
        QWidget* vp = f.List1->viewport();
        const QPoint second = f.List1->visualItemRect(f.List1->item(1)).center();
        QTest::mouseClick(vp, Qt::LeftButton, {}, second);
        QCOMPARE(f.List1->listIndex(), 1);
        QSignalSpy click(f.List1, &ListBox::Click);
        // The point three pixels above the viewport's bottom lies below the three items, and the
        // QVERIFY confirms that no item is there.
        const QPoint below(5, vp->height() - 3);
        QVERIFY(!f.List1->itemAt(below));
        QTest::mouseClick(vp, Qt::LeftButton, {}, below);
        // A click and then a double-click on the empty space must leave item 1 chosen and raise no
        // Click at all.
        QTest::mouseDClick(vp, Qt::LeftButton, {}, below);
        QCOMPARE(f.List1->listIndex(), 1);
        QCOMPARE(click.count(), 0);
        // Another item is still chosen by a click.
        QTest::mouseClick(vp, Qt::LeftButton, {}, f.List1->visualItemRect(f.List1->item(2)).center());
        QCOMPARE(f.List1->listIndex(), 2);
        QCOMPARE(click.count(), 1);
    }

    void pasteIntoSingleLineKeepsFirstLine_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("kept");
        QTest::newRow("line feed") << "A1\nB2" << "A1";
        QTest::newRow("windows line end") << "A1\r\nB2\r\n"
                                          << "A1";
        QTest::newRow("carriage return") << "A1\rB2" << "A1";
        // U+2029 (paragraph separator) and U+2028 (line separator) end the first line just as \n
        // and \r do.
        QTest::newRow("paragraph separator") << QString("A1") + QChar(0x2029) + "B2" << "A1";
        QTest::newRow("line separator") << QString("A1") + QChar(0x2028) + "B2" << "A1";
        QTest::newRow("one line") << "A1 B2" << "A1 B2";
        // A break at the very start keeps nothing, so the box still reads "x" after the paste.
        QTest::newRow("leading break") << "\nB2" << "";
    }
    void pasteIntoSingleLineKeepsFirstLine()
    {
        QFETCH(QString, pasted);
        QFETCH(QString, kept);
        test::HostScope scope;
        Panel& f = rt().show<Panel>();
        f.Text1->setText("x");
        // With the cursor at the end, the pasted text is appended after "x".
        f.Text1->moveCursor(QTextCursor::End);
        paste(f.Text1, pasted);
        QCOMPARE(f.Text1->text(), "x" + kept);
        // A block count of one shows that no line break got into the single-line box.
        QCOMPARE(f.Text1->document()->blockCount(), 1);
        // A drop is a paste too.
        f.Text1->setText(QString());
        QMimeData md;
        md.setText(pasted);
        // The drop is preceded by a drag-enter on the viewport, the order in which the toolkit
        // delivers them.
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &md, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(f.Text1->viewport(), &enter);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &md, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(f.Text1->viewport(), &drop);
        // The box was emptied before the drop, so only the kept first line remains.
        QCOMPARE(f.Text1->text(), kept);
    }

    void pasteIntoLimitedBoxIsCutFirst_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("selectFrom");     // -1: cursor at the end, nothing selected
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("after");
        QTest::newRow("fits") << "Text2" << "ab" << -1 << "cd" << "abcd";
        // "abcdefgh" leaves room for 2 of the 10 characters, so only "12" of "123456" goes in.
        QTest::newRow("cut to the room left") << "Text2" << "abcdefgh" << -1 << "123456" << "abcdefgh12";
        QTest::newRow("full box takes nothing") << "Text2" << "abcdefghij" << -1 << "1" << "abcdefghij";
        // Selecting from 7 to the end removes "hij", leaving 7 characters and room for 3, so "123"
        // replaces the selection.
        QTest::newRow("selection makes room") << "Text2" << "abcdefghij" << 7 << "1234" << "abcdefg123";
        // Line breaks count toward the limit: "abc" leaves room for 7 characters, "1\n2\n3\n4".
        QTest::newRow("line breaks count") << "Text2" << "abc" << -1 << "1\n2\n3\n4\n5" << "abc1\n2\n3\n4";
        // The text is first cut to its first line, "123456", and then to the room left, 5 − 2 = 3,
        // giving "ab123".
        QTest::newRow("single line, then the limit") << "Text3" << "ab" << -1 << "123456\n7" << "ab123";
        QTest::newRow("5 MB") << "Text2" << "" << -1 << QString("0123456789").repeated(500000) << "0123456789";
        // "a" plus nine characters of "ab\n" repeated fills the box to exactly ten characters.
        QTest::newRow("5 MB of short lines") << "Text2" << "a" << -1 << QString("ab\n").repeated(1700000) << "aab\nab\nab\n";
    }
    void pasteIntoLimitedBoxIsCutFirst()
    {
        QFETCH(QString, box);
        QFETCH(QString, before);
        QFETCH(int, selectFrom);
        QFETCH(QString, pasted);
        QFETCH(QString, after);
        test::HostScope scope;
        Panel& f = rt().show<Panel>();
        auto* t = f.control<TextBox>(box);
        t->setText(before);
        QTextCursor c = t->textCursor();
        // The anchor is put at the end and the position moved back to selectFrom, so everything
        // from selectFrom to the end is selected.
        c.movePosition(QTextCursor::End);
        if (selectFrom >= 0)
            c.setPosition(selectFrom, QTextCursor::KeepAnchor);
        t->setTextCursor(c);
        // The box never holds more than its limit, not even for a moment.
        int most = 0;
        // The peak length is recorded on every document change. characterCount counts one closing
        // paragraph separator, hence the minus one.
        connect(t->document(), &QTextDocument::contentsChanged, t,
                [&] { most = qMax(most, t->document()->characterCount() - 1); });
        QSignalSpy change(t, &TextBox::Change);
        paste(t, pasted);
        QCOMPARE(t->text(), after);
        // This shows the limit holds at every change and not only once the paste is done.
        QVERIFY2(most <= t->maxLength(), qPrintable(QString::number(most)));
        // Change must fire once for a paste that altered the text and not at all when nothing went
        // in.
        QCOMPARE(change.count(), before == after ? 0 : 1);
    }
};

ZORVA_TEST_MAIN(TestControls, .title = "Controls Test")
#include "tst_controls.moc"
