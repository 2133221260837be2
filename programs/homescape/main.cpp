/*
 * Calls paintForLongIdling before anything else, then runs Homescape under its title, version and
 * summary; the startup callback registers Homescape's forms and shows Form5.
 */
#include "forms.h"
#include "platform/statements/program.h"
#include "shell/shell.h"
#include "shell/splash.h"

int main(int argc, char** argv)
{
    zorva::shell::paintForLongIdling();
    return zorva::runProgram(argc, argv, {.title = "Zorva Homescape", .major = 11, .minor = 10, .revision = 8050},
                             {"The Zorva System 11 desktop: a clock, notes to print, and every window of the suite."}, [] {
        zorva::homescape::registerForms();
        zorva::rt().show<zorva::shell::Form5>();
    });
}
