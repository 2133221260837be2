/*
 * Declares the Dialboard form, with one pointer for each control and one handler for each wired
 * event. The pointers are grouped under comments naming the tab page each group is made on. Every
 * pointer is set by the constructor.
 */
#pragma once
#include "platform/controls/slider.h"
#include "platform/controls/tabcontainer.h"
#include "platform/zorva.h"

namespace zorva::dialboard {

// The Dialboard: twelve pages of make-believe settings in one tab container.
class Form0 : public Form {
public:
    // Name matches the class name, as in the other forms.
    static constexpr const char* Name = "Form0";
    Form0();

    Label* Label1;
    // SSTab1 holds the twelve pages; the page widgets aren't kept as members, only the controls on
    // them.
    TabContainer* SSTab1;
    CommandButton* Command1;

    // Gener&al Controls
    Frame* Frame3;
    // Check1 is made inside Frame3, not straight on the page.
    CheckBox* Check1;
    // &Appearance
    CommandButton* Command9;
    // &Date and Time
    Label* Label3;
    Label* Label4;
    TextBox* Text1;
    Label* Label5;
    TextBox* Text2;
    // Energy &Saver
    Label* Label6;
    // Declaration order here doesn't decide which label lies above; the constructor makes Label8
    // before Label7, and that order is what counts.
    Label* Label7;
    TextBox* Text4;
    Label* Label8;
    TextBox* Text3;
    // Fi&le Exchange
    PictureBox* Picture2;
    Label* Label9;
    ListBox* List1;
    Label* Label10;
    ListBox* List2;
    // E&xtensions Manager
    Label* Label11;
    // List3 is the only list whose entries change at run time, through Command7 and Command8.
    ListBox* List3;
    CheckBox* Check3;
    CheckBox* Check4;
    Label* Label22;
    TextBox* Text8;
    CommandButton* Command7;
    CommandButton* Command8;
    // &Monitors and Sound
    Label* Label31;
    PictureBox* Picture1;
    Label* Label15;
    ComboBox* Combo1;
    Label* Label17;
    Slider* Slider1;
    Label* Label16;
    ListBox* List4;
    // &Internet
    Label* Label23;
    // Frame4 holds Label13, Text5, Label14 and Text6, which are made inside it.
    Frame* Frame4;
    Label* Label13;
    TextBox* Text5;
    Label* Label14;
    TextBox* Text6;
    Label* Label24;
    // Startup &Disk
    Label* Label12;
    CommandButton* Command2;
    CommandButton* Command3;
    // Chooser
    Label* Label18;
    // Combo2 grows through Command5 and shrinks through Command6.
    ComboBox* Combo2;
    // Label21's click unloads the window, as Command1's does.
    Label* Label21;
    TextBox* Text7;
    CommandButton* Command5;
    CommandButton* Command6;
    CommandButton* Command4;
    Label* Label19;
    // .&Zorva
    Label* Label2;
    Label* Label25;
    Label* Label26;
    TextBox* Text9;
    TextBox* Text10;
    TextBox* Text11;
    TextBox* Text12;
    Label* Label27;
    // Text13 and Text14 are made read-only after they are filled.
    TextBox* Text13;
    Label* Label28;
    TextBox* Text14;
    // .Zorva Font Manager
    Label* Label29;
    Label* Label30;
    CommandButton* Command10;

    // The 27 handlers are declared in the order the constructor connects them.
    void on_Command1_Click();
    void on_Check1_Click();
    void on_Command9_Click();
    void on_Text1_Change();
    void on_Text2_Change();
    void on_List1_Click();
    void on_List2_Click();
    void on_List3_Click();
    void on_Check3_Click();
    void on_Check4_Click();
    void on_Command7_Click();
    void on_Command8_Click();
    void on_Picture1_Click();
    void on_Combo1_Change();
    void on_Slider1_Click();
    void on_List4_Click();
    void on_Text5_Change();
    void on_Text6_Change();
    void on_Label24_Click();
    void on_Command2_Click();
    void on_Command3_Click();
    void on_Label21_Click();
    void on_Command5_Click();
    void on_Command6_Click();
    void on_Command4_Click();
    void on_Label19_Click();
    void on_Command10_Click();
};

} // namespace zorva::dialboard
