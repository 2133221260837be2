// The Dialboard window and ZorvaFX as the Dialboard program has them: no
// desktop window to recolour.
#include "fakehost.h"
#include "standin.h"
#include "testmain.h"
#include "dialboard/dialboard.h"
#include "dialboard/effects.h"
#include "dialboard/settings.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QLineEdit>

using namespace zorva;
using namespace zorva::dialboard;

namespace {
// Keeps the program running while the Dialboard comes and goes, as the
// desktop does in Homescape.
using Keeper = test::StandIn<"Keeper">;

// The printers in the order the Dialboard lists them when first shown; the add and remove tables
// are built from this order.
const QStringList DeclaredPrinters{"S400", "S520", "S820/820D", "Zorva S300", "ZorvaWriter"};
// The extensions as first listed, the trailing blank in "System " included; added ones go after
// these, unsorted.
const QStringList DeclaredExtensions{"ZorvaWriter", "System ", "Find File", "S300"};
// Index of the tab shown on opening, checked on first show and again after reopening.
constexpr int MonitorsPage = 6;

// Items are read in list order, so comparisons check order as well as contents.
QStringList itemsOf(const ComboBox* c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

QStringList itemsOf(const ListBox* l)
{
    QStringList out;
    for (int i = 0; i < l->count(); ++i)
        out << l->item(i)->text();
    return out;
}

// Shows the Dialboard, active, on the page that holds the control.
Form0& dialboardAt(QWidget* (*control)(Form0&))
{
    // The control is named through a plain function pointer so the caller picks it once the form
    // exists; activation is awaited because the key tests need focus, and a timeout only warns.
    Form0& f = rt().show<Form0>();
    f.activateWindow();
    if (!QTest::qWaitForWindowActive(&f))
        qWarning("the Dialboard did not become active");
    QWidget* w = control(f);
    // Every page is tested and the one containing the control becomes current; a control on no
    // page leaves the opening tab as it was.
    for (int i = 0; i < f.SSTab1->count(); ++i)
        if (f.SSTab1->page(i)->isAncestorOf(w))
            f.SSTab1->setCurrentIndex(i);
    return f;
}

void clickItem(ListBox* l, int row)
{
    // visualItemRect is in viewport coordinates, so the click goes to the viewport at the centre
    // of the row.
    QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->visualItemRect(l->item(row)).center());
}

void clickCheck(QCheckBox* c)
{
    // x = 6 at half height aims at the indicator near the left edge rather than the middle of a
    // possibly wide label.
    QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(6, c->height() / 2));
}
} // namespace

class TestDialboard : public QObject {
    Q_OBJECT
private slots:
    // init runs before every test function, so the forms and Keeper are registered anew for each.
    void init()
    {
        registerForms();
        rt().add<Keeper>();
    }

    void opensAsDeclared()
    {
        test::HostScope scope;
        Form0& f = rt().show<Form0>();
        QCOMPARE(f.caption(), QString("Zorva Dialboard"));
        // The client area is 574 by 442 and the tab control holds 12 pages in 2 rows of 6 tabs,
        // each 20 pixels high.
        QCOMPARE(f.client()->size(), QSize(574, 442));
        QCOMPARE(f.backColor(), LightGrey);
        QCOMPARE(f.Label1->caption(), QString("Zorva Dialboard "));
        QCOMPARE(f.SSTab1->count(), 12);
        QCOMPARE(f.SSTab1->tabsPerRow(), 6);
        QCOMPARE(f.SSTab1->rows(), 2);
        QCOMPARE(f.SSTab1->tabHeight(), 20);
        QCOMPARE(f.SSTab1->currentIndex(), MonitorsPage);
        QCOMPARE(itemsOf(f.Combo2), DeclaredPrinters);
        // -1 means no printer is chosen; the list is also not editable, so typing cannot add one.
        QCOMPARE(f.Combo2->listIndex(), -1);
        QVERIFY(!f.Combo2->isEditable());
        QCOMPARE(itemsOf(f.List3), DeclaredExtensions);
        // Combo1 holds 7 items but opens with empty text and nothing chosen.
        QCOMPARE(itemsOf(f.Combo1).size(), 7);
        QCOMPARE(f.Combo1->text(), QString());
        QCOMPARE(f.Combo1->listIndex(), -1);
        // Range 0 to 10, arrow step 1, page step 5; the keyboard row of beepCounts relies on
        // these.
        QCOMPARE(f.Slider1->value(), 0);
        QCOMPARE(f.Slider1->minimum(), 0);
        QCOMPARE(f.Slider1->maximum(), 10);
        QCOMPARE(f.Slider1->singleStep(), 1);
        QCOMPARE(f.Slider1->pageStep(), 5);
        for (QCheckBox* c : {f.Check1, f.Check3, f.Check4}) {
            QVERIFY(c->isEnabled());
            QVERIFY(!c->isChecked());
        }
        QVERIFY(f.Label2->font().italic() && f.Label2->font().bold());
        QVERIFY(f.Label19->font().bold());
        // Four lines, each ending in a newline, split into five parts, the last one empty.
        QCOMPARE(f.Text13->text().split('\n').size(), 5);   // four lines, each ended
        QVERIFY(f.Text13->isReadOnly() && f.Text14->isReadOnly());
        QCOMPARE(f.Text14->text(), QString("ZorvaBrowser 7.0, Homescape \n11.1, Help Viewer 5.0, System Profiler 3.6 \n"
                                           "Build 252, Dialboard 6.0, ZorvaFX 1.0\n"));
    }

