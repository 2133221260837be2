#pragma once
#include "platform/zorva.h"

namespace zorva::deskwork {

// ZorvaWord: a borderless window filled by one text box, driven by its menu bar.
class Form13 : public Form {
public:
    static constexpr const char* Name = "Form13";
    Form13();

    TextBox* Text1;

    QMenu* mfile;
    QAction* mfs;
    QAction* mop;
    QAction* mfn;
    QAction* mpr;
    QAction* mqu;
    QMenu* medit;
    QAction* mco;
    QAction* mpaste;
    QMenu* mtools;
    QMenu* mhelp;
    QAction* mhab;

    void on_Form_Load() override;
    void on_mfs_Click();
    void on_mop_Click();
    void on_mfn_Click();
    void on_mpr_Click();
    void on_mqu_Click();
    void on_mco_Click();
    void on_mpaste_Click();
    void on_mhab_Click();
};

} // namespace zorva::deskwork
