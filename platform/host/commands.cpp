/*
 * Turns a command line written for the Windows host into something runnable here. splitCommandLine
 * breaks it into arguments, and programCommandLine builds a quoted line that splits back into one
 * path. resolveCommand first tries the command as written. Failing that, it tries the host
 * programs that substitutesFor lists for the same Windows program.
 */
#include "platform/host/commands.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace zorva {

// A quote only toggles grouping and is dropped, and runs of blanks add nothing. any keeps an empty
// quoted pair as an empty argument: a "" "b c"d gives a, an empty argument, and b cd.
QStringList splitCommandLine(const QString& commandLine)
{
    QStringList out;
    QString cur;
    bool quoted = false, any = false;
    for (QChar c : commandLine) {
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            any = true;
        } else if (c.isSpace() && !quoted) {
            if (any)
                out << cur;
            cur.clear();
            any = false;
        } else {
            cur += c;
            any = true;
        }
    }
    if (any)
        out << cur;
    return out;
}

QString programCommandLine(const QString& path)
{
    // splitCommandLine has no way to escape a quote, so such a path could not come back whole.
    if (path.isEmpty() || path.contains(QLatin1Char('"')))
        return {};
    return QLatin1Char('"') + path + QLatin1Char('"');
}

QStringList substitutesFor(const QString& windowsCommand)
{
    // Only the file name, in lower case, is matched, so /x/Notepad.EXE counts as notepad.exe.
    const QString name = QFileInfo(windowsCommand).fileName().toLower();
    if (name == QLatin1String("notepad.exe") || name == QLatin1String("notepad"))
        return {"gnome-text-editor", "gedit", "mousepad", "kwrite", "kate", "pluma", "xed", "featherpad", "leafpad", "xedit"};
    if (name == QLatin1String("write.exe") || name == QLatin1String("write"))
        return {"lowriter", "abiword", "calligrawords", "gnome-text-editor", "gedit", "mousepad", "kwrite"};
    if (name == QLatin1String("pbrush.exe") || name == QLatin1String("mspaint.exe"))
        return {"kolourpaint", "pinta", "mtpaint", "drawing", "gimp"};
    if (name == QLatin1String("rundll32.exe"))
        return {"font-manager", "gnome-font-viewer", "kfontview", "gnome-tweaks"};
    return {};
}

std::optional<ResolvedCommand> resolveCommand(const QString& commandLine)
{
    const QStringList parts = splitCommandLine(commandLine);
    if (parts.isEmpty())
        return std::nullopt;
    const QString& first = parts.first();
    // As written: an existing path, or a name on PATH.
    const QFileInfo asPath(first);
    // A name with a slash is only ever a path. One without a slash is only looked up on PATH and
    // never in the working folder.
    if (first.contains(QLatin1Char('/')) && asPath.isFile() && asPath.isExecutable())
        return ResolvedCommand{asPath.absoluteFilePath(), parts.mid(1)};
    if (!first.contains(QLatin1Char('/'))) {
        const QString found = QStandardPaths::findExecutable(first);
        if (!found.isEmpty())
            return ResolvedCommand{found, parts.mid(1)};
    }
    // This host's program for the same job; the Windows arguments mean
    // nothing to it (rundll32's applet name, say), so none are passed.
    for (const QString& alt : substitutesFor(first)) {
        // The first substitute found on PATH wins, in the list's order.
        const QString found = QStandardPaths::findExecutable(alt);
        if (!found.isEmpty())
            return ResolvedCommand{found, {}};
    }
    // Also the result for a blank line, or a path that is not an executable file with no
    // substitute found.
    return std::nullopt;
}

} // namespace zorva