    void productCodesHaveTheirGroups()
    {
        test::HostScope scope;
        const QStringList lines = rt().get<Form0>().Text13->text().split('\n');
        QCOMPARE(lines[0], QString("Zorva System 11.0"));
        QCOMPARE(lines[1], QString("Product ID: "));
        // The third line is six groups of capitals and digits, 5, 4, 4, 3, 4 and 9 long, joined by
        // hyphens.
        QVERIFY(QRegularExpression("^[A-Z0-9]{5}-[A-Z0-9]{4}-[A-Z0-9]{4}-[A-Z0-9]{3}-[A-Z0-9]{4}-[A-Z0-9]{9}$").match(lines[2]).hasMatch());
        QVERIFY(lines[3].startsWith(".Zorva Product ID: "));
        // mid(19) skips the 19 characters of ".Zorva Product ID: ", leaving three groups of 8, 3
        // and 6.
        QVERIFY(QRegularExpression("^[A-Z0-9]{8}-[A-Z0-9]{3}-[A-Z0-9]{6}$").match(lines[3].mid(19)).hasMatch());
    }

    void controlsSitOnTheirPages_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("controls");
        // The & in each caption marks its access key; accessKeysChooseTabs depends on these
        // letters.
        QTest::newRow("1") << 0 << "Gener&al Controls" << QStringList{"Frame3", "Check1"};
        QTest::newRow("2") << 1 << "&Appearance" << QStringList{"Command9"};
        QTest::newRow("3") << 2 << "&Date and Time" << QStringList{"Label3", "Label4", "Label5", "Text1", "Text2"};
        QTest::newRow("4") << 3 << "Energy &Saver" << QStringList{"Label6", "Label7", "Label8", "Text3", "Text4"};
        QTest::newRow("5") << 4 << "Fi&le Exchange" << QStringList{"Label9", "Label10", "List1", "List2", "Picture2"};
        QTest::newRow("6") << 5 << "E&xtensions Manager"
                           << QStringList{"Label11", "Label22", "List3", "Check3", "Check4", "Command7", "Command8", "Text8"};
        QTest::newRow("7") << 6 << "&Monitors and Sound"
                           << QStringList{"Label15", "Label16", "Label17", "Label31", "Combo1", "List4", "Picture1", "Slider1"};
        QTest::newRow("8") << 7 << "&Internet" << QStringList{"Label23", "Label24", "Frame4", "Label13", "Text5", "Label14", "Text6"};
        QTest::newRow("9") << 8 << "Startup &Disk" << QStringList{"Label12", "Command2", "Command3"};
        QTest::newRow("10") << 9 << "Chooser"
                            << QStringList{"Label18", "Label19", "Label21", "Combo2", "Command4", "Command5", "Text7", "Command6"};
        QTest::newRow("11") << 10 << ".&Zorva"
                            << QStringList{"Label2", "Label25", "Label26", "Label27", "Label28", "Text9", "Text10", "Text11", "Text12",
                                           "Text13", "Text14"};
        QTest::newRow("12") << 11 << ".Zorva Font Manager" << QStringList{"Label29", "Label30", "Command10"};
    }

    void controlsSitOnTheirPages()
    {
        QFETCH(int, tab);
        QFETCH(QString, caption);
        QFETCH(QStringList, controls);
        test::HostScope scope;
        Form0& f = rt().show<Form0>();
        // The tab's label must match, and once that page is current each named control must exist,
        // sit inside the page and be visible.
        QCOMPARE(f.SSTab1->caption(tab), caption);
        f.SSTab1->setCurrentIndex(tab);
        for (const QString& name : controls) {
            QWidget* w = f.control(name);
            QVERIFY2(w, qPrintable(name));
            QVERIFY2(f.SSTab1->page(tab)->isAncestorOf(w), qPrintable(name));
            QVERIFY2(w->isVisible(), qPrintable(name));
        }
        // Every other page's controls are hidden.
        for (int other = 0; other < f.SSTab1->count(); ++other)
            if (other != tab)
                QVERIFY(!f.SSTab1->page(other)->isVisible());
    }

    // A page's controls are placed from the container's top-left, tab strip included.
    void pagePlacesCountFromTheContainerCorner()
    {
        test::HostScope scope;
        Form0& f = rt().show<Form0>();
        // The tab control sits 88 pixels below the client area's top edge, 569 wide and 313 high.
        QCOMPARE(f.SSTab1->geometry(), QRect(0, 88, 569, 313));
        QCOMPARE(f.Label31->mapTo(f.SSTab1, QPoint(0, 0)), QPoint(72, 48));
        // Written as a sum of two offsets, one per level of nesting between Check1 and the tab
        // control.
        QCOMPARE(f.Check1->mapTo(f.SSTab1, QPoint(0, 0)), QPoint(8 + 8, 76 + 24));
    }

    void labelsLieBeneathOtherControls()
    {
        test::HostScope scope;
        Form0& f = rt().show<Form0>();
        // Picture1 overlaps Label31 and Text4 overlaps Label7: the labels are beneath.
        const auto above = [](QWidget* a, QWidget* b) {
            // Later siblings in the parent's children list paint on top in Qt, so a higher index
            // means drawn above.
            const QObjectList kids = a->parentWidget()->children();
            return kids.indexOf(a) > kids.indexOf(b);
        };
        QVERIFY(above(f.Picture1, f.Label31));
        QVERIFY(above(f.Text4, f.Label7));
        QVERIFY(above(f.Frame4, f.Label23));
        // Of the overlapping labels, the lower one stays readable.
        QVERIFY(above(f.Label8, f.Label7));
        QVERIFY(above(f.Label26, f.Label2));
        QVERIFY(above(f.Label30, f.Label29));
        QVERIFY(above(f.Label15, f.Label31));
    }

    void beepCounts_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("beeps");
        // Each row names a control, a comma-separated list of steps, and the total beeps the fake
        // host must count after all of them.
        QTest::newRow("Command2 click") << "Command2" << "click" << 1;
        QTest::newRow("Command3 click") << "Command3" << "click" << 1;
        QTest::newRow("Command4 click") << "Command4" << "click" << 1;
        QTest::newRow("Command2 space") << "Command2" << "space" << 1;
        QTest::newRow("Text1 two keys") << "Text1" << "type ab" << 2;
        QTest::newRow("Text1 Enter") << "Text1" << "enter" << 1;
        QTest::newRow("Text2 two keys") << "Text2" << "type ab" << 2;
        QTest::newRow("Text5 two keys") << "Text5" << "type ab" << 2;
        QTest::newRow("Text6 two keys") << "Text6" << "type ab" << 2;
        QTest::newRow("Text1 paste") << "Text1" << "paste" << 1;
        QTest::newRow("Text6 paste") << "Text6" << "paste" << 1;
        QTest::newRow("Text6 backspace") << "Text6" << "type ab, backspace" << 3;
        QTest::newRow("Text3 silent") << "Text3" << "type ab" << 0;
        QTest::newRow("Text7 silent") << "Text7" << "type ab" << 0;
        QTest::newRow("Text9 silent") << "Text9" << "type ab" << 0;
        QTest::newRow("Combo1 typing") << "Combo1" << "type ab" << 2;
        QTest::newRow("Combo1 choosing by key") << "Combo1" << "down" << 0;
        QTest::newRow("Combo1 choosing from list") << "Combo1" << "choose" << 0;
        QTest::newRow("Combo2 choosing from list") << "Combo2" << "choose" << 0;
        QTest::newRow("List1 mouse") << "List1" << "click item" << 9;
        QTest::newRow("List2 mouse") << "List2" << "click item" << 9;
        QTest::newRow("List3 mouse") << "List3" << "click item" << 9;
        QTest::newRow("List4 mouse") << "List4" << "click item" << 1;
        QTest::newRow("List1 keyboard") << "List1" << "down" << 9;
        QTest::newRow("List4 keyboard") << "List4" << "down" << 1;
        QTest::newRow("List4 two moves") << "List4" << "down, down" << 2;
        QTest::newRow("List4 same item again") << "List4" << "click item twice" << 1;
        QTest::newRow("List1 tabbed into") << "List1" << "focus by tab" << 0;
        // A mouse click on the slider beeps, while arrow and page keys on it stay silent.
        QTest::newRow("Slider1 mouse") << "Slider1" << "click" << 45;
        QTest::newRow("Slider1 keyboard") << "Slider1" << "right, page up" << 0;
        QTest::newRow("Check1 click") << "Check1" << "click" << 1;
        QTest::newRow("Check3 click") << "Check3" << "click" << 9;
        QTest::newRow("Check4 space") << "Check4" << "space" << 9;
        QTest::newRow("Command10 click") << "Command10" << "click" << 0;
        QTest::newRow("Command7 empty name") << "Command7" << "click" << 0;
        QTest::newRow("Picture2 click") << "Picture2" << "click" << 0;
    }

    void beepCounts()
    {
        QFETCH(QString, control);
        QFETCH(QString, action);
        QFETCH(int, beeps);
        test::HostScope scope;
        // dialboardAt takes a plain function pointer, which a capturing lambda cannot convert to,
        // so the control name reaches the lambda through a static variable it reads without
        // capture.
        static QString name;
        name = control;
        Form0& f = dialboardAt([](Form0& f) { return f.control(name); });
        QWidget* w = f.control(control);
        QVERIFY(w);
        // qobject_cast returns null for other kinds of control; list and combo are used only by
        // steps that their rows send.
        auto* list = qobject_cast<ListBox*>(w);
        auto* combo = qobject_cast<ComboBox*>(w);
        // An editable combo takes typing in its line edit, so typed keys go there; every other
        // control gets them directly.
        QWidget* typeInto = combo && combo->isEditable() ? static_cast<QWidget*>(combo->lineEdit()) : w;
        // Focus is set first so that key steps such as down and space reach the control.
        w->setFocus();

        // Steps run in order, e.g. "type ab, backspace" types two keys and then deletes one, three
        // beeps for Text6.
        for (const QString& step : action.split(", ")) {
            if (step == "click" && qobject_cast<QCheckBox*>(w))
                clickCheck(static_cast<QCheckBox*>(w));
            else if (step == "click")
                QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2));
            else if (step == "space")
                QTest::keyClick(w, Qt::Key_Space);
            else if (step == "type ab")
                QTest::keyClicks(typeInto, "ab");
            else if (step == "enter")
                QTest::keyClick(w, Qt::Key_Return);
            else if (step == "backspace")
                QTest::keyClick(typeInto, Qt::Key_Backspace);
            else if (step == "paste") {
                // The clipboard gets known text so that paste() inserts something whatever it held
                // before.
                QGuiApplication::clipboard()->setText("pasted text of some length");
                static_cast<TextBox*>(w)->paste();
            } else if (step == "down")
                QTest::keyClick(w, Qt::Key_Down);
            else if (step == "right")
                QTest::keyClick(w, Qt::Key_Right);
            else if (step == "page up")
                QTest::keyClick(w, Qt::Key_PageUp);
            else if (step == "click item")
                clickItem(list, 1);
            else if (step == "click item twice") {
                clickItem(list, 1);
                clickItem(list, 1);
            } else if (step == "focus by tab") {
                w->clearFocus();
                // Focus is dropped and given back with TabFocusReason, as if the user had tabbed
                // into the list.
                w->setFocus(Qt::TabFocusReason);
            } else if (step == "choose") {
                // Opens the popup, clicks its third row and waits for it to close; the combo must
                // then report index 2.
                combo->showPopup();
                QAbstractItemView* view = combo->view();
                // QTRY_VERIFY polls because the popup appears asynchronously.
                QTRY_VERIFY(view->isVisible());
                const QRect r = view->visualRect(view->model()->index(2, 0));
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
                QTRY_VERIFY(!view->isVisible());
                QCOMPARE(combo->listIndex(), 2);
            } else
                QFAIL(qPrintable("unknown step " + step));
        }
        QCOMPARE(scope.host.beeps, beeps);
        // Tabbing into a list must not choose an item.
        if (list && action == "focus by tab")
            QCOMPARE(list->listIndex(), -1);
        // From 0, right adds the single step 1 and page up the page step 5, so the keyboard steps
        // end at 6.
        if (control == "Slider1" && action != "click")
            QCOMPARE(f.Slider1->value(), 6);
        // No step in the table may post a message.
        QVERIFY(scope.host.messages.isEmpty());
    }

    void typingIntoCombo1KeepsItsList()
    {
        test::HostScope scope;
        Form0& f = dialboardAt([](Form0& f) -> QWidget* { return f.Combo1; });
        QTest::keyClicks(f.Combo1->lineEdit(), "1");
        // No completion from "15AV", and Enter adds nothing.
        QCOMPARE(f.Combo1->text(), QString("1"));
        QTest::keyClick(f.Combo1->lineEdit(), Qt::Key_Return);
        // Enter leaves the 7 items as they were; the single beep comes from typing the digit.
        QCOMPARE(f.Combo1->count(), 7);
        QCOMPARE(scope.host.beeps, 1);
    }

    void onOffRule_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("other");
        QTest::newRow("Off first") << "Check4" << "Check3";
        QTest::newRow("On first") << "Check3" << "Check4";
    }

    void onOffRule()
    {
        QFETCH(QString, first);
        QFETCH(QString, other);
        test::HostScope scope;
        Form0& f = dialboardAt([](Form0& f) -> QWidget* { return f.Check3; });
        auto* a = f.control<CheckBox>(first);
        auto* b = f.control<CheckBox>(other);
        // For either order, clicking the first box checks and disables it at 9 beeps, while the
        // other stays enabled.
        clickCheck(a);
        QVERIFY(!a->isEnabled());
        QVERIFY(a->isChecked());
        QVERIFY(b->isEnabled());
        QCOMPARE(scope.host.beeps, 9);
        // The other one stays enabled for good: each click only toggles and beeps.
        for (int i = 1; i <= 3; ++i) {
            clickCheck(b);
            QVERIFY(b->isEnabled());
            QCOMPARE(b->isChecked(), i % 2 == 1);
            // Each click on the other box toggles it and adds 9: checked at 18, unchecked at 27,
            // checked at 36.
            QCOMPARE(scope.host.beeps, 9 + 9 * i);
        }
        // The first box is disabled, so this click changes nothing and the count stays at 36.
        clickCheck(a);
        QVERIFY(a->isChecked());
        QCOMPARE(scope.host.beeps, 36);
    }

    void check1GoesOffAfterOneClick()
    {
        test::HostScope scope;
        Form0& f = dialboardAt([](Form0& f) -> QWidget* { return f.Check1; });
        clickCheck(f.Check1);
        QVERIFY(f.Check1->isChecked());
        QVERIFY(!f.Check1->isEnabled());
        // Check1 is disabled now, so neither this click nor Space changes it and the count stays
        // at the first click's single beep.
        clickCheck(f.Check1);
        QTest::keyClick(f.Check1, Qt::Key_Space);
        QVERIFY(f.Check1->isChecked());
        QCOMPARE(scope.host.beeps, 1);
    }

    void addPrinter_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("expected");
        // Names go in case-blind order among the existing ones: "s600" lands between "S520" and
        // "S820/820D", " B " sorts first because of its leading blank, "zz" last, and duplicates
        // stay.
        QTest::newRow("A1 first") << QStringList{"A1"} << QStringList{"A1", "S400", "S520", "S820/820D", "Zorva S300", "ZorvaWriter"};
        QTest::newRow("s600 in case-blind order")
            << QStringList{"s600"} << QStringList{"S400", "S520", "s600", "S820/820D", "Zorva S300", "ZorvaWriter"};
        QTest::newRow("last") << QStringList{"zz"} << QStringList{"S400", "S520", "S820/820D", "Zorva S300", "ZorvaWriter", "zz"};
        QTest::newRow("twice the same")
            << QStringList{"S700", "S700"} << QStringList{"S400", "S520", "S700", "S700", "S820/820D", "Zorva S300", "ZorvaWriter"};
        QTest::newRow("a declared name again")
            << QStringList{"s520"} << QStringList{"S400", "S520", "s520", "S820/820D", "Zorva S300", "ZorvaWriter"};
        QTest::newRow("blanks kept") << QStringList{" B "} << QStringList{" B ", "S400", "S520", "S820/820D", "Zorva S300", "ZorvaWriter"};
        // Empty text adds nothing.
        QTest::newRow("empty adds nothing") << QStringList{""} << DeclaredPrinters;
    }

    void addPrinter()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, expected);
        test::HostScope scope;
        Form0& f = dialboardAt([](Form0& f) -> QWidget* { return f.Text7; });
        for (const QString& n : names) {
            f.Text7->setText(n);
            QTest::mouseClick(f.Command5, Qt::LeftButton);
            QCOMPARE(f.Text7->text(), n);   // never cleared
        }
        QCOMPARE(itemsOf(f.Combo2), expected);
        // Adding never selects the new printer, and no message or beep comes with it.
        QCOMPARE(f.Combo2->listIndex(), -1);
        QVERIFY(scope.host.messages.isEmpty());
        QCOMPARE(scope.host.beeps, 0);
    }

    void removePrinter_data()
    {
        QTest::addColumn<int>("selected");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("messages");
        // -1 selects nothing, so Remove posts "No printer selected" and leaves the list; otherwise
        // the chosen row goes with no message.
        QTest::newRow("none selected") << -1 << DeclaredPrinters << QStringList{"No printer selected"};
        QTest::newRow("first") << 0 << QStringList{"S520", "S820/820D", "Zorva S300", "ZorvaWriter"} << QStringList{};
        QTest::newRow("middle") << 2 << QStringList{"S400", "S520", "Zorva S300", "ZorvaWriter"} << QStringList{};
        QTest::newRow("last") << 4 << QStringList{"S400", "S520", "S820/820D", "Zorva S300"} << QStringList{};
    }

    void removePrinter()
    {
        QFETCH(int, selected);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, messages);
        test::HostScope scope;
        Form0& f = dialboardAt([](Form0& f) -> QWidget* { return f.Combo2; });
        // setCurrentIndex(-1) clears the choice, giving the none-selected case.
        f.Combo2->setCurrentIndex(selected);
        QTest::mouseClick(f.Command6, Qt::LeftButton);
        QCOMPARE(itemsOf(f.Combo2), expected);
        QCOMPARE(f.Combo2->listIndex(), -1);
        QStringList shown;
        for (const auto& m : scope.host.messages) {
            shown << m.text;
            QCOMPARE(m.style, int(MsgOk));
            QCOMPARE(m.title, QString("Zorva Dialboard "));
        }
        QCOMPARE(shown, messages);
    }

    void removingClearsTheSelection()
    {
        test::HostScope scope;
        Form0& f = dialboardAt([](Form0& f) -> QWidget* { return f.Combo2; });
        f.Combo2->setCurrentIndex(1);
        QTest::mouseClick(f.Command6, Qt::LeftButton);
        // The first click removes index 1, leaving 4 printers and no choice, so the second finds
        // nothing and posts the message.
        QTest::mouseClick(f.Command6, Qt::LeftButton);
        QCOMPARE(itemsOf(f.Combo2).size(), 4);
        QCOMPARE(scope.host.messages.size(), 1);
        QCOMPARE(scope.host.messages[0].text, QString("No printer selected"));
        // Emptied and refilled: an added printer is not chosen by itself.
        while (f.Combo2->count() > 0) {
            f.Combo2->setCurrentIndex(0);
            QTest::mouseClick(f.Command6, Qt::LeftButton);
        }
        f.Text7->setText("Lone");
        // Adding to an empty list must not select the lone new item.
        QTest::mouseClick(f.Command5, Qt::LeftButton);
        QCOMPARE(itemsOf(f.Combo2), QStringList{"Lone"});
        QCOMPARE(f.Combo2->listIndex(), -1);
    }

    void addExtension_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("expected");
        // Extensions are appended in click order; duplicates and blanks are kept, and empty text
        // adds nothing.
        QTest::newRow("appended, not sorted") << QStringList{"Alpha"} << DeclaredExtensions + QStringList{"Alpha"};
        QTest::newRow("twice") << QStringList{"x", "x"} << DeclaredExtensions + QStringList{"x", "x"};
        QTest::newRow("blanks kept") << QStringList{"  "} << DeclaredExtensions + QStringList{"  "};
        QTest::newRow("empty adds nothing") << QStringList{""} << DeclaredExtensions;
    }

    void addExtension()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, expected);
        test::HostScope scope;
        Form0& f = dialboardAt([](Form0& f) -> QWidget* { return f.Text8; });
        for (const QString& n : names) {
            f.Text8->setText(n);
            QTest::mouseClick(f.Command7, Qt::LeftButton);
            QCOMPARE(f.Text8->text(), n);
        }
        QCOMPARE(itemsOf(f.List3), expected);
        QCOMPARE(f.List3->listIndex(), -1);
        QCOMPARE(scope.host.beeps, 0);
        QVERIFY(scope.host.messages.isEmpty());
    }

    void removeExtension_data()
    {
        QTest::addColumn<int>("selected");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("beeps");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("none selected") << -1 << DeclaredExtensions << 0 << QStringList{"No extension selected"};
        // Selecting a row by mouse beeps 9 times; the removal adds none.
        QTest::newRow("first") << 0 << QStringList{"System ", "Find File", "S300"} << 9 << QStringList{};
        QTest::newRow("second") << 1 << QStringList{"ZorvaWriter", "Find File", "S300"} << 9 << QStringList{};
        QTest::newRow("last") << 3 << QStringList{"ZorvaWriter", "System ", "Find File"} << 9 << QStringList{};
    }

    void removeExtension()
    {
        QFETCH(int, selected);
        QFETCH(QStringList, expected);
        QFETCH(int, beeps);
        QFETCH(QStringList, messages);
        test::HostScope scope;
        Form0& f = dialboardAt([](Form0& f) -> QWidget* { return f.List3; });
        // Only a real click selects, which gives the table's 9 beeps; -1 skips it and leaves the
        // list untouched.
        if (selected >= 0)
            clickItem(f.List3, selected);
        QTest::mouseClick(f.Command8, Qt::LeftButton);
        QCOMPARE(itemsOf(f.List3), expected);
        // Selecting beeps; the removal itself does not, and leaves nothing selected.
        QCOMPARE(scope.host.beeps, beeps);
        QCOMPARE(f.List3->listIndex(), -1);
        QStringList shown;
        for (const auto& m : scope.host.messages) {
            shown << m.text;
            QCOMPARE(m.style, int(MsgOk));
            QCOMPARE(m.title, QString("Zorva Dialboard "));
        }
        QCOMPARE(shown, messages);
        // Right after a removal there is nothing to remove.
        if (selected >= 0) {
            QTest::mouseClick(f.Command8, Qt::LeftButton);
            QCOMPARE(scope.host.messages.size(), 1);
            QCOMPARE(scope.host.messages[0].text, QString("No extension selected"));
        }
    }

    void versionMessages_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("text");
        // A click on each control shows its version message without a beep and leaves the
        // Dialboard loaded.
        QTest::newRow("Picture1") << "Picture1" << "Monitors & Sound v7.0";
        QTest::newRow("Label24") << "Label24" << "Version 1.10a";
        QTest::newRow("Label19") << "Label19" << "Chooser version 7.71";
    }

    void versionMessages()
    {
        QFETCH(QString, control);
        QFETCH(QString, text);
        test::HostScope scope;
        static QString name;
        name = control;
        Form0& f = dialboardAt([](Form0& f) { return f.control(name); });
        QTest::mouseClick(f.control(control), Qt::LeftButton);
        QCOMPARE(scope.host.messages.size(), 1);
        QCOMPARE(scope.host.messages[0].text, text);
        QCOMPARE(scope.host.messages[0].style, int(MsgOk));
        QCOMPARE(scope.host.messages[0].title, QString("Zorva Dialboard "));
        QCOMPARE(scope.host.beeps, 0);
        QVERIFY(rt().loaded<Form0>());
    }

    void closing_data()
    {
        QTest::addColumn<QString>("how");
        // Command1, Label21 and the close box each unload the Dialboard.
        QTest::newRow("Quit") << "Command1";
        QTest::newRow("printer name label") << "Label21";
        QTest::newRow("close box") << "close";
    }

    // In the Dialboard program the window is the last one: the program ends.
    void closing()
    {
        QFETCH(QString, how);
        test::HostScope scope;
        Form0& f = dialboardAt([](Form0& f) -> QWidget* { return f.Label21; });
        if (how == "close")
            f.close();
        else
            QTest::mouseClick(f.control(how), Qt::LeftButton);
        // No Keeper is shown here, so the Dialboard is the last window and unloading it ends the
        // program.
        QVERIFY(!rt().loaded<Form0>());
        QVERIFY(rt().ended());
    }

    void quitKeyCloses()
    {
        test::HostScope scope;
        // A shown Keeper keeps the program alive, so Alt+Q unloads the Dialboard without ending
        // it.
        rt().show<Keeper>();
        Form0& f = dialboardAt([](Form0& f) -> QWidget* { return f.Command1; });
        QTest::keyClick(&f, Qt::Key_Q, Qt::AltModifier);
        // QTRY_VERIFY waits, since the unload may happen after the key event is handled.
        QTRY_VERIFY(!rt().loaded<Form0>());
        QVERIFY(!rt().ended());
    }

    void showingAgainGivesTheDeclaredWindow()
    {
        test::HostScope scope;
        rt().show<Keeper>();
        // Check1, Check4, an added extension, an added printer, the slider at 7 and date text are
        // all changed; the new instance below must show none of them.
        Form0* f = &dialboardAt([](Form0& f) -> QWidget* { return f.Check1; });
        clickCheck(f->Check1);
        f->SSTab1->setCurrentIndex(5);
        clickCheck(f->Check4);
        f->Text8->setText("New");
        QTest::mouseClick(f->Command7, Qt::LeftButton);
        f->Text7->setText("A1");
        QTest::mouseClick(f->Command5, Qt::LeftButton);
        f->Slider1->setValue(7);
        f->SSTab1->setCurrentIndex(2);
        QTest::keyClicks(f->Text1, "1.1.02");
        QPointer<Form0> old(f);
        QTest::mouseClick(f->Command1, Qt::LeftButton);
        QVERIFY(!rt().loaded<Form0>());
        QVERIFY(!rt().ended());
        // Waits for the old object's deletion so the next show builds a new one.
        QTRY_VERIFY(old.isNull());

        // The reloaded window opens on the Monitors page with the declared lists, cleared check
        // boxes, empty texts and the slider at 0.
        f = &rt().show<Form0>();
        QCOMPARE(f->SSTab1->currentIndex(), MonitorsPage);
        QVERIFY(f->SSTab1->page(MonitorsPage)->isVisible());
        QCOMPARE(itemsOf(f->Combo2), DeclaredPrinters);
        QCOMPARE(itemsOf(f->List3), DeclaredExtensions);
        for (QCheckBox* c : {f->Check1, f->Check3, f->Check4}) {
            QVERIFY(c->isEnabled());
            QVERIFY(!c->isChecked());
        }
        QCOMPARE(f->Text1->text(), QString());
        QCOMPARE(f->Text7->text(), QString());
        QCOMPARE(f->Slider1->value(), 0);
    }

    void fontApplet()
    {
        test::HostScope scope;
        Form0& f = dialboardAt([](Form0& f) -> QWidget* { return f.Command10; });
        QTest::mouseClick(f.Command10, Qt::LeftButton);
        QCOMPARE(scope.host.launches.size(), 1);
        // The command line is compared character for character with what the fake host recorded,
        // in the normal window state.
        QCOMPARE(scope.host.launches[0].commandLine, QString("rundll32.exe shell32.dll,Control_RunDLL main.cpl @3"));
        QCOMPARE(scope.host.launches[0].state, WindowState::Normal);
        QVERIFY(scope.host.messages.isEmpty());
        QVERIFY(f.isVisible());
    }

    void fontAppletThatCannotStart()
    {
        test::HostScope scope;
        // Listing the command as unstartable on the fake host makes the launch fail, which must
        // give one error message while the Dialboard stays shown and the program runs on.
        scope.host.unstartable << "rundll32.exe shell32.dll,Control_RunDLL main.cpl @3";
        Form0& f = dialboardAt([](Form0& f) -> QWidget* { return f.Command10; });
        QTest::mouseClick(f.Command10, Qt::LeftButton);
        QCOMPARE(scope.host.messages.size(), 1);
        QCOMPARE(scope.host.messages[0].style, int(MsgError));
        QVERIFY(rt().loaded<Form0>() && f.isVisible());
        QVERIFY(!rt().ended());
    }

    void accessKeysChooseTabs_data()
    {
        QTest::addColumn<QList<Qt::Key>>("keys");
        QTest::addColumn<QList<int>>("pages");
        QTest::newRow("M") << QList<Qt::Key>{Qt::Key_M} << QList<int>{6};
        // Captions share keys: "Gener&al" and "&Appearance" both use A, so repeated Alt+A
        // alternates pages 0 and 1, and "&Date and Time" with "Startup &Disk" alternate 2 and 8;
        // no caption marks C, so Alt+C stays on page 6.
        QTest::newRow("A twice, thrice") << QList<Qt::Key>{Qt::Key_A, Qt::Key_A, Qt::Key_A} << QList<int>{0, 1, 0};
        QTest::newRow("D cycles 3 and 9") << QList<Qt::Key>{Qt::Key_D, Qt::Key_D, Qt::Key_D} << QList<int>{2, 8, 2};
        QTest::newRow("S, L, X, I, Z")
            << QList<Qt::Key>{Qt::Key_S, Qt::Key_L, Qt::Key_X, Qt::Key_I, Qt::Key_Z} << QList<int>{3, 4, 5, 7, 10};
        QTest::newRow("C is no tab's key") << QList<Qt::Key>{Qt::Key_C} << QList<int>{6};
    }

    void accessKeysChooseTabs()
    {
        QFETCH(QList<Qt::Key>, keys);
        QFETCH(QList<int>, pages);
        test::HostScope scope;
        Form0& f = dialboardAt([](Form0& f) -> QWidget* { return f.List4; });
        f.List4->setFocus();
        for (qsizetype i = 0; i < keys.size(); ++i) {
            // The key goes to the focused widget, or to the form when nothing has focus, since a
            // page change may hide the focused control.
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &f, keys[i], Qt::AltModifier);
            QCOMPARE(f.SSTab1->currentIndex(), pages[i]);
        }
        QCOMPARE(scope.host.beeps, 0);
    }

    // "Launch ZorvaFX" replaces the Dialboard; with no desktop here, closing
    // ZorvaFX leaves no window, so the program ends.
    void launchZorvaFX()
    {
        test::HostScope scope;
        Form0& f = dialboardAt([](Form0& f) -> QWidget* { return f.Command9; });
        // Command9 unloads the Dialboard and shows Form9 with both theme buttons enabled.
        QTest::mouseClick(f.Command9, Qt::LeftButton);
        QVERIFY(!rt().loaded<Form0>());
        Form9* fx = rt().loaded<Form9>();
        QVERIFY(fx && fx->isVisible());
        QVERIFY(!rt().ended());
        QVERIFY(fx->Command1->isEnabled() && fx->Command2->isEnabled());
        // No Keeper here, so closing the only window ends the program.
        fx->close();
        QVERIFY(rt().ended());
    }

    void themesWithoutDesktopDoNothing()
    {
        test::HostScope scope;
        Form9& fx = rt().show<Form9>();
        QTest::mouseClick(fx.Command1, Qt::LeftButton);
        QTest::mouseClick(fx.Command2, Qt::LeftButton);
        // Without a desktop window neither button loads another form: Form9 stays the single
        // loaded form, shown, with no message.
        QVERIFY(!rt().loaded("Form11"));
        QCOMPARE(rt().loadedForms().size(), 1);
        QVERIFY(fx.isVisible());
        QVERIFY(!rt().ended());
        QVERIFY(scope.host.messages.isEmpty());
    }

    void effectsWindowAsDeclared()
    {
        test::HostScope scope;
        Form9& fx = rt().show<Form9>();
        // Caption, client size, label text and tooltips are compared verbatim, spacing included.
        QCOMPARE(fx.caption(), QString("ZorvaFX"));
        QCOMPARE(fx.client()->size(), QSize(312, 213));
        QCOMPARE(fx.Label3->caption(), QString("Customize Launcher "));
        QCOMPARE(fx.Command3->toolTip(), QString("Disable ZorvaFX functions, if you're not running this  together with Zorva Compass"));
        QCOMPARE(fx.Command4->toolTip(), QString("Enable ZorvaFX, if you are running it together with Zorva Compass"));
        for (QWidget* w : {static_cast<QWidget*>(fx.Label1), static_cast<QWidget*>(fx.Command1), static_cast<QWidget*>(fx.Label4)})
            QCOMPARE(backColor(w), LightGrey);
        // "Quit" reaches below the client area.
        QVERIFY(fx.Label4->geometry().bottom() >= fx.client()->height());
    }

    void disableAndEnable()
    {
        test::HostScope scope;
        Form9& fx = rt().show<Form9>();
        // Two rounds show the state flips back and forth: Command3 disables both theme buttons, a
        // second Command3 keeps them disabled, and Command4 enables both again.
        for (int round = 0; round < 2; ++round) {
            QTest::mouseClick(fx.Command3, Qt::LeftButton);
            QVERIFY(!fx.Command1->isEnabled() && !fx.Command2->isEnabled());
            QTest::mouseClick(fx.Command3, Qt::LeftButton);
            QVERIFY(!fx.Command1->isEnabled() && !fx.Command2->isEnabled());
            QTest::mouseClick(fx.Command4, Qt::LeftButton);
            QVERIFY(fx.Command1->isEnabled() && fx.Command2->isEnabled());
        }
    }

    void versionOne()
    {
        test::HostScope scope;
        Form9& fx = rt().show<Form9>();
        QTest::mouseClick(fx.Label2, Qt::LeftButton);
        QCOMPARE(scope.host.messages.size(), 1);
        QCOMPARE(scope.host.messages[0].text, QString("Version 1"));
        QCOMPARE(scope.host.messages[0].style, int(MsgOk));
        QCOMPARE(scope.host.messages[0].title, QString("Zorva Dialboard "));
    }

    void quitEndsTheProgram()
    {
        test::HostScope scope;
        rt().show<Keeper>();
        Form9& fx = rt().show<Form9>();
        // The click at (5,5) lands near Label4's top-left, inside the part within the client area,
        // since the label reaches below it.
        QTest::mouseClick(fx.Label4, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(rt().ended());
        QVERIFY(rt().loadedForms().isEmpty());
    }
};

// Message titles in these tests equal this title, trailing blank included.
ZORVA_TEST_MAIN(TestDialboard, .title = "Zorva Dialboard ", .major = 7, .minor = 0, .revision = 220)
#include "tst_dialboard.moc"
