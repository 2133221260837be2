#pragma once
#include "platform/controls/transparentlabel.h"
#include "platform/zorva.h"

namespace zorva::photoframe {

// The countdown splash: a picture card that brings up the viewer after one
// second, stays above it and leaves after five.
class Form1 : public Form {
public:
    static constexpr const char* Name = "Form1";
    Form1();

    Timer* tmrCountDown;
    TransparentLabel* Label9;
    TransparentLabel* Label4;
    TransparentLabel* Label8;
    TransparentLabel* Label7;
    TransparentLabel* Label6;
    TransparentLabel* Label1;
    TransparentLabel* lblCountDown;
    TransparentLabel* Label3;

    void on_Form_Load() override;
    void on_tmrCountDown_Timer();
};

} // namespace zorva::photoframe
