/*
 * Declares the splash form: its controls, created by the constructor, and the load, timer and
 * picture-click handlers that pass control to the desktop.
 */
#pragma once
#include "platform/zorva.h"

namespace zorva::shell {

// Homescape's start-up splash.
class Form5 : public Form {
public:
    static constexpr const char* Name = "Form5";
    Form5();

    Frame* Frame1;
    Label* Label3;
    Label* Label4;
    PictureBox* Picture1;
    Timer* Timer1;
    Label* Label1;
    Label* Label2;

    void on_Form_Load() override;
    void on_Timer1_Timer();
    void on_Picture1_Click();
};

} // namespace zorva::shell
