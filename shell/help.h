#pragma once
#include "platform/zorva.h"

namespace zorva::shell {

// "Zorva System Help": a fixed help text, the version box and Quit.
class Form6 : public Form {
public:
    static constexpr const char* Name = "Form6";
    Form6();

    // The help text as Text1 is given it: 18 lines, each ended by CR LF.
    static QString helpText();

    PictureBox* Picture1;
    TextBox* Text1;
    Label* Label3;
    Label* Label2;
    Label* Label1;

    void on_Label3_Click();
    void on_Label2_Click();
};

} // namespace zorva::shell
