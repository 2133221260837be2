#include "start.h"
#include "sketch.h"
#include "word.h"

namespace zorva::deskwork {

// The size is the client area's: Quit and About sit at its right and bottom edges.
Form12::Form12()
    : Form({
          .caption = "Zorva Deskwork",
          .back = LightGrey,
          .icon = ":/deskwork/deskwork.svg",
          .picture = ":/deskwork/background.png",
          .border = Border::Sizable,
          .place = {60, 345, 5805, 5940},
          .clientSize = true,
      })
{
    Command1 = make<CommandButton>("Command1", "Z&orva Word", {1320, 2040, 2175, 855}, {.back = LightGrey, .picture = ":/deskwork/word.png", .graphical = true});
    Command3 = make<CommandButton>("Command3", "&Zorva Sketch", {1320, 3000, 2175, 975}, {.back = LightGrey, .picture = ":/deskwork/sketch.png", .graphical = true});
    Command2 = make<CommandButton>("Command2", "&Quit", {5280, 4680, 495, 1095}, {.back = LightGrey, .graphical = true});
    Label2 = make<Label>("Label2", "&About", {240, 5640, 1215, 255}, {.back = LightGrey});
    Label1 = make<Label>("Label1", "Zorva Deskwork v 2.0", {720, 120, 4815, 735}, {.back = LightGrey, .font = Font{"Tahoma", 15.75, true}});

    on(Command1, &CommandButton::Click, &Form12::on_Command1_Click);
    on(Command3, &CommandButton::Click, &Form12::on_Command3_Click);
    on(Command2, &CommandButton::Click, &Form12::on_Command2_Click);
    on(Label2, &Label::Click, &Form12::on_Label2_Click);
}

void Form12::on_Command1_Click()
{
    // The start window goes first; the runtime only looks for a visible
    // window once this handler has shown the word processor.
    rt().unload(this);
    rt().show<Form13>();
}

void Form12::on_Command3_Click() { rt().show<Form18>(); }
void Form12::on_Command2_Click() { rt().end(); }
void Form12::on_Label2_Click() { msgBox(QStringLiteral("Zorva Deskwork, version 2")); }

} // namespace zorva::deskwork
