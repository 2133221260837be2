#pragma once
#include "platform/statements/services.h"

#include <QStringList>
#include <functional>

namespace zorva {

// The look and fonts of the suite: the classic Windows style in the suite's
// light grey, and the declared faces mapped to faces with the same metrics.
void applySuiteLook();

// What a program says about itself on its command line. Every program
// answers --help and --version and understands Qt's own options
// (-platform, -style, ...); a program that takes a file names it here.
struct CommandLine {
    QString summary;        // one sentence: what the program is for
    QString argument;       // name of an optional file argument; empty: none
    QString argumentHelp;
};

// The outcome of reading a command line: either run (with the file
// arguments), or exit with a status after printing out and err.
struct ParsedCommandLine {
    bool run = false;
    int status = 0;
    QString out;
    QString err;
    QStringList files;
    bool platformGiven = false;   // -platform NAME: Qt chooses the display
};

// Reads args (args[0] is the program as started) without needing a display.
ParsedCommandLine parseCommandLine(const QStringList& args, const AppInfo& info, const CommandLine& cl);

// The help text of --help, also the source of the program's manual page.
QString helpText(const QString& program, const CommandLine& cl);

// "Zorva Homescape 11.10.8050": the line of --version.
QString versionLine(const AppInfo& info);

// The file arguments the running program was started with.
const QStringList& programFiles();

// Runs a deliverable: reads the command line (--help, --version and wrong
// options end here, without a window), checks for a display, sets up the
// application and the real host, calls start (which registers the
// program's forms and shows its start-up form), then delivers events until
// the program ends.
int runProgram(int argc, char** argv, const AppInfo& info, const CommandLine& cl, const std::function<void()>& start);
int runProgram(int argc, char** argv, const AppInfo& info, const std::function<void()>& start);

} // namespace zorva
