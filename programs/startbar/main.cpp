/*
 * Runs the launcher bar as version 3.0.0; the startup callback registers the launcher's forms and
 * shows its Form1.
 */
#include "platform/statements/program.h"
#include "smallapps/launcher/launcher.h"

int main(int argc, char** argv)
{
    return zorva::runProgram(argc, argv, {.title = "ZorvaLaunch XP 2003", .major = 3, .minor = 0, .revision = 0},
                             {"Start Notepad, WordPad and Paint from one small bar."}, [] {
        zorva::launcher::registerForms();
        zorva::rt().show<zorva::launcher::Form1>();
    });
}
