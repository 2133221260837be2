#pragma once
#include "platform/zorva.h"

namespace zorva::smallapps {

// Notejot: a window for typing short notes; nothing is kept.
class Form7 : public Form {
public:
    static constexpr const char* Name = "Form7";
    Form7();

    Label* Label1;
    TextBox* Text1;
    TextBox* Text2;
    Label* Label2;
    Label* Label3;
    CommandButton* Command1;

    void on_Command1_Click();
};

} // namespace zorva::smallapps
