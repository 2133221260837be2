/*
 * Declares the About this computer form: pointers to the controls its constructor creates, and
 * three click handlers that fill in its empty version and path labels.
 */
#pragma once
#include "platform/zorva.h"

namespace zorva::smallapps {

// "About this computer": the system sheet of Zorva System 11.
class Form1 : public Form {
public:
    // Name is the same as the class name, as in every other form shown.
    static constexpr const char* Name = "Form1";
    Form1();

    PictureBox* Picture1;
    Label* Label1;
    PictureBox* Picture2;
    Label* Label16;
    Label* Label2;
    Label* Label3;
    Label* Label4;
    Frame* Frame1;
    Label* Label26;
    Label* Label22;
    Label* Label21;
    Label* Label20;
    Label* Label18;
    Label* Label17;
    Label* Label15;
    Label* Label14;
    PictureBox* Picture3;
    Label* Label5;
    Label* Label10;
    Label* Label11;
    Label* Label12;
    Label* Label13;
    Label* Label6;
    HScrollBar* HScroll3;
    Label* Label7;
    HScrollBar* HScroll1;
    Label* Label8;
    Label* Label9;
    HScrollBar* HScroll2;

    void on_Label3_Click();
    void on_Label26_Click();
    void on_Label22_Click();
};

} // namespace zorva::smallapps
