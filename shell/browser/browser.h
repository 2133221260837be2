/*
 * Declares the browser window: its controls, the handlers its constructor wires to them, and the
 * fixed scale used to place controls inside picAddress.
 */
#pragma once
#include "platform/controls/imagelist.h"
#include "platform/controls/toolbar.h"
#include "platform/controls/transparentlabel.h"
#include "platform/zorva.h"
#include "webbrowser.h"

namespace zorva::shell {

// The shell's web browser window.
class frmBrowser : public Form {
public:
    static constexpr const char* Name = "frmBrowser";
    frmBrowser();

    ToolBar* tbToolBar;
    PictureBox* Picture1;
    Label* Label2;
    PictureBox* picAddress;
    Label* lblAddress;
    ComboBox* cboAddress;
    TransparentLabel* Label3;
    // The page itself; on_Form_Resize sizes it in twips.
    WebBrowser* frmbbrowse;
    Timer* timTimer;
    ImageList* imlIcons;
    Label* Label4;
    Label* Label1;

    void on_Form_Load() override;
    void on_Form_Resize() override;
    void on_cboAddress_Click();
    void on_cboAddress_KeyPress(int KeyAscii);
    void on_tbToolBar_ButtonClick(ToolButton* Button);
    void on_timTimer_Timer();
    void on_frmbbrowse_DownloadComplete();
    void on_Label4_Click();

    // picAddress's own scale: a horizontal unit is a twip, a vertical one 0.84375 twip.
    static constexpr double AddressScaleX = 1.0;
    // 0.84375 is 27/32, so 32 scale units span 27 twips. browser.cpp converts with these when
    // positioning cboAddress.
    static constexpr double AddressScaleY = 0.84375;
};

} // namespace zorva::shell
