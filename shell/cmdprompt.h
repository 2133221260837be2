#pragma once
#include "platform/zorva.h"

namespace zorva::shell {

// "CMD": a pretend console. What is typed below is shown large above;
// nothing typed is run.
class frmcmd : public Form {
public:
    static constexpr const char* Name = "frmcmd";
    frmcmd();

    CommandButton* Command2;
    CommandButton* Command1;
    TextBox* Text2;
    TextBox* Text1;
    Label* Label1;

    void on_Form_Load() override;
    void on_Text1_Change();
    void on_Command2_Click();
    void on_Command1_Click();

private:
    void mirror();
};

} // namespace zorva::shell
