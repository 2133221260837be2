#include "photoframe/photoframe.h"
#include "photoframe/splash.h"
#include "photoframe/viewer.h"
#include "platform/statements/program.h"

int main(int argc, char** argv)
{
    // A file named on the command line (the desktop's "Open with") opens in
    // the viewer when it first appears.
    return zorva::runProgram(argc, argv, {.title = "Zorva Photoframe", .major = 2002, .minor = 0, .revision = 0},
                             {.summary = "View a picture, shrunk to fit its window and centred.",
                              .argument = "picture",
                              .argumentHelp = "A picture file (bitmap, icon, metafile, JPEG, GIF, PNG, WebP, HEIC, AVIF or TIFF) to show."},
                             [] {
        if (!zorva::programFiles().isEmpty())
            zorva::photoframe::setStartupPicture(zorva::programFiles().first());
        zorva::photoframe::registerForms();
        zorva::rt().show<zorva::photoframe::Form1>();
    });
}
