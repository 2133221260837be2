#include "profiler.h"
#include "notice.h"

namespace zorva::shell {

namespace {
const Props Plain{.back = LightGrey};
// Gives a borderless grey box showing the resource. The path is converted with fromLatin1, so it
// must be Latin-1.
Props picture(const char* resource) { return {.back = LightGrey, .border = false, .picture = QString::fromLatin1(resource)}; }
// A horizontal rule, given in twips as the declaration gives it.
void rule(Line* l, int x1, int x2, int y)
{
    // Each twip value is converted by px before the ends are set. For example, rule(Line2, 0,
    // 6240, 1680) runs from (px(0), px(1680)) to (px(6240), px(1680)).
    l->setWidth(2);
    l->setEnds(QPoint(px(x1), px(y)), QPoint(px(x2), px(y)));
}
} // namespace

Form8::Form8()
    : Form({
          .caption = "Zorva System Profiler",
          .back = LightGrey,
          .icon = ":/shell/profiler.png",
          .place = {60, 345, 6210, 6240},
          .clientSize = true,
      })
{
    Picture3 = make<PictureBox>("Picture3", "", {1920, 960, 735, 615}, picture(":/shell/profiler_system.png"));
    Picture2 = make<PictureBox>("Picture2", "", {1080, 3720, 495, 495}, picture(":/shell/profiler_disk.png"));
    Picture1 = make<PictureBox>("Picture1", "", {120, 120, 615, 615}, picture(":/shell/profiler.png"));
    Command1 = make<CommandButton>("Command1", "Quit", {5040, 5760, 855, 375}, {.back = LightGrey, .graphical = true});
    Drive1 = make<DriveList>("Drive1", "", {2400, 4320, 3615, 315}, Plain);
    Label10 = make<Label>("Label10", "", {0, 5280, 3255, 855}, {.back = LightGrey, .font = bold(12)});
    Label9 = make<Label>("Label9", "3.6 (B252)", {3480, 5760, 1095, 255}, Plain);
    Label8 = make<Label>("Label8", "System File: 11.1", {4680, 2400, 1095, 855}, Plain);
    Label7 = make<Label>("Label7", "Build: 8A23", {3720, 2400, 855, 255}, Plain);
    Label6 = make<Label>("Label6", "Zorva Homescpe version: 11.1", {1920, 2400, 1575, 375}, Plain);
    Label5 = make<Label>("Label5", "System Version:   11.1", {120, 2400, 1575, 495}, Plain);
    // A line is declared with zero height; its width and ends are set by rule once every control
    // exists.
    Line2 = make<Line>("Line2", "", {0, 1680, 6240, 0});
    Label4 = make<Label>("Label4", "System Information:", {2880, 1200, 2415, 255}, Plain);
    Line1 = make<Line>("Line1", "", {0, 3600, 6240, 0});
    Label3 = make<Label>("Label3", "Drives Installed:", {720, 4320, 1695, 375}, Plain);
    Label2 = make<Label>("Label2", "Disk Information:", {2040, 3720, 3495, 255}, Plain);
    Label1 = make<Label>("Label1", "Zorva System Profiler", {840, 120, 4935, 615}, {.back = LightGrey, .font = sansSerif(24)});

    // The rules repeat the rectangles given to make, so moving a line means changing both places.
    rule(Line2, 0, 6240, 1680);
    rule(Line1, 0, 6240, 3600);

    on(Label9, &Label::Click, &Form8::on_Label9_Click);
    on(Command1, &CommandButton::Click, &Form8::on_Command1_Click);
}

void Form8::on_Label9_Click() { Label10->setCaption(QStringLiteral(" Build 252,") + QLatin1Char(' ') + CopyrightNotice); }
void Form8::on_Command1_Click() { rt().end(); }

} // namespace zorva::shell
