/*
 * Builds the Homescape desktop window and wires its buttons, labels, timer and menu items to
 * handlers. Most handlers ask the runtime to show another form by its registered name, so each of
 * those names has to be known to the runtime; "frmBrowser" is added by registerBrowser. Two lists
 * of controls serve the shared commands: colour repaints the backgrounds of one list, and
 * showIcons shows or hides the other. The timer refreshes the clock label, and the Print label
 * prints the notes box.
 */
#include "desktop.h"

namespace zorva::shell {

namespace {
// The shared look of the plain launcher buttons; iconButton starts from a copy of it.
const Props Button{.back = LightGrey, .font = bold(9.75), .graphical = true};
// Adds a picture to a copy of Button; the mask stays empty unless one is given.
Props iconButton(const char* picture, std::optional<Color> mask = {})
{
    Props p = Button;
    p.picture = QString::fromLatin1(picture);
    p.mask = mask;
    return p;
}
} // namespace

Form11::Form11()
    : Form({
          .caption = "Zorva Homescape",
          .icon = ":/shell/desktop.svg",
          .pointer = Pointer::Custom,
          .border = Border::FixedSingle,
          .place = {105, 105, 11115, 6540},
          .clientSize = true,
      })
{
    Command7 = make<CommandButton>("Command7", "&Zorva Browser", {1440, 5880, 2295, 375}, Button);
    Command4 = make<CommandButton>("Command4", "&Recycle Bin", {8760, 3840, 1335, 1200}, iconButton(":/shell/trash.png", Navy));
    Command2 = make<CommandButton>("Command2", "&Zorva Works 7", {8760, 2520, 1335, 1095}, iconButton(":/shell/works.png", Navy));
    // Frame1 starts left of the client area and is wider than the form, so it fills the window as
    // a backdrop. Controls inside it are placed relative to it: Command1 at 10080 lands at 10080 -
    // 1320 = 8760 on the form, in line with Command2 and Command4.
    Frame1 = make<Frame>("Frame1", "", {-1320, 0, 13935, 9360}, {.back = LightGrey, .border = false});
    btext = make<TextBox>("btext", "", {1440, 720, 4575, 3135}, {.border = false, .multiLine = true, .scrollBars = ScrollBars::Both, .maxLength = 32767, .pointer = Pointer::Arrow}, Frame1);
    Command5 = make<CommandButton>("Command5", "&WordPad", {4080, 5400, 2295, 375}, Button, Frame1);
    Command6 = make<CommandButton>("Command6", "Zorva &Deskwork", {1680, 5400, 2295, 375}, Button, Frame1);
    Command1 = make<CommandButton>("Command1", "Zorva HD", {10080, 1320, 1335, 1095}, iconButton(":/shell/hd.png"), Frame1);
    Timer1 = timer("Timer1", 1, true, Frame1);
    Timer1->setOnTheSecond(true);   // it only shows the time to the second
    Frame2 = make<Frame>("Frame2", "Launcher", {1440, 4680, 5535, 1695}, {.back = LightGrey, .fore = Navy, .font = bold(9.75)}, Frame1);
    Label1 = make<Label>("Label1", "&5.1", {4800, 240, 615, 255}, {.back = LightGrey, .fore = Navy, .font = bold(9.75)}, Frame2);
    Frame3 = make<Frame>("Frame3", "Disks/Functions", {9480, 960, 2295, 4575}, {.back = LightGrey, .fore = Navy}, Frame1);
    Label4 = make<Label>("Label4", "Print:", {2760, 240, 1095, 375}, {.back = LightGrey, .font = bold(8.25)}, Frame1);
    Label2 = make<Label>("Label2", "Notes area:", {1680, 240, 975, 375}, {.back = LightGrey, .font = bold(8.25)}, Frame1);
    lbltime = make<Label>("lbltime", "Time", {8280, 120, 2895, 615}, {.back = LightGrey, .fore = MediumBlue, .font = bold(24)}, Frame1);

    // Menus are built in menu-bar order. A menu given a parent menu becomes a submenu of it, as
    // Services does under the Zorva Menu.
    mnuzorva = menu("mnuzorva", "&Zorva Menu");
    mnuzors = item(mnuzorva, "mnuzors", "&About Zorva System");
    bmab = item(mnuzorva, "bmab", "About this &computer", QKeySequence(Qt::CTRL | Qt::Key_A));
    mnuser = menu("mnuser", "Services", mnuzorva);
    mnudb = item(mnuser, "mnudb", "&Dialboard");
    mnucmd = item(mnuser, "mnucmd", "Command &prompt");
    mnuspr = item(mnuser, "mnuspr", "System &Profiler");
    mqu = item(mnuzorva, "mqu", "&Quit", QKeySequence(Qt::CTRL | Qt::Key_Q));
    mnufile = menu("mnufile", "&File");
    MNUnew = item(mnufile, "MNUnew", "N&ew Window");
    mnufl = menu("mnufl", "Label", mnufile);
    MNWh = item(mnufl, "MNWh", "White", QKeySequence(Qt::CTRL | Qt::Key_H));
    mbw = item(mnufl, "mbw", "Blue", QKeySequence(Qt::CTRL | Qt::Key_B));
    bmg = item(mnufl, "bmg", "Green", QKeySequence(Qt::CTRL | Qt::Key_G));
    mnufilepr = item(mnufile, "mnufilepr", "&Print Desktop", QKeySequence(Qt::CTRL | Qt::Key_P));
    mnushut = item(mnufile, "mnushut", "&Shutdown");
    mnued = menu("mnued", "&Edit");
    mnuecopy = item(mnued, "mnuecopy", "&Copy a file");
    mnuys = menu("mnuys", "&View");
    mnyvs = item(mnuys, "mnyvs", "Hide desktop icons");
    mnyh = item(mnuys, "mnyh", "Show desktop icons");
    mnuhlp = menu("mnuhlp", "&Help");
    muhlp = item(mnuhlp, "muhlp", "Zorva System &Help", QKeySequence(Qt::Key_F1));

    // Control events are wired with the event named; menu items pass only the handler.
    on(Timer1, &Timer::Tick, &Form11::on_Timer1_Timer);
    on(lbltime, &Label::Click, &Form11::on_lbltime_Click);
    on(Label4, &Label::Click, &Form11::on_Label4_Click);
    on(Label1, &Label::Click, &Form11::on_Label1_Click);
    on(Command1, &CommandButton::Click, &Form11::on_Command1_Click);
    on(Command2, &CommandButton::Click, &Form11::on_Command2_Click);
    on(Command4, &CommandButton::Click, &Form11::on_Command4_Click);
    on(Command5, &CommandButton::Click, &Form11::on_Command5_Click);
    on(Command6, &CommandButton::Click, &Form11::on_Command6_Click);
    on(Command7, &CommandButton::Click, &Form11::on_Command7_Click);
    on(mnuzors, &Form11::on_mnuzors_Click);
    on(bmab, &Form11::on_bmab_Click);
    on(mnudb, &Form11::on_mnudb_Click);
    on(mnucmd, &Form11::on_mnucmd_Click);
    on(mnuspr, &Form11::on_mnuspr_Click);
    on(mqu, &Form11::on_mqu_Click);
    on(MNUnew, &Form11::on_MNUnew_Click);
    on(MNWh, &Form11::on_MNWh_Click);
    on(mbw, &Form11::on_mbw_Click);
    on(bmg, &Form11::on_bmg_Click);
    on(mnufilepr, &Form11::on_mnufilepr_Click);
    on(mnushut, &Form11::on_mnushut_Click);
    on(mnuecopy, &Form11::on_mnuecopy_Click);
    on(mnyvs, &Form11::on_mnyvs_Click);
    on(mnyh, &Form11::on_mnyh_Click);
    on(muhlp, &Form11::on_muhlp_Click);
}

// The list is built afresh on each call from the member pointers, so it is usable only once the
// constructor has made every control.
QList<QWidget*> Form11::colouredControls() const
{
    return {Frame1, Frame2, Frame3, Command1, Command2, Command4, Command5, Command6, Command7,
            lbltime, Label1, Label2, Label4};
}

QList<QWidget*> Form11::iconControls() const
{
    // Hiding Frame1 also hides everything inside it, such as Command5, Command6, Frame2 and
    // Label1, which are not listed. Command7, Command2, Command4 and Frame1 are the form's own
    // top-level controls, and all are listed, so hiding empties the window. Showing again brings
    // the unlisted children back, because they were never hidden themselves.
    return {Command1, Command2, Command4, lbltime, Frame1, Command7, Frame3, Label4, Label2, btext};
}

void Form11::colour(Color c)
{
    for (QWidget* w : colouredControls())
        zorva::setBackColor(w, c);
}

void Form11::showIcons(bool visible)
{
    for (QWidget* w : iconControls())
        w->setVisible(visible);
}

// Runs on each tick; the clock click shows the same currentTimeText in a message.
void Form11::on_Timer1_Timer() { lbltime->setCaption(currentTimeText()); }
void Form11::on_lbltime_Click() { msgBox(currentTimeText()); }

void Form11::on_Label4_Click()
{
    // The new size applies from the next document on.
    printer().print(btext->text());
    printer().setFontSize(20);
    // Ending the document here makes each click print the notes as one document of their own.
    printer().endDoc();
}

void Form11::on_Label1_Click()
{
    msgBox(QStringLiteral("Zorva System 11\nCopyright (c) 2002 Zorva Software. All rights reserved."));
}

void Form11::on_Command1_Click() { rt().show("Form3"); }
void Form11::on_Command2_Click() { rt().show("Form4"); }
void Form11::on_Command4_Click() { rt().show("FrmTrash"); }
// Started as a separate program by name, in a minimized window, not as a form of the suite.
void Form11::on_Command5_Click() { launch(QStringLiteral("write.exe"), WindowState::Minimized); }
void Form11::on_Command6_Click() { rt().show("Form12"); }
// The first show of this name loads the browser module through loadBrowser, which may report an
// error and give no window.
void Form11::on_Command7_Click() { rt().show("frmBrowser"); }

void Form11::on_mnuzors_Click() { rt().show("frmAbout"); }
void Form11::on_bmab_Click() { rt().show("Form1"); }
void Form11::on_mnudb_Click() { rt().show("Form0"); }
void Form11::on_mnucmd_Click() { rt().show("frmcmd"); }
void Form11::on_mnuspr_Click() { rt().show("Form8"); }
void Form11::on_mqu_Click() { rt().end(); }
void Form11::on_MNUnew_Click() {}
void Form11::on_MNWh_Click() { colour(White); }
void Form11::on_mbw_Click() { colour(Blue); }
void Form11::on_bmg_Click() { colour(Green); }
void Form11::on_mnufilepr_Click() { printer().printForm(*client()); }
// Shutdown only opens Form2; in this window only Quit ends the runtime.
void Form11::on_mnushut_Click() { rt().show("Form2"); }
void Form11::on_mnuecopy_Click() { rt().show("frmcopy"); }
void Form11::on_mnyvs_Click() { showIcons(false); }
void Form11::on_mnyh_Click() { showIcons(true); }
void Form11::on_muhlp_Click() { rt().show("Form6"); }

} // namespace zorva::shell
