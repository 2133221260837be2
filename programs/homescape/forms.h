#pragma once
// Every window Homescape holds, for its main and for the test that each
// window it opens by name is among them.
#include "deskwork/deskwork.h"
#include "dialboard/dialboard.h"
#include "shell/shell.h"
#include "smallapps/smallapps.h"

namespace zorva::homescape {

inline void registerForms()
{
    shell::registerForms();
    dialboard::registerForms();
    deskwork::registerForms();
    smallapps::registerForms();
}

} // namespace zorva::homescape
