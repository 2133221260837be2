#pragma once
#include "platform/zorva.h"

namespace zorva::shell {

// The about box: the program's title and version, the licence, and the
// host's system-information program.
class frmAbout : public Form {
public:
    static constexpr const char* Name = "frmAbout";
    frmAbout();

    PictureBox* picIcon;
    CommandButton* cmdOK;
    CommandButton* cmdSysInfo;
    Label* Label7;
    Label* Label6;
    Label* Label5;
    Label* Label3;
    Label* Label1;
    Line* Line1;
    Label* lblVersion;

    void on_Form_Load() override;
    void on_cmdOK_Click();
    void on_cmdSysInfo_Click();
    void on_Label7_Click();

    // Starts the host's system-information program, or says it is unavailable.
    static void StartSysInfo();
    // Reads a text or number value of the registry into KeyVal; false (and
    // KeyVal empty) when the key or value cannot be read.
    static bool GetKeyValue(quint32 KeyRoot, const QString& KeyName, const QString& SubKeyRef, QString& KeyVal);
};

} // namespace zorva::shell
