/*
 * Runs Notejot as version 1.10.0; its startup callback makes the same registerForms call as the
 * system sheet, then shows Form7.
 */
#include "platform/statements/program.h"
#include "smallapps/notejot.h"
#include "smallapps/smallapps.h"

int main(int argc, char** argv)
{
    return zorva::runProgram(argc, argv, {.title = "Zorva Notejot", .major = 1, .minor = 10, .revision = 0},
                             {"Type short notes to copy into other programs."}, [] {
        zorva::smallapps::registerForms();
        zorva::rt().show<zorva::smallapps::Form7>();
    });
}
