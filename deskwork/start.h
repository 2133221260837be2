#pragma once
#include "platform/zorva.h"

namespace zorva::deskwork {

// Deskwork's start window: the word processor, the sketch window, Quit and About.
class Form12 : public Form {
public:
    static constexpr const char* Name = "Form12";
    Form12();

    CommandButton* Command1;
    CommandButton* Command3;
    CommandButton* Command2;
    Label* Label2;
    Label* Label1;

    void on_Command1_Click();
    void on_Command3_Click();
    void on_Command2_Click();
    void on_Label2_Click();
};

} // namespace zorva::deskwork
