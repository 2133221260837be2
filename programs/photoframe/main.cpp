#include "photoframe/photoframe.h"
#include "photoframe/splash.h"
#include "photoframe/viewer.h"
#include "platform/runtime/program.h"

#include <QCoreApplication>
#include <QStringList>

int main(int argc, char** argv)
{
    // A file named on the command line (the desktop's "Open with") opens in
    // the viewer when it first appears.
    return zorva::runProgram(argc, argv, {.title = "Zorva Photoframe", .major = 2002, .minor = 0, .revision = 0}, [] {
        const QStringList args = QCoreApplication::arguments();
        if (args.size() > 1)
            zorva::photoframe::setStartupPicture(args.at(1));
        zorva::photoframe::registerForms();
        zorva::rt().show<zorva::photoframe::Form1>();
    });
}
