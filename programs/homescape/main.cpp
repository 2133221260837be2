#include "deskwork/deskwork.h"
#include "dialboard/dialboard.h"
#include "platform/runtime/program.h"
#include "shell/shell.h"
#include "shell/splash.h"
#include "smallapps/smallapps.h"

int main(int argc, char** argv)
{
    return zorva::runProgram(argc, argv, {.title = "Zorva Homescape", .major = 11, .minor = 10, .revision = 8050},
        {"The Zorva System 11 desktop: a clock, notes to print, and every window of the suite."}, [] {
        zorva::shell::registerForms();
        zorva::dialboard::registerForms();
        zorva::deskwork::registerForms();
        zorva::smallapps::registerForms();
        zorva::rt().show<zorva::shell::Form5>();
    });
}
