// The tab container and the slider of the platform.
#include "fakehost.h"
#include "testmain.h"
#include "platform/controls/slider.h"
#include "platform/controls/tabcontainer.h"
#include "platform/zorva.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QSignalSpy>

using namespace zorva;

namespace {
// Each "&" marks the next letter as that tab's access key and "&&" stands for a literal ampersand,
// which is why the accessibility test expects "One A" and "Twelve &". Indexes 1 and 2 share T, 7
// and 9 share E, and 10 and 11 share L. "Four" has no key, and no caption owns F; accessKeys_data
// relies on all of this.
const QStringList Captions{"One &A", "&Two", "&Three", "Four", "F&ive", "Si&x", "Se&ven", "&Eight", "&Nine", "T&en", "E&leven", "Twe&lve &&"};

// A form holding a twelve-tab container, two text boxes on its first two pages and one button
// outside the container; each test puts it on screen through shown().
class Tabs : public Form {
public:
    static constexpr const char* Name = "Tabs";
    Tabs() : Form({.caption = "Tabs", .place = {0, 0, 9000, 6000}, .clientSize = true})
    {
        Box = make<TabContainer>("Box", "", {0, 600, 8535, 4695});
        // Six per row over twelve captions gives the two rows that firstTabSelectedAtFirst checks
        // for.
        Box->setTabsPerRow(6);
        // Twenty is the height that selectedRowComesForward expects tabRect() to report for an
        // unselected tab.
        Box->setTabHeight(20);
        for (const QString& c : Captions)
            Box->addTab(c);
        // First and Second have the same geometry but sit on pages 0 and 1, so whichever is
        // visible tells which page is shown.
        First = make<TextBox>("First", "", {120, 1200, 2000, 375}, {}, Box->page(0));
        Second = make<TextBox>("Second", "", {120, 1200, 2000, 375}, {}, Box->page(1));
        // The button's parent is the form rather than a page, so accessKeys can start with focus
        // outside the container.
        Outside = make<CommandButton>("Outside", "Outside", {120, 5400, 1500, 375});
    }
    TabContainer* Box;
    TextBox* First;
    TextBox* Second;
    CommandButton* Outside;
};

// Shows Tabs through the runtime and waits for it to become the active window, because the
// keyboard tests need focus. If activation times out, only a warning is printed and the test goes
// on.
Tabs& shown()
{
    Tabs& t = rt().show<Tabs>();
    t.activateWindow();
    if (!QTest::qWaitForWindowActive(&t))
        qWarning("the window did not become active");
    return t;
}
} // namespace

class TestTabSlider : public QObject {
    Q_OBJECT
private slots:
    // init() runs before every test function, so each test adds Tabs to the runtime afresh before
    // shown() asks for it.
    void init() { rt().add<Tabs>(); }

    void tabHeightFromHimetric()
    {
        // 520 himetric converts to 295 twips, and 295 twips to 20 pixels, the same value used as
        // the tab height.
        QCOMPARE(himetricToTwips(520), 295);
        QCOMPARE(px(himetricToTwips(520)), 20);
    }

    void firstTabSelectedAtFirst()
    {
        test::HostScope scope;
        Tabs& t = shown();
        QCOMPARE(t.Box->count(), 12);
        QCOMPARE(t.Box->rows(), 2);
        QCOMPARE(t.Box->currentIndex(), 0);
        QVERIFY(t.First->isVisible());
        QVERIFY(!t.Second->isVisible());
    }

    // The row of the selected tab lies next to the page.
    void selectedRowComesForward_data()
    {
        // Each row gives the selected index and the displayed row of tabs 0 and 6, which are the
        // first tabs of the two caption rows.
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("rowOfFirst");
        QTest::addColumn<int>("rowOfSeventh");
        QTest::newRow("first row selected") << 0 << 1 << 0;
        QTest::newRow("second row selected") << 6 << 0 << 1;
        QTest::newRow("last tab") << 11 << 0 << 1;
        // Index 5 is the last of the first six, so like index 0 it keeps the first caption row in
        // front; indexes 6 and 11 both bring the second row forward.
        QTest::newRow("sixth tab") << 5 << 1 << 0;
    }

