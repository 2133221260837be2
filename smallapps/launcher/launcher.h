#pragma once
#include "platform/zorva.h"

namespace zorva::launcher {

// ZorvaLaunch: starts the host's Notepad, WordPad and Paint.
class Form1 : public Form {
public:
    static constexpr const char* Name = "Form1";
    Form1();

    PictureBox* Picture1;
    Label* Label1;
    CommandButton* Command6;
    CommandButton* Command10;
    CommandButton* Command5;
    Line* Line1;
    CommandButton* Command9;
    CommandButton* Command7;
    CommandButton* Command8;

    void on_Command6_Click();
    void on_Command5_Click();
    void on_Command9_Click();
    void on_Command7_Click();
    void on_Command8_Click();
};

// Makes the launcher window known to the runtime.
void registerForms();

} // namespace zorva::launcher
