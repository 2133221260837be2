#pragma once
#include <QString>
#include <QStringList>
#include <optional>

namespace zorva {

// Splits a command line as Windows programs do: blanks separate arguments,
// double quotes group them.
QStringList splitCommandLine(const QString& commandLine);

// A command line that runs the program at this path with no arguments, kept
// whole whatever blanks it holds. Empty for a path with a double quote in
// it, which no command line can carry.
QString programCommandLine(const QString& path);

struct ResolvedCommand {
    QString program;        // full path of the executable
    QStringList arguments;
};

// Finds what to run for a command line of the Windows host: the command as
// written when it exists here, else this host's program for the same job
// (text editor for notepad.exe, word processor for write.exe, ...), found on
// PATH. No shell is involved.
std::optional<ResolvedCommand> resolveCommand(const QString& commandLine);

// The host programs tried for a Windows program, best first.
QStringList substitutesFor(const QString& windowsCommand);

} // namespace zorva
