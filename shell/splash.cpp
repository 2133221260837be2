/*
 * Builds the borderless start-up splash with a picture, two tips and a welcome line, then hands
 * over to the desktop. A timer started on load unloads the splash and shows Form11. Clicking the
 * picture shows Form11 at once but leaves the splash loaded until the timer fires.
 */
#include "splash.h"
#include "desktop.h"

namespace zorva::shell {

Form5::Form5()
    : Form({
          .caption = "Zorva System 11",
          .back = LightGrey,
          .fore = 0x00808080,
          .pointer = Pointer::Custom,
          .border = Border::None,
          .place = {0, 0, 9630, 3225},
          .inTaskbar = false,
      })
{
    Frame1 = make<Frame>("Frame1", "Tips", {7440, 120, 2055, 2415}, {.back = LightGrey});
    // The tip labels take Frame1 as parent, so their places are measured from the frame's corner.
    Label3 = make<Label>("Label3", "The launcher is a great way to run 3 neat accessories", {120, 240, 1755, 735}, {.back = LightGrey}, Frame1);
    Label4 = make<Label>("Label4", "Use Zorva File Copy  to copy a file very quickly", {120, 1080, 1695, 855}, {.back = LightGrey}, Frame1);
    Picture1 = make<PictureBox>("Picture1", "", {240, 120, 7080, 2580}, {.back = White, .fore = Black, .border = false, .picture = ":/shell/splash.png", .autoSize = true});
    Timer1 = timer("Timer1", 4550);
    Label1 = make<Label>("Label1", "Welcome to Zorva System ", {1440, 2760, 2175, 255}, {.back = LightGrey});
    Label2 = make<Label>("Label2", "Starting up.........", {1440, 3000, 4455, 255}, {.back = LightGrey});

    on(Timer1, &Timer::Tick, &Form5::on_Timer1_Timer);
    on(Picture1, &Surface::Click, &Form5::on_Picture1_Click);
}

void Form5::on_Form_Load()
{
    // The interval is set and the timer enabled here, so the countdown runs from load rather than
    // from construction.
    Timer1->setInterval(4550);
    Timer1->setEnabled(true);
}

void Form5::on_Timer1_Timer()
{
    // The splash unloads itself before showing the desktop, so it does not stay behind it.
    rt().unload(this);
    rt().show<Form11>();
}

void Form5::on_Picture1_Click()
{
    rt().show<Form11>();
}

} // namespace zorva::shell
