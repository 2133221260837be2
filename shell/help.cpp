/*
 * Holds the help text as fixed lines and builds the help window that shows it. helpText joins the
 * lines into one string for the scrollable Text1. The version label opens a message box, and the
 * Quit label ends the runtime.
 */
#include "help.h"

namespace zorva::shell {

namespace {
// Blanks are as the text has always had them, doubled ones included.
const char* const HelpLines[] = {
    "Zorva System is very easy to use, use the menus to access certain features or click on buttons. ",
    "",
    "To open the compass, go to where you installed Zorva System  and double click on \"Compass.exe\", you will see a splash-screen, either click on the image or wait until it goes away and you see the Zorva Compass desktop windows. You can launch \"About this computer\" from the start-menu or where you installed it, this process can be used to launch the other programs included with Zorva System.",
    "",
    "",
    "How to copy files:",
    "",
    "Go to edit-copy, then select the file you want to copy and, then select where you want it to be copied  to, and then click on the \" copy file to target directory button\" and your file is copied, repeat this process to copy more files.",
    "",
    "How to \"label\" the buttons:",
    "",
    "Go to File-Label, and select one of the following:",
    "Red- ctrl-r",
    "green- ctrl-g",
    "blue- ctrl-b",
    "yellow- ctrl-y",
    "Using Applications:  To open Zorva Print Center, click on Zorva HD:Applications: Print Center",
    "Zorva System Profiler-Zorva Menu-Zorva System Profiler or through Zorva HD, same for Notejot",
};
} // namespace

QString Form6::helpText()
{
    QString text;
    // Every line gets CR LF, the empty ones too, so they become blank lines. For example, "How to
    // copy files:" followed by "" gives "How to copy files:\r\n\r\n". fromLatin1 is enough because
    // every line is plain ASCII.
    for (const char* line : HelpLines)
        text += QString::fromLatin1(line) + QStringLiteral("\r\n");
    return text;
}

// Its size is the client area's: read as the whole window, "Quit" would be cut off.
Form6::Form6()
    : Form({
          .caption = "Zorva System Help",
          .back = LightGrey,
          .icon = ":/shell/help.svg",
          .pointer = Pointer::Custom,
          .picture = ":/shell/help_background.png",
          .place = {0, 0, 11880, 7920},
          .clientSize = true,
      })
{
    Picture1 = make<PictureBox>("Picture1", "", {0, 0, 855, 495}, {.back = LightGrey, .border = false, .picture = ":/shell/help_icon.png"});
    // Text1 is given a copy of the text once at construction, so edits in the box never reach
    // HelpLines.
    Text1 = make<TextBox>("Text1", helpText(), {0, 960, 11655, 6015}, {.back = LightGrey, .multiLine = true, .scrollBars = ScrollBars::Both});
    Label3 = make<Label>("Label3", "4.1", {11040, 600, 735, 255}, {.back = LightGrey});
    Label2 = make<Label>("Label2", "Quit", {120, 7320, 1575, 255}, {.back = LightGrey});
    Label1 = make<Label>("Label1", "Zorva System help", {1560, 0, 10935, 495}, {.back = LightGrey, .font = sansSerif(18)});

    // Only Label3 and Label2 react to clicks; the title label and the picture are display only.
    on(Label3, &Label::Click, &Form6::on_Label3_Click);
    on(Label2, &Label::Click, &Form6::on_Label2_Click);
}

void Form6::on_Label3_Click()
{
    msgBox(QStringLiteral("Zorva System Help\nCopyright (c) 1998-2002 Zorva Software. All rights reserved."));
}

// Quit ends the whole runtime, not just this window.
void Form6::on_Label2_Click() { rt().end(); }

} // namespace zorva::shell