    void selectedRowComesForward()
    {
        QFETCH(int, selected);
        QFETCH(int, rowOfFirst);
        QFETCH(int, rowOfSeventh);
        test::HostScope scope;
        Tabs& t = shown();
        t.Box->setCurrentIndex(selected);
        QCOMPARE(t.Box->shownRow(0), rowOfFirst);
        QCOMPARE(t.Box->shownRow(6), rowOfSeventh);
        // Whichever tab is selected, its own row is always the one displayed as row 1.
        QCOMPARE(t.Box->shownRow(selected), 1);
        // Six tabs share the width; the selected one stands out a little.
        const QRect r = t.Box->tabRect(selected == 0 ? 1 : 0);
        QCOMPARE(r.height(), 20);
        // Allows one pixel of rounding when the container width is not a multiple of six.
        QVERIFY(qAbs(r.width() - t.Box->width() / 6) <= 1);
        // An unselected tab is 20 high; the selected tab reaching above y 20 is what the test
        // takes as it standing out.
        QVERIFY(t.Box->tabRect(selected).top() < 20);
        // Every tab is where a click finds it.
        for (int i = 0; i < t.Box->count(); ++i)
            QCOMPARE(t.Box->tabAt(t.Box->tabRect(i).center()), i);
    }

    void clickOnTabShowsItsPage()
    {
        test::HostScope scope;
        Tabs& t = shown();
        // Counts currentChanged emissions: each of the two tab clicks below must emit exactly
        // once, and the page click must emit nothing.
        QSignalSpy changed(t.Box, &TabContainer::currentChanged);
        QTest::mouseClick(t.Box, Qt::LeftButton, {}, t.Box->tabRect(1).center());
        QCOMPARE(t.Box->currentIndex(), 1);
        QVERIFY(t.Second->isVisible());
        QVERIFY(!t.First->isVisible());
        QCOMPARE(changed.size(), 1);
        // On the page, away from any control: nothing changes.
        QTest::mouseClick(t.Box->page(1), Qt::LeftButton, {}, QPoint(400, 250));
        QCOMPARE(t.Box->currentIndex(), 1);
        // A tab of the other row.
        QTest::mouseClick(t.Box, Qt::LeftButton, {}, t.Box->tabRect(9).center());
        // Tab 9 is in the second caption row, so this click also swaps the rows; only page 9 may
        // remain visible.
        QCOMPARE(t.Box->currentIndex(), 9);
        QVERIFY(t.Box->page(9)->isVisible());
        QVERIFY(!t.Box->page(1)->isVisible());
        QCOMPARE(changed.size(), 2);
    }

    void arrowsMoveBetweenTabs_data()
    {
        // Keys are pressed in order starting from tab 0. Down steps forward like Right, Left from
        // 0 wraps to the last index 11, and Right from 11 wraps back to 0.
        QTest::addColumn<QList<Qt::Key>>("keys");
        QTest::addColumn<int>("expected");
        QTest::newRow("right") << QList<Qt::Key>{Qt::Key_Right} << 1;
        QTest::newRow("down") << QList<Qt::Key>{Qt::Key_Down, Qt::Key_Down} << 2;
        QTest::newRow("left wraps") << QList<Qt::Key>{Qt::Key_Left} << 11;
        QTest::newRow("end") << QList<Qt::Key>{Qt::Key_End} << 11;
        QTest::newRow("end, right wraps") << QList<Qt::Key>{Qt::Key_End, Qt::Key_Right} << 0;
        QTest::newRow("home") << QList<Qt::Key>{Qt::Key_Right, Qt::Key_Right, Qt::Key_Home} << 0;
    }

    void arrowsMoveBetweenTabs()
    {
        QFETCH(QList<Qt::Key>, keys);
        QFETCH(int, expected);
        test::HostScope scope;
        Tabs& t = shown();
        // The keys go to the container itself, not to a control on one of its pages.
        t.Box->setFocus();
        for (Qt::Key k : keys)
            QTest::keyClick(t.Box, k);
        QCOMPARE(t.Box->currentIndex(), expected);
    }

