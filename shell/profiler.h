#pragma once
#include "platform/controls/drivelist.h"
#include "platform/zorva.h"

namespace zorva::shell {

// "Zorva System Profiler": fixed version texts and the machine's drives;
// picking another drive changes nothing else.
class Form8 : public Form {
public:
    static constexpr const char* Name = "Form8";
    Form8();

    PictureBox* Picture3;
    PictureBox* Picture2;
    PictureBox* Picture1;
    CommandButton* Command1;
    DriveList* Drive1;
    Label* Label10;
    Label* Label9;
    Label* Label8;
    Label* Label7;
    Label* Label6;
    Label* Label5;
    Line* Line2;
    Label* Label4;
    Line* Line1;
    Label* Label3;
    Label* Label2;
    Label* Label1;

    void on_Label9_Click();
    void on_Command1_Click();
};

} // namespace zorva::shell
