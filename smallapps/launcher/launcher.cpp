/*
 * Builds ZorvaLaunch and registers it with the runtime. The window has large picture buttons and
 * small text buttons for the host's Notepad, WordPad and Paint. The constructor creates the
 * controls and draws the dividing line in the palette's text colour. It then binds the clicks,
 * each of which starts a program minimized.
 */
#include "launcher.h"

namespace zorva::launcher {

namespace {
// Used only as the mask of the Notepad picture.
constexpr Color Magenta = 0x00FF00FF;
Props button(const char* picture = nullptr, std::optional<Color> mask = {})
{
    // Same scheme as the shell's folder items: a grey graphical button, with picture and mask only
    // when given. button() gives a text-only button.
    Props p{.back = LightGrey, .graphical = true};
    if (picture)
        p.picture = QString::fromLatin1(picture);
    p.mask = mask;
    return p;
}
} // namespace

Form1::Form1()
    : Form({.caption = "ZorvaLaunch", .back = LightGrey, .icon = ":/smallapps/launcher.svg", .place = {0, 0, 5985, 3750}, .clientSize = true})
{
    Picture1 = make<PictureBox>("Picture1", "", {120, 0, 480, 480}, {.back = LightGrey, .border = false, .picture = ":/smallapps/launch_logo.png", .autoSize = true});
    Label1 = make<Label>("Label1", "ZorvaLaunch", {960, 120, 4815, 615}, {.back = LightGrey, .font = sansSerif(24)});
    Command6 = make<CommandButton>("Command6", "Wordpad", {960, 1560, 1215, 1095}, button(":/smallapps/launch_wordpad.png"));
    Command10 = make<CommandButton>("Command10", "Paint", {2400, 1560, 1215, 1095}, button(":/smallapps/launch_paint.png"));
    Command5 = make<CommandButton>("Command5", "Notepad", {3960, 1560, 1335, 1095}, button(":/smallapps/launch_notepad.png", Magenta));
    // Created with zero height; its colour, width and ends are set below.
    Line1 = make<Line>("Line1", "", {0, 2880, 6000, 0});
    Command9 = make<CommandButton>("Command9", "Notepad", {600, 3120, 1095, 375}, button());
    Command7 = make<CommandButton>("Command7", "Paint", {2160, 3120, 975, 375}, button());
    Command8 = make<CommandButton>("Command8", "Wordpad", {3480, 3120, 1095, 375}, button());

    // The colour is read from the form's palette once, at construction.
    Line1->setColor(fromQColor(palette().color(QPalette::WindowText)));
    Line1->setWidth(12);
    // The ends repeat the declared rectangle: (0, 2880) to (6000, 2880), converted to pixels by
    // px.
    Line1->setEnds(QPoint(px(0), px(2880)), QPoint(px(6000), px(2880)));

    on(Command6, &CommandButton::Click, &Form1::on_Command6_Click);
    on(Command5, &CommandButton::Click, &Form1::on_Command5_Click);
    on(Command9, &CommandButton::Click, &Form1::on_Command9_Click);
    on(Command7, &CommandButton::Click, &Form1::on_Command7_Click);
    on(Command8, &CommandButton::Click, &Form1::on_Command8_Click);
}

// Each click starts one more instance; what the launch returns is not kept.
void Form1::on_Command6_Click() { launch(QStringLiteral("write.exe"), WindowState::Minimized); }
// The large and small Notepad buttons start the same program.
void Form1::on_Command5_Click() { launch(QStringLiteral("notepad.exe"), WindowState::Minimized); }
void Form1::on_Command9_Click() { launch(QStringLiteral("notepad.exe"), WindowState::Minimized); }
void Form1::on_Command7_Click() { launch(QStringLiteral("pbrush.exe"), WindowState::Minimized); }
void Form1::on_Command8_Click() { launch(QStringLiteral("write.exe"), WindowState::Minimized); }

// Only Form1 is added here.
void registerForms() { rt().add<Form1>(); }

} // namespace zorva::launcher
