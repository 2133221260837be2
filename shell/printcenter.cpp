/*
 * Builds Print Center and prints whatever is typed in its borderless multi-line box. On load the
 * focus goes into that box. Print sends the box's text to the printer and ends the document. The
 * version label shows two message boxes in turn.
 */
#include "printcenter.h"
#include "notice.h"

namespace zorva::shell {

frmprntcnr::frmprntcnr()
    : Form({
          .caption = "Print Center",
          .back = LightGrey,
          .fore = Black,
          .font = Font{"Engravers MT", 9.75},
          .icon = ":/shell/printcenter.png",
          .pointer = Pointer::Custom,
          .picture = ":/shell/printcenter_background.png",
          .place = {60, 345, 6000, 6000},
          .clientSize = true,
          .autoRedraw = true,
      })
{
    Command1 = make<CommandButton>("Command1", "Print", {5160, 3480, 735, 1455}, {.back = LightGrey, .graphical = true});
    btext = make<TextBox>("btext", "", {360, 1320, 4575, 4215}, {.border = false, .multiLine = true});
    Label3 = make<Label>("Label3", "zorva", {720, 600, 1215, 495}, {.back = LightGrey, .font = Font{"Arial", 24}});
    Label2 = make<Label>("Label2", "v 3.0", {5160, 5520, 615, 375}, {.back = LightGrey});
    Label1 = make<Label>("Label1", QStringLiteral("Print Center\u2122"), {2160, 600, 3855, 615}, {.back = LightGrey, .font = Font{"Arial", 27.75}});

    on(Command1, &CommandButton::Click, &frmprntcnr::on_Command1_Click);
    on(Label2, &Label::Click, &frmprntcnr::on_Label2_Click);
}

// Focus is set at load, after the controls exist, so typing goes straight into btext.
void frmprntcnr::on_Form_Load() { btext->setFocus(); }

void frmprntcnr::on_Command1_Click()
{
    // The new size applies from the next document on.
    printer().print(btext->text());
    printer().setFontSize(20);
    // endDoc finishes the document begun by print, so each click produces a document of its own.
    printer().endDoc();
}

void frmprntcnr::on_Label2_Click()
{
    // The name and version come first, then the shared notice from notice.h.
    msgBox(QStringLiteral("Zorva Print Center v 3.0"));
    msgBox(CopyrightNotice);
}

} // namespace zorva::shell