    void ctrlTabFromAControlOnThePage()
    {
        test::HostScope scope;
        Tabs& t = shown();
        // Starting from a text box inside page 0 checks that the page-switching shortcuts work
        // from a child control, not only from the container.
        t.First->setFocus();
        QVERIFY(t.First->hasFocus());
        QTest::keyClick(t.First, Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(t.Box->currentIndex(), 1);
        // The focus left the page that went away.
        QVERIFY(!t.First->hasFocus());
        // Once page 0 is hidden, focus must land on some visible widget, and the following keys
        // are sent to that widget.
        QVERIFY(QApplication::focusWidget() && QApplication::focusWidget()->isVisible());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(t.Box->currentIndex(), 0);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown, Qt::ControlModifier);
        QCOMPARE(t.Box->currentIndex(), 1);
        // Ctrl+Tab, Ctrl+Shift+Backtab and Ctrl+PageDown must switch pages without typing anything
        // into the text box that had focus.
        QCOMPARE(t.First->text(), QString());
    }

    void accessKeys_data()
    {
        QTest::addColumn<QList<Qt::Key>>("keys");
        QTest::addColumn<QList<int>>("tabs");
        // Repeating a shared key cycles through its owners in index order and comes back to the
        // first. A key with a single owner keeps selecting that tab, and a letter no tab owns
        // leaves tab 0 selected.
        QTest::newRow("T is shared by two") << QList<Qt::Key>{Qt::Key_T, Qt::Key_T, Qt::Key_T} << QList<int>{1, 2, 1};
        QTest::newRow("E: two tabs, then round") << QList<Qt::Key>{Qt::Key_E, Qt::Key_E, Qt::Key_E} << QList<int>{7, 9, 7};
        QTest::newRow("L: eleven and twelve") << QList<Qt::Key>{Qt::Key_L, Qt::Key_L} << QList<int>{10, 11};
        QTest::newRow("single owner") << QList<Qt::Key>{Qt::Key_A, Qt::Key_A} << QList<int>{0, 0};
        QTest::newRow("other letters") << QList<Qt::Key>{Qt::Key_I, Qt::Key_V, Qt::Key_N} << QList<int>{4, 6, 8};
        QTest::newRow("no tab has F") << QList<Qt::Key>{Qt::Key_F} << QList<int>{0};
    }

    void accessKeys()
    {
        QFETCH(QList<Qt::Key>, keys);
        QFETCH(QList<int>, tabs);
        test::HostScope scope;
        Tabs& t = shown();
        // Focus starts on the button outside the container, so Alt+letter must reach the tabs from
        // a widget that is not part of it.
        t.Outside->setFocus();
        for (qsizetype i = 0; i < keys.size(); ++i) {
            // Each key is sent to whatever widget has focus at that moment, looked up again for
            // every key.
            QTest::keyClick(QApplication::focusWidget(), keys[i], Qt::AltModifier);
            QCOMPARE(t.Box->currentIndex(), tabs[i]);
        }
    }

    void accessibility()
    {
        test::HostScope scope;
        Tabs& t = shown();
        QAccessibleInterface* box = QAccessible::queryAccessibleInterface(t.Box);
        QVERIFY(box);
        QCOMPARE(box->role(), QAccessible::PageTabList);
        // Twelve tabs come first at indexes 0 to 11, then the twelve pages at 12 to 23.
        QCOMPARE(box->childCount(), 12 + 12);
        for (int i = 0; i < 12; ++i) {
            QAccessibleInterface* tab = box->child(i);
            QVERIFY(tab);
            QCOMPARE(tab->role(), QAccessible::PageTab);
            QCOMPARE(tab->text(QAccessible::Name), withoutAccessKey(Captions[i]));
            QCOMPARE(tab->parent(), box);
            QCOMPARE(box->indexOfChild(tab), i);
            QCOMPARE(box->child(i), tab);
            // At the start only tab 0 reports the selected state.
            QCOMPARE(tab->state().selected, i == 0);
        }
        QCOMPARE(box->child(0)->text(QAccessible::Name), QString("One A"));
        QCOMPARE(box->child(11)->text(QAccessible::Name), QString("Twelve &"));
        // The pages follow, with their controls.
        QAccessibleInterface* page = box->child(12);
        QCOMPARE(page->object(), t.Box->page(0));
        QCOMPARE(box->indexOfChild(page), 12);
        // A tab can be pressed.
        QAccessibleActionInterface* action = box->child(3)->actionInterface();
        QVERIFY(action);
        // The press action selects the tab as a click would, moving the selected state from tab 0
        // to tab 3.
        action->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(t.Box->currentIndex(), 3);
        QVERIFY(box->child(3)->state().selected);
        QVERIFY(!box->child(0)->state().selected);
        const QRect r = box->child(3)->rect();
        // childAt maps the centre of a tab's accessible rect back to that same tab.
        QCOMPARE(box->childAt(r.center().x(), r.center().y()), box->child(3));
    }

