#pragma once
#include "platform/zorva.h"

namespace zorva::shell {

// "Print Center": sends the text of its box to the printer.
class frmprntcnr : public Form {
public:
    static constexpr const char* Name = "frmprntcnr";
    frmprntcnr();

    CommandButton* Command1;
    TextBox* btext;
    Label* Label3;
    Label* Label2;
    Label* Label1;

    void on_Form_Load() override;
    void on_Command1_Click();
    void on_Label2_Click();
};

} // namespace zorva::shell
