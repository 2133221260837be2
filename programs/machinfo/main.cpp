/*
 * Runs the system sheet under the System 11 title and version; its startup callback registers the
 * small apps' forms and shows their Form1.
 */
#include "platform/statements/program.h"
#include "smallapps/machinfo.h"
#include "smallapps/smallapps.h"

int main(int argc, char** argv)
{
    return zorva::runProgram(argc, argv, {.title = "Zorva System 11", .major = 11, .minor = 10, .revision = 8050},
                             {"About this computer: the Zorva System 11 system sheet."}, [] {
        zorva::smallapps::registerForms();
        zorva::rt().show<zorva::smallapps::Form1>();
    });
}
