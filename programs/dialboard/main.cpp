/*
 * Starts Dialboard with no file argument; start registers its forms and shows Form0, and the
 * title's trailing space is trimmed from the application name and the version line.
 */
#include "dialboard/dialboard.h"
#include "dialboard/settings.h"
#include "platform/statements/program.h"

int main(int argc, char** argv)
{
    return zorva::runProgram(argc, argv, {.title = "Zorva Dialboard ", .major = 7, .minor = 0, .revision = 220},
                             {"The settings window of Zorva System 11, with its effects window."}, [] {
        zorva::dialboard::registerForms();
        zorva::rt().show<zorva::dialboard::Form0>();
    });
}