    void sliderSteps()
    {
        Slider s;
        // A default Slider is horizontal over 0 to 10, with a single step of 1 and a page step of
        // 5; the values in sliderClickOnlyByMouse_data follow these steps.
        QCOMPARE(s.orientation(), Qt::Horizontal);
        QCOMPARE(s.minimum(), 0);
        QCOMPARE(s.maximum(), 10);
        QCOMPARE(s.singleStep(), 1);
        QCOMPARE(s.pageStep(), 5);
        QCOMPARE(s.value(), 0);
    }

    void sliderClickOnlyByMouse_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<int>("value");
        // Click counts only left clicks on the slider; keys and the right button never emit it. A
        // click near the right end moves one page, 0 to 5, and a second one reaches 10. PageUp
        // twice gives 10, then Left gives 9. A press still pages to 5 when its release falls
        // outside the slider, but that emits no Click.
        QTest::newRow("click on the groove") << "click right" << 1 << 5;
        QTest::newRow("two clicks") << "click right, click right" << 2 << 10;
        QTest::newRow("right button") << "right button" << 0 << 0;
        QTest::newRow("arrow key") << "key right" << 0 << 1;
        QTest::newRow("page keys") << "key page up, key page up, key left" << 0 << 9;
        QTest::newRow("end key") << "key end" << 0 << 10;
        QTest::newRow("released off the slider") << "press, release outside" << 0 << 5;
    }

    void sliderClickOnlyByMouse()
    {
        QFETCH(QString, action);
        QFETCH(int, clicks);
        QFETCH(int, value);
        QWidget top;
        top.resize(400, 100);
        auto* s = new Slider(&top);
        // The click point below sits 20 pixels in from the right end and is vertically centred.
        s->setGeometry(10, 10, 281, 25);
        top.show();
        QVERIFY(QTest::qWaitForWindowExposed(&top));
        QSignalSpy spy(s, &Slider::Click);
        const QPoint right(s->width() - 20, s->height() / 2);
        // Steps are separated by a comma and a space; an unknown step fails the test instead of
        // being skipped.
        for (const QString& step : action.split(", ")) {
            if (step == "click right")
                QTest::mouseClick(s, Qt::LeftButton, {}, right);
            else if (step == "right button")
                QTest::mouseClick(s, Qt::RightButton, {}, right);
            else if (step == "key right")
                QTest::keyClick(s, Qt::Key_Right);
            else if (step == "key left")
                QTest::keyClick(s, Qt::Key_Left);
            else if (step == "key page up")
                QTest::keyClick(s, Qt::Key_PageUp);
            else if (step == "key end")
                QTest::keyClick(s, Qt::Key_End);
            else if (step == "press")
                QTest::mousePress(s, Qt::LeftButton, {}, right);
            else if (step == "release outside")
                QTest::mouseRelease(s, Qt::LeftButton, {}, QPoint(s->width() + 30, s->height() + 30));
            else
                QFAIL(qPrintable("unknown step " + step));
        }
        QCOMPARE(spy.size(), clicks);
        QCOMPARE(s->value(), value);
    }
};

ZORVA_TEST_MAIN(TestTabSlider, .title = "Zorva", .major = 1)
#include "tst_tabslider.moc"
