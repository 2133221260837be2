#pragma once
#include "platform/zorva.h"

namespace zorva::shell {

// The make-believe folder windows opened from the desktop.

// "Zorva HD", the disk.
class Form3 : public Form {
public:
    static constexpr const char* Name = "Form3";
    Form3();

    CommandButton* Command5;
    CommandButton* Command4;
    CommandButton* Command3;
    CommandButton* Command2;
    CommandButton* Command1;
    Label* Label2;
    Label* Label1;

    void on_Command5_Click();
    void on_Command4_Click();
    void on_Command3_Click();
    void on_Command2_Click();
    void on_Command1_Click();
};

// "Zorva Works".
class Form4 : public Form {
public:
    static constexpr const char* Name = "Form4";
    Form4();

    CommandButton* Command1;
    Label* Label1;

    void on_Command1_Click();
};

// The recycle bin.
class FrmTrash : public Form {
public:
    static constexpr const char* Name = "FrmTrash";
    FrmTrash();

    CommandButton* Command2;
    Label* Label1;

    void on_Command2_Click();
};

// "System Folder", inside Zorva HD.
class Form14 : public Form {
public:
    static constexpr const char* Name = "Form14";
    Form14();

    CommandButton* Command1;

    void on_Command1_Click();
};

// "Applications", inside Zorva HD.
class Frmapps : public Form {
public:
    static constexpr const char* Name = "Frmapps";
    Frmapps();

    CommandButton* Command3;
    CommandButton* Command2;
    CommandButton* Command1;

    void on_Command3_Click();
    void on_Command2_Click();
    void on_Command1_Click();
};

} // namespace zorva::shell
