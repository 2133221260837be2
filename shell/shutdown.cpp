/*
 * Builds the shutdown dialog. Shutdown ends the runtime; Restart hides the desktop and this
 * dialog, then shows the desktop again.
 */
#include "shutdown.h"
#include "desktop.h"

namespace zorva::shell {

Form2::Form2()
    : Form({
          .caption = "Shutdown",
          .back = LightGrey,
          .icon = ":/shell/shutdown.svg",
          .pointer = Pointer::Custom,
          .picture = ":/shell/shutdown_background.png",
          .place = {60, 345, 7095, 2550},
      })
{
    // Props local to this constructor, shared by both buttons. The ampersand in each caption marks
    // R and S as access keys.
    const Props Button{.back = LightGrey, .graphical = true};
    Command2 = make<CommandButton>("Command2", "&Restart", {3240, 1560, 3015, 375}, Button);
    Command1 = make<CommandButton>("Command1", "&Shutdown", {600, 1560, 2535, 375}, Button);
    Frame1 = make<Frame>("Frame1", "", {0, 0, 855, 495}, {.back = LightGrey, .border = false});
    Picture1 = make<PictureBox>("Picture1", "", {120, 720, 495, 495}, {.back = LightGrey, .border = false, .picture = ":/shell/shutdown_icon.png"});
    Label1 = make<Label>("Label1", "Do you want to shutdown or restart the computer?", {960, 720, 4695, 495}, {.back = LightGrey});

    on(Command2, &CommandButton::Click, &Form2::on_Command2_Click);
    on(Command1, &CommandButton::Click, &Form2::on_Command1_Click);
}

void Form2::on_Command2_Click()
{
    // A desktop that was closed comes back fresh; one that was open keeps its state.
    rt().hide<Form11>();
    // The dialog is hidden before the desktop is shown, so it is gone once the desktop returns.
    rt().hide<Form2>();
    rt().show<Form11>();
}

void Form2::on_Command1_Click() { rt().end(); }

} // namespace zorva::shell
