/*
 * Builds the Dialboard: a title, a Quit button and a tab container of twelve pages, each filled
 * with labels, text boxes, lists and buttons placed by position. Most handlers only beep or show a
 * version message. Quit and the Chooser's name label unload the window, and Launch ZorvaFX swaps
 * it for Form9. The Chooser and Extensions pages add typed names to their lists and remove the
 * selected entry, and the Font Manager button hands a fixed command line to launch. No handler
 * reads the date, time, energy, internet or reminder boxes.
 */
#include "settings.h"
#include "effects.h"

namespace zorva::dialboard {

namespace {
// Shared by the two .Zorva headings, Label2 and Label29, so that they match.
const Font Title{QStringLiteral("Arial"), 21.75, true, true};
// The command line Command10 passes to launch as it stands.
const QString FontApplet = QStringLiteral("rundll32.exe shell32.dll,Control_RunDLL main.cpl @3");
} // namespace

// clientSize makes 8610 x 6630 the client area's size, as in the other windows.
Form0::Form0()
    : Form({
          .caption = "Zorva Dialboard",
          .back = LightGrey,
          .icon = ":/dialboard/dialboard.svg",
          .pointer = Pointer::Custom,
          .place = {0, 0, 8610, 6630},
          .clientSize = true,
          .centre = true,
      })
{
    Label1 = make<Label>("Label1", "Zorva Dialboard ", {120, 240, 5295, 495}, {.back = LightGrey, .font = sansSerif(18)});
    // The tab container starts below the title at y 1320 and is 8535 wide, nearly the whole 8610
    // client width.
    SSTab1 = make<TabContainer>("SSTab1", "", {0, 1320, 8535, 4695});
    Command1 = make<CommandButton>("Command1", "&Quit", {6120, 6240, 1215, 315}, {.back = LightGrey, .graphical = true});

    // Six tabs per row with twelve tabs gives two rows of tabs.
    SSTab1->setTabsPerRow(6);
    SSTab1->setTabHeight(px(himetricToTwips(520)));
    // addTab returns each page's widget; a control made with that widget as its last argument goes
    // on that page. Pages are indexed from 0, General Controls, to 11, Font Manager.
    QWidget* general = SSTab1->addTab("Gener&al Controls");
    QWidget* appearance = SSTab1->addTab("&Appearance");
    QWidget* dateTime = SSTab1->addTab("&Date and Time");
    QWidget* energy = SSTab1->addTab("Energy &Saver");
    QWidget* exchange = SSTab1->addTab("Fi&le Exchange");
    QWidget* extensions = SSTab1->addTab("E&xtensions Manager");
    QWidget* monitors = SSTab1->addTab("&Monitors and Sound");
    QWidget* internet = SSTab1->addTab("&Internet");
    QWidget* startup = SSTab1->addTab("Startup &Disk");
    QWidget* chooser = SSTab1->addTab("Chooser");
    QWidget* zorva = SSTab1->addTab(".&Zorva");
    QWidget* fonts = SSTab1->addTab(".Zorva Font Manager");

    // Check1 is made inside Frame3 rather than on the page, so its (120, 360) is measured from the
    // frame.
    Frame3 = make<Frame>("Frame3", "Desktop", {120, 1140, 4695, 1335}, {}, general);
    Check1 = make<CheckBox>("Check1", "Show desktop when in background", {120, 360, 2895, 255}, {}, Frame3);

    Command9 = make<CommandButton>("Command9", "Launch ZorvaFX", {600, 960, 2055, 615}, {}, appearance);

    Label3 = make<Label>("Label3", "Set the time and date:", {240, 1020, 3855, 375}, {}, dateTime);
    Label4 = make<Label>("Label4", "Date:", {120, 1440, 615, 495}, {}, dateTime);
    // Text1 is multi-line and Text2 is not; a change to either only beeps once.
    Text1 = make<TextBox>("Text1", "", {960, 1500, 1575, 375}, {.multiLine = true}, dateTime);
    Label5 = make<Label>("Label5", "Time:", {120, 2040, 735, 375}, {}, dateTime);
    Text2 = make<TextBox>("Text2", "", {960, 1980, 1575, 375}, {}, dateTime);

    // Of two overlapping labels, the one declared first lies above: the lower
    // labels of these pairs come first so that their captions stay readable.
    Label6 = make<Label>("Label6", "Use this to make the computer start automatically:", {240, 1140, 4095, 255}, {}, energy);
    // Label7 runs from y 1860 to 2595 and Label8 from 2340 to 2835, so they overlap between 2340
    // and 2595; Label8 is therefore made first.
    Label8 = make<Label>("Label8", "Turn off at:", {120, 2340, 1215, 495}, {}, energy);
    Label7 = make<Label>("Label7", "Turn on at:", {120, 1860, 1335, 735}, {}, energy);
    // Text4 sits level with Turn on at and Text3 with Turn off at; neither box gets a handler.
    Text4 = make<TextBox>("Text4", "", {1320, 1740, 1935, 375}, {}, energy);
    Text3 = make<TextBox>("Text3", "", {1560, 2340, 1815, 375}, {}, energy);

    // Picture2 is a silver, borderless image at the page's left, beside Label9.
    Picture2 = make<PictureBox>("Picture2", "", {120, 1080, 495, 495}, {.back = Silver, .border = false, .picture = ":/dialboard/exchange.png"}, exchange);
    Label9 = make<Label>("Label9", "Set up file extension:", {840, 1200, 2055, 375}, {}, exchange);
    // List1 and List2 start with fixed items, and a click on either only beeps.
    List1 = make<ListBox>("List1", "", {3240, 1200, 2055, 840}, {.items = {".exe", ".bat", ".com", ".txt"}}, exchange);
    Label10 = make<Label>("Label10", "Open in:", {720, 2400, 2055, 375}, {}, exchange);
    List2 = make<ListBox>("List2", "", {3240, 2160, 1935, 1425}, {.items = {"Word", "Notepad", "DOS Prompt"}}, exchange);

    Label11 = make<Label>("Label11", "Select extensions", {240, 1080, 3375, 255}, {}, extensions);
    // List3's four starting entries are the only ones until Command7 appends or Command8 removes
    // one.
    List3 = make<ListBox>("List3", "", {240, 1560, 2415, 2985},
                          {.pointer = Pointer::CustomNoImage, .items = {"ZorvaWriter", "System ", "Find File", "S300"}}, extensions);
    // Check3 and Check4 are separate check boxes, with no grouping between them; only their
    // handlers tie them together.
    Check3 = make<CheckBox>("Check3", "On", {2880, 1680, 735, 375}, {}, extensions);
    Check4 = make<CheckBox>("Check4", "Off", {2880, 2160, 735, 255}, {}, extensions);
    Label22 = make<Label>("Label22", "New Extension's name:", {4680, 2280, 3015, 255}, {}, extensions);
    // Text8 holds the name Command7 adds to List3.
    Text8 = make<TextBox>("Text8", "", {4680, 2640, 3135, 375}, {}, extensions);
    Command7 = make<CommandButton>("Command7", "Add Extension", {4920, 3120, 2055, 375}, {}, extensions);
    Command8 = make<CommandButton>("Command8", "Remove Extension", {4920, 3600, 2055, 375}, {}, extensions);

    // Label15 alone on this page has a silver back.
    Label15 = make<Label>("Label15", "Monitor Profile", {1680, 1200, 1215, 255}, {.back = Silver}, monitors);
    Label31 = make<Label>("Label31", "Zorva Monitors and Sound 7", {1080, 720, 5295, 495}, {.font = sansSerif(13.5)}, monitors);
    Picture1 = make<PictureBox>("Picture1", "", {240, 840, 855, 615}, {.border = false, .picture = ":/dialboard/monitor.svg"}, monitors);
    // Seven fixed monitor entries; any change only beeps.
    Combo1 = make<ComboBox>("Combo1", "", {960, 1560, 2415, 315},
                            {.back = White, .fore = Black, .items = {
                                                               "15AV",
                                                               "19AV",
                                                               "Unlisted",
                                                               "iZorva (LCD)",
                                                               "iZorva (CRT)",
                                                               "iZorvaBook (LCD 800 x 800)",
                                                               "iZorvaBook (LCD 1024 X 768)",
                                                           }},
                            monitors);
    Label17 = make<Label>("Label17", "Volume", {3720, 1560, 2175, 255}, {}, monitors);
    // A click on the slider beeps, and its value is never read.
    Slider1 = make<Slider>("Slider1", "", {3600, 1920, 4215, 375}, {}, monitors);
    Label16 = make<Label>("Label16", "Resolution", {240, 1920, 2175, 375}, {}, monitors);
    // List4's five resolutions only beep on click.
    List4 = make<ListBox>("List4", "", {240, 2400, 2175, 1425}, {.items = {"640x480", "800x600", "1024x768", "1280x1024", "1600 x 1280"}}, monitors);

    Label23 = make<Label>("Label23", "Internet-enter your ISP information and modem name.", {600, 1200, 5295, 735}, {}, internet);
    // Frame4 has no caption; Label13 through Text6 are made inside it, so their positions are
    // measured from the frame.
    Frame4 = make<Frame>("Frame4", "", {120, 1920, 3855, 2415}, {}, internet);
    Label13 = make<Label>("Label13", "ISP Information", {480, 240, 1815, 255}, {}, Frame4);
    Text5 = make<TextBox>("Text5", "", {240, 600, 3015, 855}, {.multiLine = true}, Frame4);
    Label14 = make<Label>("Label14", "Modem Name", {240, 1560, 2895, 375}, {.back = Silver}, Frame4);
    Text6 = make<TextBox>("Text6", "", {120, 1920, 3135, 375}, {}, Frame4);
    // Label24 sits on the page outside Frame4; a click shows a version message.
    Label24 = make<Label>("Label24", "1.1", {4320, 4200, 735, 255}, {}, internet);

    Label12 = make<Label>("Label12", "Startup disk", {240, 1200, 2055, 255}, {}, startup);
    // The escaped backslash shows as one, giving the caption C:\; this button and Command3 only
    // beep.
    Command2 = make<CommandButton>("Command2", "C:\\", {120, 1800, 855, 375}, {}, startup);
    Command3 = make<CommandButton>("Command3", "Zorva System ", {120, 2280, 975, 495}, {}, startup);

    Label18 = make<Label>("Label18", "Select printer", {600, 1200, 3495, 255}, {}, chooser);
    // Combo2's items change at run time through Command5, which adds Text7's text, and Command6,
    // which removes the selection.
    Combo2 = make<ComboBox>("Combo2", "", {480, 1560, 2535, 315},
                            {.items = {"Zorva S300", "ZorvaWriter", "S400", "S520", "S820/820D"}, .sorted = true, .dropDownList = true}, chooser);
    Label21 = make<Label>("Label21", "Type in Printer name:", {480, 1920, 2895, 255}, {}, chooser);
    // Text7 is read only when Command5 is clicked, never on change.
    Text7 = make<TextBox>("Text7", "", {480, 2160, 2895, 375}, {}, chooser);
    Command5 = make<CommandButton>("Command5", "Add Printer", {600, 2880, 2175, 375}, {}, chooser);
    Command6 = make<CommandButton>("Command6", "Remove Printer", {600, 3360, 2175, 375}, {}, chooser);
    // Setup Printer only beeps, like Command2 and Command3.
    Command4 = make<CommandButton>("Command4", "Setup Printer", {600, 3840, 2175, 375}, {}, chooser);
    // Clicking this bold version label shows the Chooser version message.
    Label19 = make<Label>("Label19", "7.71", {120, 4320, 1215, 255}, {.font = bold(8.25)}, chooser);

    Label26 = make<Label>("Label26", "Reminders:", {240, 1440, 1575, 255}, {}, zorva);
    Label2 = make<Label>("Label2", ".Zorva", {480, 720, 2295, 855}, {.font = Title}, zorva);
    // The two literals join into one caption at compile time, double blanks included.
    Label25 = make<Label>("Label25",
                          ".Zorva  is a great new feature of Zorva System 11 that allows you to type in 5  reminders and also has  a common "
                          "identification system  for all Zorva applications.",
                          {3240, 840, 3255, 975}, {}, zorva);
    Text9 = make<TextBox>("Text9", "", {120, 1920, 2415, 375}, {}, zorva);
    Text10 = make<TextBox>("Text10", "", {120, 2400, 2415, 375}, {}, zorva);
    Text11 = make<TextBox>("Text11", "", {120, 2880, 2415, 375}, {}, zorva);
    Text12 = make<TextBox>("Text12", "", {120, 3360, 2415, 375}, {}, zorva);
    Label27 = make<Label>("Label27", "Product Identification:", {3120, 2040, 3375, 255}, {}, zorva);
    // The lines are separated by \r\n, and the box is made multi-line to show them.
    Text13 = make<TextBox>("Text13",
                           "Zorva System 11.0\r\nProduct ID: \r\nZS11A-7K2Q-M4XR-90B-TT3P-ZRV200211\r\n.Zorva Product ID: ZORVA011-7B2-440213\r\n",
                           {3120, 2280, 4575, 975}, {.back = LightGrey, .border = false, .multiLine = true}, zorva);
    Label28 = make<Label>("Label28", "Components Installed", {3120, 3360, 3255, 255}, {}, zorva);
    Text14 = make<TextBox>("Text14",
                           "ZorvaBrowser 7.0, Homescape \r\n11.1, Help Viewer 5.0, System Profiler 3.6 \r\nBuild 252, Dialboard 6.0, ZorvaFX 1.0\r\n",
                           {2760, 3600, 4695, 855}, {.back = LightGrey, .border = false, .multiLine = true}, zorva);
    // Both are set read-only after creation, so their text can't be edited; neither has a handler.
    Text13->setReadOnly(true);
    Text14->setReadOnly(true);

    Label30 = make<Label>("Label30", "Font manager", {360, 1560, 3855, 495}, {}, fonts);
    Label29 = make<Label>("Label29", ".Zorva", {600, 1080, 2295, 855}, {.font = Title}, fonts);
    Command10 = make<CommandButton>("Command10", "Install/Remove TrueType(R) fonts", {840, 2160, 3015, 1335},
                                    {.back = LightGrey, .font = sansSerif(18), .graphical = true}, fonts);

    // Index 6 is the seventh tab, Monitors and Sound, which is the page the window opens on.
    SSTab1->setCurrentIndex(6);

    // Handlers are wired only after every control exists; Label1, SSTab1, Text13 and Text14 get
    // none.
    on(Command1, &CommandButton::Click, &Form0::on_Command1_Click);
    on(Check1, &CheckBox::Click, &Form0::on_Check1_Click);
    on(Command9, &CommandButton::Click, &Form0::on_Command9_Click);
    on(Text1, &TextBox::Change, &Form0::on_Text1_Change);
    on(Text2, &TextBox::Change, &Form0::on_Text2_Change);
    on(List1, &ListBox::Click, &Form0::on_List1_Click);
    on(List2, &ListBox::Click, &Form0::on_List2_Click);
    on(List3, &ListBox::Click, &Form0::on_List3_Click);
    on(Check3, &CheckBox::Click, &Form0::on_Check3_Click);
    on(Check4, &CheckBox::Click, &Form0::on_Check4_Click);
    on(Command7, &CommandButton::Click, &Form0::on_Command7_Click);
    on(Command8, &CommandButton::Click, &Form0::on_Command8_Click);
    on(Picture1, &PictureBox::Click, &Form0::on_Picture1_Click);
    on(Combo1, &ComboBox::Change, &Form0::on_Combo1_Change);
    on(Slider1, &Slider::Click, &Form0::on_Slider1_Click);
    on(List4, &ListBox::Click, &Form0::on_List4_Click);
    on(Text5, &TextBox::Change, &Form0::on_Text5_Change);
    on(Text6, &TextBox::Change, &Form0::on_Text6_Change);
    on(Label24, &Label::Click, &Form0::on_Label24_Click);
    on(Command2, &CommandButton::Click, &Form0::on_Command2_Click);
    on(Command3, &CommandButton::Click, &Form0::on_Command3_Click);
    on(Label21, &Label::Click, &Form0::on_Label21_Click);
    on(Command5, &CommandButton::Click, &Form0::on_Command5_Click);
    on(Command6, &CommandButton::Click, &Form0::on_Command6_Click);
    on(Command4, &CommandButton::Click, &Form0::on_Command4_Click);
    on(Label19, &Label::Click, &Form0::on_Label19_Click);
    on(Command10, &CommandButton::Click, &Form0::on_Command10_Click);
}

// Quit unloads only this window.
void Form0::on_Command1_Click() { rt().unload(this); }
// A click on the Type in Printer name label also unloads the window, just as Quit does.
void Form0::on_Label21_Click() { rt().unload(this); }

void Form0::on_Command9_Click()
{
    // Goes on after its own unload, so ZorvaFX opens even as the last window.
    rt().unload(this);
    rt().show<Form9>();
}

// Beeps once, then greys out Check1, so it takes only one click; its checked state is never read.
void Form0::on_Check1_Click()
{
    beep(1);
    Check1->setEnabled(false);
}

// "On" and "Off": the first one clicked is switched off for good.
void Form0::on_Check3_Click()
{
    // Example: click Off first, and Check4's handler finds Check3 enabled and disables Check4; a
    // later click on On finds Check4 disabled, so Check3 stays enabled.
    if (Check4->isEnabled())
        Check3->setEnabled(false);
    beep(9);
}

void Form0::on_Check4_Click()
{
    if (Check3->isEnabled())
        Check4->setEnabled(false);
    beep(9);
}

// These handlers differ only in beep's argument: 1 here, 9 for List1 to List3, 45 for the slider
// and 1 for List4 and the three beeping buttons.
void Form0::on_Text1_Change() { beep(1); }
void Form0::on_Text2_Change() { beep(1); }
void Form0::on_Text5_Change() { beep(1); }
void Form0::on_Text6_Change() { beep(1); }
void Form0::on_Combo1_Change() { beep(1); }
void Form0::on_List1_Click() { beep(9); }
void Form0::on_List2_Click() { beep(9); }
void Form0::on_List3_Click() { beep(9); }
void Form0::on_List4_Click() { beep(1); }
void Form0::on_Slider1_Click() { beep(45); }
void Form0::on_Command2_Click() { beep(1); }
void Form0::on_Command3_Click() { beep(1); }
void Form0::on_Command4_Click() { beep(1); }

// The three clickable info targets each show a fixed version string.
void Form0::on_Picture1_Click() { msgBox(QStringLiteral("Monitors & Sound v7.0")); }
void Form0::on_Label24_Click() { msgBox(QStringLiteral("Version 1.10a")); }
void Form0::on_Label19_Click() { msgBox(QStringLiteral("Chooser version 7.71")); }

void Form0::on_Command5_Click()
{
    // Taken as typed, blanks and all; the box keeps its text.
    const QString name = Text7->text();
    // Empty text adds nothing; no check for an existing entry is made here.
    if (!name.isEmpty())
        Combo2->addItem(name);
}

void Form0::on_Command6_Click()
{
    // -1 is the no-selection case; it shows a message and changes nothing.
    const int index = Combo2->listIndex();
    if (index == -1) {
        msgBox(QStringLiteral("No printer selected"));
        return;
    }
    Combo2->removeItem(index);
    // After removal Combo2's selection is set to -1, while List3's in Command8 is left alone.
    Combo2->setCurrentIndex(-1);
}

void Form0::on_Command7_Click()
{
    // Same rule as Command5: non-empty text from Text8 is added to List3, and the box keeps its
    // text.
    const QString name = Text8->text();
    if (!name.isEmpty())
        List3->addItem(name);
}

void Form0::on_Command8_Click()
{
    // Example: with the four starting entries and Find File, index 2, selected, removal leaves
    // ZorvaWriter, System and S300.
    const int index = List3->listIndex();
    if (index == -1) {
        msgBox(QStringLiteral("No extension selected"));
        return;
    }
    List3->removeItem(index);
}

// launch gets the command line and WindowState::Normal; its result isn't checked here.
void Form0::on_Command10_Click() { launch(FontApplet, WindowState::Normal); }

} // namespace zorva::dialboard
