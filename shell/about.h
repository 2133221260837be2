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

    enum class KeyRead {
        Read,     // KeyVal holds the value
        Unread,   // no such key or value, or too long: KeyVal empty
        Broken,   // a value of length 0, which has no last character to look at: KeyVal empty
    };
    // Reads a text or number value of the registry into KeyVal.
    static KeyRead GetKeyValue(quint32 KeyRoot, const QString& KeyName, const QString& SubKeyRef, QString& KeyVal);
};

} // namespace zorva::shell
