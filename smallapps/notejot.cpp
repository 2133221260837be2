/*
 * Builds Notejot: an empty box for typing notes, a read-only description, credit lines, and a Quit
 * button that ends the runtime.
 */
#include "notejot.h"

namespace zorva::smallapps {

Form7::Form7()
    : Form({.caption = "Notejot", .back = LightGrey, .icon = ":/smallapps/notejot.svg", .place = {0, 0, 5880, 6765}, .clientSize = true})
{
    Label1 = make<Label>("Label1", "Zorva Notejot ", {480, 0, 5175, 495}, {.back = LightGrey, .font = sansSerif(13.5)});
    Text1 = make<TextBox>("Text1", "", {120, 600, 5415, 4335}, {.multiLine = true, .scrollBars = ScrollBars::Both});
    // The description ends with a newline, so the box holds an empty last line.
    Text2 = make<TextBox>("Text2",
                          "Zorva Notejot is a application for typing short notes. You can the copy and paste them into a word "
                          "processor for future use.\n",
                          {120, 5160, 5415, 615}, {.back = LightGrey, .border = false, .multiLine = true});
    Label2 = make<Label>("Label2", "Version 1.1  by Q.R. Vell", {120, 5880, 3255, 375}, {.back = LightGrey});
    Label3 = make<Label>("Label3", QStringLiteral("Copyright \u00A9 2002 Zorva Software"), {120, 6240, 3375, 495}, {.back = LightGrey});
    Command1 = make<CommandButton>("Command1", "Quit", {4080, 6480, 1695, 255}, {.back = LightGrey, .graphical = true});

    // The note box accepts drops, and the description is made read-only so it cannot be changed.
    Text1->setAcceptDrops(true);
    Text2->setReadOnly(true);
    // Typing can start as soon as the window opens.
    Text1->setFocus();

    on(Command1, &CommandButton::Click, &Form7::on_Command1_Click);
}

// Quit ends the runtime rather than closing only this window.
void Form7::on_Command1_Click() { rt().end(); }

} // namespace zorva::smallapps
