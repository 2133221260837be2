/*
 * Builds the ZorvaFX window, whose buttons recolour another window that the runtime knows as
 * Form11, along with named controls on it. Two file-local helpers look that window up on every
 * call and do nothing when the runtime has none. Blue and White apply the two themes, and Disable
 * and Enable grey out or restore those two buttons. The version label shows a message and Quit
 * ends the runtime.
 */
#include "effects.h"

namespace zorva::dialboard {

namespace {
// Shared props: Plain for the text labels and Button for the graphical command buttons.
const Props Plain{.back = LightGrey};
const Props Button{.back = LightGrey, .graphical = true};

// The desktop's controls by their names there; nothing when this program has
// no desktop window (it is loaded, unshown, when it is not yet).
void paint(const char* name, Color c)
{
    // Looked up by name on each call rather than kept, so a desktop loaded after this window is
    // still found.
    Form* desk = rt().get(QStringLiteral("Form11"));
    if (!desk)
        return;
    // A control name the desktop lacks is skipped just as a missing desktop is.
    if (QWidget* w = desk->control<QWidget>(QString::fromLatin1(name)))
        setBackColor(w, c);
}

void paintDesktop(Color c)
{
    // Recolours the desktop form itself, not any control on it.
    if (Form* desk = rt().get(QStringLiteral("Form11")))
        desk->setBackColor(c);
}
} // namespace

Form9::Form9()
    : Form({
          .caption = "ZorvaFX",
          .back = LightGrey,
          .icon = ":/dialboard/fx.svg",
          .place = {0, 0, 4680, 3195},
          .clientSize = true,
          .centre = false,
          .hostPlaces = true,
      })
{
    Label1 = make<Label>("Label1", "ZorvaFX", {480, 120, 3975, 495}, {.back = LightGrey, .font = sansSerif(24)});
    Label3 = make<Label>("Label3", "Customize Launcher ", {0, 720, 2055, 375}, Plain);
    Command3 = make<CommandButton>("Command3", "Disable", {3600, 840, 975, 375}, Button);
    Command4 = make<CommandButton>("Command4", "Enable", {3600, 1320, 975, 375}, Button);
    Command1 = make<CommandButton>("Command1", "Blue", {120, 1440, 1695, 375}, Button);
    Command2 = make<CommandButton>("Command2", "White", {120, 1920, 1695, 375}, Button);
    Label2 = make<Label>("Label2", "1.0", {0, 2880, 495, 255}, Plain);
    Label4 = make<Label>("Label4", "Quit", {4080, 3000, 615, 255}, Plain);
    // The tooltips are all the text that explains Disable and Enable; neither handler checks for
    // another program.
    Command3->setToolTip(QStringLiteral("Disable ZorvaFX functions, if you're not running this  together with Zorva Compass"));
    Command4->setToolTip(QStringLiteral("Enable ZorvaFX, if you are running it together with Zorva Compass"));

    on(Command1, &CommandButton::Click, &Form9::on_Command1_Click);
    on(Command2, &CommandButton::Click, &Form9::on_Command2_Click);
    on(Command3, &CommandButton::Click, &Form9::on_Command3_Click);
    on(Command4, &CommandButton::Click, &Form9::on_Command4_Click);
    on(Label2, &Label::Click, &Form9::on_Label2_Click);
    on(Label4, &Label::Click, &Form9::on_Label4_Click);
}

void Form9::on_Command1_Click()
{
    paintDesktop(Blue);
    paint("Frame2", Blue);
}

void Form9::on_Command2_Click()
{
    // The window itself turns blue here too; only the launcher and clock go white.
    paintDesktop(Blue);
    paint("lbltime", White);
    paint("Frame2", White);
}

// Disable and Enable only switch the two theme buttons; colours already applied stay as they are.
void Form9::on_Command3_Click()
{
    Command1->setEnabled(false);
    Command2->setEnabled(false);
}

void Form9::on_Command4_Click()
{
    Command1->setEnabled(true);
    Command2->setEnabled(true);
}

void Form9::on_Label2_Click() { msgBox(QStringLiteral("Version 1")); }
// Quit ends the whole runtime, unlike the Dialboard's Quit, which unloads only its own window.
void Form9::on_Label4_Click() { rt().end(); }

} // namespace zorva::dialboard
