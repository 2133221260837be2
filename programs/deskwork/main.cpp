/*
 * Starts Deskwork; no file argument is declared, so any positional argument is refused, and start
 * registers the forms and shows Form12.
 */
#include "deskwork/deskwork.h"
#include "deskwork/start.h"
#include "platform/statements/program.h"

int main(int argc, char** argv)
{
    return zorva::runProgram(argc, argv, {.title = "Zorva Deskwork", .major = 2, .minor = 0, .revision = 0},
                             {"Write and sketch in Zorva System 11: a word processor and a sketch pad."}, [] {
        zorva::deskwork::registerForms();
        zorva::rt().show<zorva::deskwork::Form12>();
    });
}
