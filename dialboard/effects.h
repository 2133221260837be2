#pragma once
#include "platform/zorva.h"

namespace zorva::dialboard {

// ZorvaFX: recolours the desktop window in one of two themes.
class Form9 : public Form {
public:
    static constexpr const char* Name = "Form9";
    Form9();

    Label* Label1;
    Label* Label3;
    CommandButton* Command3;
    CommandButton* Command4;
    CommandButton* Command1;
    CommandButton* Command2;
    Label* Label2;
    Label* Label4;

    void on_Command1_Click();
    void on_Command2_Click();
    void on_Command3_Click();
    void on_Command4_Click();
    void on_Label2_Click();
    void on_Label4_Click();
};

} // namespace zorva::dialboard
