// ZorvaFX in Homescape: its themes recolour the desktop window.
#include "fakehost.h"
#include "testmain.h"
#include "dialboard/dialboard.h"
#include "dialboard/effects.h"
#include "dialboard/settings.h"
#include "shell/desktop.h"
#include "shell/shell.h"

using namespace zorva;
using namespace zorva::dialboard;
using shell::Form11;

namespace {
struct Colours {
    Color form, frame2, clock;
};
// Reads the form's own back colour and those of Frame2 and lbltime, in the struct's field order,
// so each one lands in its matching member.
Colours coloursOf(const Form11& d)
{
    return {d.backColor(), backColor(d.Frame2), backColor(d.lbltime)};
}
// What the desktop shows at the middle of its client area.
QColor shownAtMiddle(Form11& d)
{
    // The widget is rendered to an image, so the check sees what is actually on screen after
    // overlapping children are drawn, not just a property value.
    const QImage shot = d.grab().toImage();
    const QPoint middle = d.client()->geometry().center();
    // Geometry is in logical pixels but the image is in device pixels, so the point is scaled.
    // With a ratio of 2, a centre of (100, 50) reads pixel (200, 100).
    return shot.pixelColor(middle * shot.devicePixelRatio());
}
} // namespace

class TestEffects : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test function and every data row, so both sets of forms are registered
    // afresh each time.
    void init()
    {
        shell::registerForms();
        registerForms();
    }

    void themes_data()
    {
        // Each row names the buttons to click, in order, and the expected back colours of the
        // form, Frame2 and lbltime. The colours are stored as uint and turned back into Color when
        // compared.
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<uint>("form");
        QTest::addColumn<uint>("frame2");
        QTest::addColumn<uint>("clock");
        // Taken together, the rows show that the form turns Blue under either theme and that the
        // last click decides Frame2. Command1 leaves lbltime alone, so a White clock set earlier
        // by Command2 stays White.
        QTest::newRow("Blue") << QStringList{"Command1"} << uint(Blue) << uint(Blue) << uint(LightGrey);
        QTest::newRow("White: the window itself turns blue") << QStringList{"Command2"} << uint(Blue) << uint(White) << uint(White);
        QTest::newRow("White after Blue") << QStringList{"Command1", "Command2"} << uint(Blue) << uint(White) << uint(White);
        QTest::newRow("Blue after White") << QStringList{"Command2", "Command1"} << uint(Blue) << uint(Blue) << uint(White);
    }

    void themes()
    {
        QFETCH(QStringList, buttons);
        QFETCH(uint, form);
        QFETCH(uint, frame2);
        QFETCH(uint, clock);
        test::HostScope scope;
        Form11& d = rt().show<Form11>();
        // These colours are captured before any click so the checks below can prove that the
        // themes left Frame1 and Label1 untouched.
        const Color frame1 = backColor(d.Frame1);
        const Color label1 = backColor(d.Label1);
        Form9& fx = rt().show<Form9>();
        for (const QString& b : buttons)
            QTest::mouseClick(fx.control(b), Qt::LeftButton);
        const Colours c = coloursOf(d);
        QCOMPARE(c.form, Color(form));
        QCOMPARE(c.frame2, Color(frame2));
        QCOMPARE(c.clock, Color(clock));
        // Nothing else of the desktop changes.
        QCOMPARE(backColor(d.Frame1), frame1);
        QCOMPARE(backColor(d.Label1), label1);
        QCOMPARE(backColor(d.Command5), LightGrey);
        QCOMPARE(foreColor(d.lbltime), MediumBlue);
        // An empty host message list means no theme click raised a message.
        QVERIFY(scope.host.messages.isEmpty());
    }

    // Frame1 covers the desktop's client area; the window's own blue shows
    // only once the icons are hidden.
    void blueShowsWithIconsHidden()
    {
        test::HostScope scope;
        Form11& d = rt().show<Form11>();
        Form9& fx = rt().show<Form9>();
        QTest::mouseClick(fx.Command1, Qt::LeftButton);
        // Before the icons are hidden, Frame1 covers the middle pixel, so the window's blue is not
        // visible there. Triggering mnyvs reveals it, and mnyh covers it again.
        QCOMPARE(shownAtMiddle(d), QColor(0xE0, 0xE0, 0xE0));
        d.mnyvs->trigger();
        QCOMPARE(shownAtMiddle(d), QColor(Qt::blue));
        d.mnyh->trigger();
        QCOMPARE(shownAtMiddle(d), QColor(0xE0, 0xE0, 0xE0));
        // Frame2 is still Blue after the toggling, so hiding and showing the icons does not undo
        // the theme.
        QCOMPARE(backColor(d.Frame2), Blue);
    }

    void desktopNotYetLoadedIsLoadedUnshown()
    {
        test::HostScope scope;
        Form9& fx = rt().show<Form9>();
        // Form11 was never shown here, yet the click must load it without showing it. The theme
        // still applies, and the effects window stays open.
        QTest::mouseClick(fx.Command2, Qt::LeftButton);
        Form11* d = rt().loaded<Form11>();
        QVERIFY(d);
        QVERIFY(!d->isVisible());
        QCOMPARE(coloursOf(*d).form, Blue);
        QCOMPARE(coloursOf(*d).frame2, White);
        QCOMPARE(coloursOf(*d).clock, White);
        QVERIFY(fx.isVisible());
        QVERIFY(!rt().ended());
    }

    void disabledThemesDoNothingUntilEnabled()
    {
        test::HostScope scope;
        Form11& d = rt().show<Form11>();
        Form9& fx = rt().show<Form9>();
        // Command3 disables the themes, so the next two clicks must leave every colour at
        // LightGrey. Command4 re-enables them.
        QTest::mouseClick(fx.Command3, Qt::LeftButton);
        QTest::mouseClick(fx.Command1, Qt::LeftButton);
        QTest::mouseClick(fx.Command2, Qt::LeftButton);
        QCOMPARE(coloursOf(d).frame2, LightGrey);
        QCOMPARE(coloursOf(d).clock, LightGrey);
        QVERIFY(d.backColor() != Blue);
        QTest::mouseClick(fx.Command4, Qt::LeftButton);
        QTest::mouseClick(fx.Command2, Qt::LeftButton);
        QCOMPARE(coloursOf(d).frame2, White);
        // Colours already set stay through Disable.
        QTest::mouseClick(fx.Command3, Qt::LeftButton);
        QCOMPARE(coloursOf(d).frame2, White);
    }

    void coloursOutliveTheEffectsWindow()
    {
        test::HostScope scope;
        Form11& d = rt().show<Form11>();
        Form9* fx = &rt().show<Form9>();
        QTest::mouseClick(fx->Command2, Qt::LeftButton);
        fx->close();
        // Closing the window unloads it, but the colours it already set stay on the desktop.
        QVERIFY(!rt().loaded<Form9>());
        QCOMPARE(coloursOf(d).frame2, White);
        fx = &rt().show<Form9>();
        // A reopened effects window starts with both theme buttons enabled.
        QVERIFY(fx->Command1->isEnabled() && fx->Command2->isEnabled());
        QVERIFY(!rt().ended());
    }

    // From the desktop's menu to ZorvaFX: the Dialboard goes, the desktop stays as it was.
    void launchFromTheDesktop()
    {
        test::HostScope scope;
        Form11& d = rt().show<Form11>();
        d.mnudb->trigger();
        Form0* db = rt().loaded<Form0>();
        QVERIFY(db && db->isVisible());
        const Colours before = coloursOf(d);
        // The Command9 click happens with tab 1 as the current page.
        db->SSTab1->setCurrentIndex(1);
        QTest::mouseClick(db->Command9, Qt::LeftButton);
        QVERIFY(!rt().loaded<Form0>());
        QVERIFY(rt().loaded<Form9>() && rt().loaded<Form9>()->isVisible());
        QVERIFY(d.isVisible());
        QCOMPARE(coloursOf(d).form, before.form);
        QCOMPARE(coloursOf(d).frame2, before.frame2);
        QVERIFY(!rt().ended());
        // The Dialboard comes back from the menu as declared.
        d.mnudb->trigger();
        // The Dialboard comes back at tab 6 rather than the tab 1 that was open before, so its tab
        // state does not carry over once it is unloaded.
        QCOMPARE(rt().loaded<Form0>()->SSTab1->currentIndex(), 6);
    }

    void quitClosesTheWholeShell()
    {
        test::HostScope scope;
        rt().show<Form11>();
        rt().show<Form0>();
        Form9& fx = rt().show<Form9>();
        // A click inside Label4 must end the run and unload all three open forms, not just the
        // effects window.
        QTest::mouseClick(fx.Label4, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(rt().ended());
        QVERIFY(rt().loadedForms().isEmpty());
    }
};

ZORVA_TEST_MAIN(TestEffects, .title = "Zorva Homescape", .major = 11, .minor = 10, .revision = 8050)
#include "tst_effects.moc"
