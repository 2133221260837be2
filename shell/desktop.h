/*
 * Declares the desktop form. Every control and menu entry is a public member set by the
 * constructor, and every handler is a public member that the constructor wires to its event.
 */
#pragma once
#include "platform/zorva.h"

namespace zorva::shell {

// Homescape's desktop window, the hub of the suite.
class Form11 : public Form {
public:
    static constexpr const char* Name = "Form11";
    Form11();

    // These members are not initialised here; the constructor sets each one, and none may be used
    // before it runs.
    CommandButton* Command7;
    CommandButton* Command4;
    CommandButton* Command2;
    Frame* Frame1;
    TextBox* btext;
    CommandButton* Command5;
    CommandButton* Command6;
    CommandButton* Command1;
    Timer* Timer1;
    Frame* Frame2;
    Label* Label1;
    Frame* Frame3;
    Label* Label4;
    Label* Label2;
    Label* lbltime;

    // Menu bar entries: the QMenu members are menus or submenus, and the QAction members are the
    // items whose triggers call the handlers below.
    QMenu* mnuzorva;
    QAction* mnuzors;
    QAction* bmab;
    QMenu* mnuser;
    QAction* mnudb;
    QAction* mnucmd;
    QAction* mnuspr;
    QAction* mqu;
    QMenu* mnufile;
    QAction* MNUnew;
    QMenu* mnufl;
    QAction* MNWh;
    QAction* mbw;
    QAction* bmg;
    QAction* mnufilepr;
    QAction* mnushut;
    QMenu* mnued;
    QAction* mnuecopy;
    QMenu* mnuys;
    QAction* mnyvs;
    QAction* mnyh;
    QMenu* mnuhlp;
    QAction* muhlp;

    // The controls the colour commands paint, and those the View menu hides.
    QList<QWidget*> colouredControls() const;
    QList<QWidget*> iconControls() const;

    void on_Timer1_Timer();
    void on_lbltime_Click();
    void on_Label4_Click();
    void on_Label1_Click();
    void on_Command1_Click();
    void on_Command2_Click();
    void on_Command4_Click();
    void on_Command5_Click();
    void on_Command6_Click();
    void on_Command7_Click();

    void on_mnuzors_Click();
    void on_bmab_Click();
    void on_mnudb_Click();
    void on_mnucmd_Click();
    void on_mnuspr_Click();
    void on_mqu_Click();
    void on_MNUnew_Click();
    void on_MNWh_Click();
    void on_mbw_Click();
    void on_bmg_Click();
    void on_mnufilepr_Click();
    void on_mnushut_Click();
    void on_mnuecopy_Click();
    void on_mnyvs_Click();
    void on_mnyh_Click();
    void on_muhlp_Click();

private:
    // Used by the White, Blue and Green items of the Label menu, and by the View items, in that
    // order.
    void colour(Color c);
    void showIcons(bool visible);
};

} // namespace zorva::shell
