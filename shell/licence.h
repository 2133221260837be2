#pragma once
#include "platform/zorva.h"

namespace zorva::shell {

// "EULA": the end-user licence agreement, in a small tool window.
class Dialog : public Form {
public:
    static constexpr const char* Name = "Dialog";
    Dialog();

    // The agreement as Text1 is given it, lines ended by CR LF.
    static QString licenceText();

    TextBox* Text1;
};

} // namespace zorva::shell
