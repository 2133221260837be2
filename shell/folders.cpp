/*
 * Builds the shell's five folder windows: the disk, Zorva Works, the trash, the System Folder and
 * Applications. Each constructor passes the window's props to Form and creates its picture buttons
 * and labels with make. It then binds each button's Click to a handler with on. The handlers ask
 * the runtime to show another form by name, start a host program minimized, or beep. This is how
 * the folders lead into one another: the disk opens Applications and the System Folder, and
 * Applications opens the profiler and Print Center.
 */
#include "folders.h"

namespace zorva::shell {

namespace {
// Every folder item is a big picture button.
Props folderItem(const char* picture = nullptr, std::optional<Color> mask = {})
{
    // The grey background and graphical style are common to every item. A picture and mask are set
    // only when given, so folderItem() with no arguments makes a plain graphical button, as Form4
    // uses.
    Props p{.back = LightGrey, .graphical = true};
    if (picture)
        p.picture = QString::fromLatin1(picture);
    p.mask = mask;
    return p;
}
// Only the background is set; every other prop keeps its Props default.
const Props Status{.back = LightGrey};
// The declared place is overridden by centring; the size is the whole window.
constexpr int Left = 60, Top = 345;
// Form4 and FrmTrash share this text; the run of spaces sets the file count and the free space
// apart on one line.
const QString OneFile = QStringLiteral("1 file                       4.85 GB available");
} // namespace

Form3::Form3()
    : Form({
          .caption = "Zorva HD",
          .back = LightGrey,
          .icon = ":/shell/folder.svg",
          .pointer = Pointer::Custom,
          .picture = ":/shell/hd_background.png",
          .place = {Left, Top, 5145, 4155},
      })
{
    // Buttons are created from the highest number down. Each rectangle is left, top, width, height
    // in the form's units.
    Command5 = make<CommandButton>("Command5", "Applications", {2880, 1680, 1215, 855}, folderItem(":/shell/apps.png"));
    Command4 = make<CommandButton>("Command4", "System Folder", {1680, 2640, 975, 975}, folderItem(":/shell/sysfolder.png"));
    Command3 = make<CommandButton>("Command3", "Zorva Notepad", {1800, 1560, 855, 975}, folderItem(":/shell/notepad.png"));
    Command2 = make<CommandButton>("Command2", "Zorva Works", {360, 2640, 975, 975}, folderItem(":/shell/deskwork.png"));
    Command1 = make<CommandButton>("Command1", "Zorva Draw 10", {360, 1560, 1095, 975}, folderItem(":/shell/draw.png"));
    Label2 = make<Label>("Label2", "5 files, 4.8 GB left", {600, 120, 1815, 615}, Status);
    // With no caption, this label shows only the Status background in the top-left corner.
    Label1 = make<Label>("Label1", "", {0, 0, 495, 735}, Status);

    // Binding comes after creation because on takes the pointers that make has just returned.
    on(Command5, &CommandButton::Click, &Form3::on_Command5_Click);
    on(Command4, &CommandButton::Click, &Form3::on_Command4_Click);
    on(Command3, &CommandButton::Click, &Form3::on_Command3_Click);
    on(Command2, &CommandButton::Click, &Form3::on_Command2_Click);
    on(Command1, &CommandButton::Click, &Form3::on_Command1_Click);
}

// "Frmapps" and "Form14" are the Name strings declared by classes in this file.
void Form3::on_Command5_Click() { rt().show("Frmapps"); }
void Form3::on_Command4_Click() { rt().show("Form14"); }
// Starts the host's notepad.exe minimized instead of showing a shell window; what launch returns
// is not kept.
void Form3::on_Command3_Click() { launch(QStringLiteral("notepad.exe"), WindowState::Minimized); }
void Form3::on_Command2_Click() { rt().show("Form12"); }
// Zorva Draw 10 has no window of its own; the click only sounds a beep.
void Form3::on_Command1_Click() { beep(); }

Form4::Form4()
    : Form({
          .caption = "Zorva Works",
          .back = LightGrey,
          .icon = ":/shell/folder.svg",
          .pointer = Pointer::CustomNoImage,
          .place = {Left, Top, 5715, 3930},
      })
{
    // folderItem() with no picture gives a text-only graphical button.
    Command1 = make<CommandButton>("Command1", "Zorva Works", {120, 1920, 975, 1095}, folderItem());
    Label1 = make<Label>("Label1", OneFile, {0, 360, 3735, 495}, Status);

    on(Command1, &CommandButton::Click, &Form4::on_Command1_Click);
}

void Form4::on_Command1_Click() { rt().show("Form12"); }

FrmTrash::FrmTrash()
    : Form({
          .caption = "Trash",
          .back = LightGrey,
          .icon = ":/shell/trash.svg",
          .pointer = Pointer::Custom,
          .place = {Left, Top, 4680, 3195},
      })
{
    Command2 = make<CommandButton>("Command2", "Zorva Works", {240, 1200, 855, 855}, folderItem(":/shell/deskwork.png"));
    Label1 = make<Label>("Label1", OneFile, {0, 0, 4695, 375}, Status);

    on(Command2, &CommandButton::Click, &FrmTrash::on_Command2_Click);
}

// The same item opens Form12 from the disk, but in the trash it only beeps.
void FrmTrash::on_Command2_Click() { beep(); }

// No pointer is set here, so this window keeps Form's default pointer, unlike its siblings.
Form14::Form14()
    : Form({
          .caption = "System Folder",
          .back = LightGrey,
          .icon = ":/shell/folder.svg",
          .place = {Left, Top, 4680, 3195},
      })
{
    Command1 = make<CommandButton>("Command1", "Command prompt", {960, 840, 1215, 855}, folderItem(":/shell/cmdprompt.png"));

    on(Command1, &CommandButton::Click, &Form14::on_Command1_Click);
}

void Form14::on_Command1_Click() { rt().show("frmcmd"); }

Frmapps::Frmapps()
    : Form({
          .caption = "Applications",
          .back = LightGrey,
          .icon = ":/shell/folder.svg",
          .pointer = Pointer::Custom,
          .place = {Left, Top, 6465, 3825},
      })
{
    Command3 = make<CommandButton>("Command3", "Zorva System Profiler", {360, 1920, 1215, 1095}, folderItem(":/shell/profiler.png"));
    Command2 = make<CommandButton>("Command2", "Notejot", {1920, 840, 1095, 975}, folderItem(":/shell/notejot.png"));
    Command1 = make<CommandButton>("Command1", "Print Center", {360, 840, 1215, 975}, folderItem(":/shell/printcenter.png"));

    on(Command3, &CommandButton::Click, &Frmapps::on_Command3_Click);
    on(Command2, &CommandButton::Click, &Frmapps::on_Command2_Click);
    on(Command1, &CommandButton::Click, &Frmapps::on_Command1_Click);
}

void Frmapps::on_Command3_Click() { rt().show("Form8"); }
void Frmapps::on_Command2_Click() { rt().show("Form7"); }
void Frmapps::on_Command1_Click() { rt().show("frmprntcnr"); }

} // namespace zorva::shell
