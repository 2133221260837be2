#pragma once
#include "platform/zorva.h"

namespace zorva::shell {

// The shutdown dialog: end Homescape, or bring the desktop back.
class Form2 : public Form {
public:
    static constexpr const char* Name = "Form2";
    Form2();

    CommandButton* Command2;
    CommandButton* Command1;
    Frame* Frame1;
    PictureBox* Picture1;
    Label* Label1;

    void on_Command2_Click();
    void on_Command1_Click();
};

} // namespace zorva::shell
