#pragma once
#include "platform/zorva.h"

namespace zorva::deskwork {

// Zorva Sketch: the pointer leaves points behind; the left button draws lines.
class Form18 : public Form {
public:
    static constexpr const char* Name = "Form18";
    Form18();

    QMenu* mendraw;
    QAction* mpix;     // mpix(1)
    QAction* mpix2;    // mpix2(2)
    QAction* mpix3;    // mpix3(3)
    QAction* m;        // m(1), a separator
    QAction* mde;
    QAction* drawex;
    QMenu* mh;
    QAction* mab;

    void on_Form_MouseMove(int button, double x, double y);
    void on_mpix_Click();
    void on_mpix2_Click();
    void on_mpix3_Click();
    void on_mde_Click();
    void on_drawex_Click();
    void on_mab_Click();
};

} // namespace zorva::deskwork
