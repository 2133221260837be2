/*
 * Declares the file copy form. Its controls and handlers are public members that the constructor
 * sets and wires; ShowStatus is private and rebuilds the status line from the dialog and the
 * directory list.
 */
#pragma once
#include "platform/zorva.h"
#include "platform/controls/commondialog.h"
#include "platform/controls/dirlist.h"
#include "platform/controls/drivelist.h"

namespace zorva::shell {

// Copies one file into a directory.
class frmcopy : public Form {
public:
    static constexpr const char* Name = "frmcopy";
    frmcopy();

    Label* Label3;
    TextBox* Text1;
    TextBox* Text2;
    CommandButton* Command2;
    CommandButton* Command1;
    DriveList* Drive1;
    DirList* Dir1;
    Label* Label1;
    Label* Label2;
    CommonDialog* CommonDialog1;

    void on_Drive1_Change();
    void on_Dir1_Change();
    void on_Command2_Click();
    void on_Command1_Click();
    void on_Label2_Click();

private:
    void ShowStatus();
};

} // namespace zorva::shell
