/*
 * Lists every program the random tester can drive, each with its name, the title and version it
 * reports, and a start function that registers the forms it needs and shows its first window.
 * findProgram picks one by the name given on the command line.
 */
#include "programs.h"

#include "deskwork/deskwork.h"
#include "deskwork/start.h"
#include "dialboard/dialboard.h"
#include "dialboard/settings.h"
#include "photoframe/photoframe.h"
#include "photoframe/splash.h"
#include "shell/shell.h"
#include "shell/splash.h"
#include "smallapps/launcher/launcher.h"
#include "smallapps/machinfo.h"
#include "smallapps/notejot.h"
#include "smallapps/smallapps.h"

namespace zorva::random {

// As programs/<name>/main.cpp starts each deliverable.
const std::vector<Program>& programs()
{
    // Built on the first call and never changed afterwards, so the pointers that findProgram
    // returns stay valid for the whole run.
    static const std::vector<Program> all{
        {"homescape", {.title = "Zorva Homescape", .major = 11, .minor = 10, .revision = 8050}, [] {
        // Homescape registers the forms of four modules before it shows its first window; every
        // other entry registers only its own module.
        shell::registerForms();
        dialboard::registerForms();
        deskwork::registerForms();
        smallapps::registerForms();
        rt().show<shell::Form5>();
    }},
        {"dialboard", {.title = "Zorva Dialboard ", .major = 7, .minor = 0, .revision = 220}, [] {
        dialboard::registerForms();
        rt().show<dialboard::Form0>();
    }},
        {"deskwork", {.title = "Zorva Deskwork", .major = 2, .minor = 0, .revision = 0}, [] {
        deskwork::registerForms();
        rt().show<deskwork::Form12>();
    }},
        {"machinfo", {.title = "Zorva System 11", .major = 11, .minor = 10, .revision = 8050}, [] {
        smallapps::registerForms();
        rt().show<smallapps::Form1>();
    }},
        {"notejot", {.title = "Zorva Notejot", .major = 1, .minor = 10, .revision = 0}, [] {
        smallapps::registerForms();
        rt().show<smallapps::Form7>();
    }},
        {"startbar", {.title = "ZorvaLaunch XP 2003", .major = 3, .minor = 0, .revision = 0}, [] {
        launcher::registerForms();
        rt().show<launcher::Form1>();
    }},
        {"photoframe", {.title = "Zorva Photoframe", .major = 2002, .minor = 0, .revision = 0}, [] {
        photoframe::registerForms();
        rt().show<photoframe::Form1>();
    }},
    };
    return all;
}

const Program* findProgram(const QString& name)
{
    for (const Program& p : programs())
        if (name == QLatin1String(p.name))
            return &p;
    // Null for any name that no entry has exactly, the empty name included; main then prints the
    // usage text.
    return nullptr;
}

} // namespace zorva::random
