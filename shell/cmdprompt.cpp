/*
 * Builds the CMD window. Each change to the input box at the bottom, and each click on GO!, copies
 * its text into the large display box above. The Q button ends the runtime.
 */
#include "cmdprompt.h"

#include <QApplication>

namespace zorva::shell {

namespace {
constexpr Color Charcoal = 0x00404040;
// The palette is read when the form is built, so the window's background takes the theme's current
// text colour.
Color windowTextColour() { return fromQColor(QApplication::palette().color(QPalette::WindowText)); }
} // namespace

frmcmd::frmcmd()
    : Form({
          .caption = "CMD",
          .back = windowTextColour(),
          .icon = ":/shell/cmdprompt.png",
          .place = {60, 345, 6645, 7215},
          .clientSize = true,
      })
{
    Command2 = make<CommandButton>("Command2", "GO!", {5640, 6240, 255, 855});
    Command1 = make<CommandButton>("Command1", "Q", {4920, 120, 855, 255}, {.back = Charcoal, .font = bold(8.25), .graphical = true});
    Text2 = make<TextBox>("Text2", "", {480, 600, 5895, 5415}, {.back = Charcoal, .font = bold(24), .multiLine = true});
    Text1 = make<TextBox>("Text1", "", {120, 6120, 5175, 975}, {.multiLine = true, .pointer = Pointer::Arrow});
    Label1 = make<Label>("Label1", "Zorva Command Prompt 2000", {120, 120, 5415, 255});

    on(Text1, &TextBox::Change, &frmcmd::on_Text1_Change);
    on(Command2, &CommandButton::Click, &frmcmd::on_Command2_Click);
    on(Command1, &CommandButton::Click, &frmcmd::on_Command1_Click);
}

// Focus goes to the input box, so the user can type at once.
void frmcmd::on_Form_Load() { Text1->setFocus(); }

// Replaces the whole display text each time; nothing typed is run or kept.
void frmcmd::mirror() { Text2->setText(Text1->text()); }

void frmcmd::on_Text1_Change() { mirror(); }
void frmcmd::on_Command2_Click() { mirror(); }
void frmcmd::on_Command1_Click() { rt().end(); }

} // namespace zorva::shell
