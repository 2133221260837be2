/*
 * Builds the file copy window and its flow. The drive list steers the directory list, and Browse
 * picks the source file in an open dialog. The copy button copies that file into the directory
 * shown, under the same file name. The status line is rebuilt from the dialog's file title and the
 * current directory whenever either changes. A copy the user cancels ends quietly; any other
 * failure shows one message that asks for a file to be chosen first.
 */
#include "filecopy.h"
#include "platform/host/copy.h"

#include <QDir>

namespace zorva::shell {

namespace {
const Props Grey{.back = LightGrey};
const Props GreyButton{.back = LightGrey, .graphical = true};
} // namespace

frmcopy::frmcopy()
    : Form({
          .caption = "Zorva File Copy",
          .back = LightGrey,
          .icon = ":/shell/copy.svg",
          .pointer = Pointer::Custom,
          .place = {0, 0, 9630, 6420},
          .clientSize = true,
      })
{
    Label3 = make<Label>("Label3", "Zorva File Copy", {120, 240, 3495, 1815}, {.back = LightGrey, .font = Font{"Arial", 36}});
    Text1 = make<TextBox>("Text1", "Select File To Copy\r\n", {240, 2280, 1935, 285}, {.back = LightGrey, .border = false, .multiLine = true});
    Text2 = make<TextBox>("Text2", "", {120, 2760, 3375, 405});
    Command2 = make<CommandButton>("Command2", "Browse", {1200, 4800, 735, 495}, GreyButton);
    Command1 = make<CommandButton>("Command1", "Copy File to Target Directory", {2280, 4560, 1215, 975}, GreyButton);
    Drive1 = make<DriveList>("Drive1", "", {3840, 120, 3255, 315});
    Dir1 = make<DirList>("Dir1", "", {3720, 480, 5535, 5040}, Grey);
    Label1 = make<Label>("Label1", "", {240, 5880, 8055, 495}, Grey);
    Label2 = make<Label>("Label2", "3.0", {8520, 5880, 735, 495}, Grey);
    CommonDialog1 = new CommonDialog("CommonDialog1", this);
    // Text1 only serves as a caption, a borderless box, so it is made read-only.
    Text1->setReadOnly(true);

    on(Drive1, &DriveList::Change, &frmcopy::on_Drive1_Change);
    on(Dir1, &DirList::Change, &frmcopy::on_Dir1_Change);
    on(Command2, &CommandButton::Click, &frmcopy::on_Command2_Click);
    on(Command1, &CommandButton::Click, &frmcopy::on_Command1_Click);
    on(Label2, &Label::Click, &frmcopy::on_Label2_Click);
}

void frmcopy::ShowStatus()
{
    // Built from the dialog's current title and the directory list's path, so it always shows the
    // pair the copy button would use.
    Label1->setCaption(QStringLiteral("Copying ") + CommonDialog1->fileTitle() + QStringLiteral(" to ") + Dir1->path());
}

void frmcopy::on_Drive1_Change()
{
    // A volume that cannot be read: the earlier directory stays, and the drive list shows its volume again.
    if (!Dir1->setPath(Drive1->drive())) {
        Drive1->setDrive(Dir1->path());
        beep();
    }
}

void frmcopy::on_Dir1_Change() { ShowStatus(); }

void frmcopy::on_Command2_Click()
{
    // Text2 and the status line are refreshed from the dialog afterwards, however it was closed.
    CommonDialog1->showOpen();
    Text2->setText(CommonDialog1->fileName());
    ShowStatus();
}

void frmcopy::on_Command1_Click()
{
    const QString source = CommonDialog1->fileName();
    // The target keeps the source's file name: the title report.txt and the directory /home/u/docs
    // give /home/u/docs/report.txt. Text2 is never read, so editing it changes nothing.
    const QString target = Dir1->path() + QDir::separator() + CommonDialog1->fileTitle();
    const CopyResult result = copyFile(source, target);
    // Only a cancel is silent; every other failure, whatever copyFile reports, gets the same
    // message and beep.
    if (result.ok() || result.failure == CopyFailure::Cancelled)
        return;
    msgBox(QStringLiteral("First tell Zorva File Copy the file you want it to copy"), MsgError, QStringLiteral("Zorva File Copy"));
    beep();
}

void frmcopy::on_Label2_Click()
{
    msgBox(QStringLiteral("Zorva File Copy 3.0\nCopyright (c) 2001-2002 Zorva Software. All rights reserved."));
}

} // namespace zorva::shell
