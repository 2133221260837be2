/*
 * Turns a process's arguments into either an immediate answer or a running program.
 * parseCommandLine needs no display and returns what to print, an exit status and whether to run.
 * runProgram prints that, keeps the file arguments for programFiles and checks for a display. Only
 * then does it build the QApplication, apply the suite look, install the real host and the
 * runtime's quit, run start as a handler and enter the event loop.
 */
#include "platform/statements/program.h"
#include "platform/controls/controls.h"
#include "platform/host/realhost.h"
#include "platform/runtime/runtime.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QFont>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QRegularExpression>
#include <cstdio>

namespace zorva {

void applySuiteLook()
{
    // Faces of the era, mapped to faces Debian ships with matching widths.
    const QStringList sans{QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"), QStringLiteral("DejaVu Sans")};
    // Each of these faces gets the same substitute list, and the substitutes are tried in its
    // order.
    for (const char* face : {"MS Sans Serif", "Arial", "Tahoma", "Lucida Sans", "Microsoft Sans Serif"})
        QFont::insertSubstitutions(QString::fromLatin1(face), sans);
    QFont::insertSubstitutions(QStringLiteral("Engravers MT"),
                               {QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif")});
    QFont::insertSubstitutions(QStringLiteral("Courier New"),
                               {QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono")});

    // QStyleFactory::create gives nullptr for a style this Qt lacks, and the current style is then
    // kept.
    if (QStyle* s = QStyleFactory::create(QStringLiteral("Windows")))
        QApplication::setStyle(s);
    // Starting from the style's own palette means only Window and Button change; every other role
    // stays as the style has it.
    QPalette p = QApplication::style()->standardPalette();
    const QColor face(0xE0, 0xE0, 0xE0);
    p.setColor(QPalette::Window, face);
    p.setColor(QPalette::Button, face);
    QApplication::setPalette(p);

    QApplication::setFont(toQFont(Font{}));
}

// Qt's own options, read by QApplication itself: accepted here so that
// they are not refused as unknown. Those that take a value come first.
static const char* const qtValueOptions[] = {
    "platform",
    "platformpluginpath",
    "platformtheme",
    "plugin",
    "qwindowgeometry",
    "geometry",
    "qwindowicon",
    "icon",
    "qwindowtitle",
    "title",
    "display",
    "name",
    "session",
    "style",
    "stylesheet",
    "qmljsdebugger",
};
static const char* const qtFlagOptions[] = {"reverse", "widgetcount", "nograb", "dograb", "sync", "testability"};

// The argument's name is padded to 13 columns, so both description columns start at column 17: "
// -h, --help     " is 2+10+5 characters, and an argument line is 2+13+2.
QString helpText(const QString& program, const CommandLine& cl)
{
    QString t = QStringLiteral("Usage: %1 [options]").arg(program);
    if (!cl.argument.isEmpty())
        t += QStringLiteral(" [%1]").arg(cl.argument);
    t += QLatin1Char('\n') + cl.summary + QLatin1Char('\n');
    t += QStringLiteral("\nOptions:\n"
                        "  -h, --help     Show this help and exit.\n"
                        "  -v, --version  Show the version and exit.\n");
    if (!cl.argument.isEmpty())
        t += QStringLiteral("\nArguments:\n  %1  %2\n").arg(cl.argument.leftJustified(13), cl.argumentHelp);
    t += QStringLiteral("\nQt's own options are understood too, among them -platform NAME\n"
                        "(xcb for X11, wayland for Wayland), -style NAME and -reverse.\n");
    return t;
}

// "Zorva Dialboard ", 7, 0, 220 gives "Zorva Dialboard 7.0.220", with the title's trailing space
// trimmed.
QString versionLine(const AppInfo& info)
{
    return QStringLiteral("%1 %2.%3.%4").arg(info.title.trimmed()).arg(info.major).arg(info.minor).arg(info.revision);
}

// Help and version give status 0 with out filled, and a refusal gives status 2 with err; only a
// line that passes every check sets run.
ParsedCommandLine parseCommandLine(const QStringList& args, const AppInfo& info, const CommandLine& cl)
{
    const QString program = args.isEmpty() ? info.title.trimmed() : QFileInfo(args.first()).fileName();
    ParsedCommandLine r;
    auto refuse = [&](const QString& why) {
        r.status = 2;
        r.err = QStringLiteral("%1: %2 (see %1 --help)\n").arg(program, why);
        return r;
    };

    QCommandLineParser p;
    // Qt's options are single-dash words (-platform), so no bundled short options.
    p.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    p.addOption(help);
    p.addOption(version);
    for (const char* o : qtValueOptions)
        p.addOption(QCommandLineOption(QString::fromLatin1(o), {}, QStringLiteral("value")));
    for (const char* o : qtFlagOptions)
        p.addOption(QCommandLineOption(QString::fromLatin1(o)));

    // QCommandLineParser skips the first element as the program's name, so an empty list gets the
    // program name there.
    if (!p.parse(args.isEmpty() ? QStringList{program} : args)) {
        const QStringList unknown = p.unknownOptionNames();
        if (!unknown.isEmpty()) {
            // Name it as it was typed: -x, --x or -word.
            QString typed = QStringLiteral("--") + unknown.first();
            // Finds the argument that produced the unknown name, stopping at "--" and dropping any
            // "=value": "--foo=1" is reported as '--foo' and "-x" as '-x'.
            for (const QString& a : args.mid(1)) {
                if (a == QLatin1String("--"))
                    break;
                const QString name = a.section(QLatin1Char('='), 0, 0);
                if (name.startsWith(QLatin1Char('-')) && QString(name).remove(QRegularExpression(QStringLiteral("^--?"))) == unknown.first()) {
                    typed = name;
                    break;
                }
            }
            return refuse(QStringLiteral("unknown option '%1'").arg(typed));
        }
        // Qt's sentence (a missing value, for one) loses its final period and its capital so that
        // it reads on after "program: ".
        QString why = p.errorText().remove(QRegularExpression(QStringLiteral("\\.$")));
        why[0] = why[0].toLower();
        return refuse(why);
    }
    // Help is checked first, so -h -v prints only the help.
    if (p.isSet(help)) {
        r.out = helpText(program, cl);
        return r;
    }
    if (p.isSet(version)) {
        r.out = versionLine(info) + QLatin1Char('\n');
        return r;
    }
    const QStringList positional = p.positionalArguments();
    if (cl.argument.isEmpty() && !positional.isEmpty())
        return refuse(QStringLiteral("unexpected argument '%1'").arg(positional.first()));
    // Two files, with the argument named FILE, give "one FILE at most, not 2".
    if (positional.size() > 1)
        return refuse(QStringLiteral("one %1 at most, not %2").arg(cl.argument).arg(positional.size()));
    r.run = true;
    r.files = positional;
    // A given -platform lets Qt choose the display, so runProgram skips its own check.
    r.platformGiven = p.isSet(QStringLiteral("platform"));
    return r;
}

static QStringList& filesOfProgram()
{
    static QStringList files;
    return files;
}

const QStringList& programFiles()
{
    return filesOfProgram();
}

static bool haveDisplay()
{
    return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY")
        || qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
}

int runProgram(int argc, char** argv, const AppInfo& info, const std::function<void()>& start)
{
    return runProgram(argc, argv, info, CommandLine{info.title.trimmed(), {}, {}}, start);
}

int runProgram(int argc, char** argv, const AppInfo& info, const CommandLine& cl, const std::function<void()>& start)
{
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const ParsedCommandLine parsed = parseCommandLine(args, info, cl);
    // Empty texts print nothing; help and version return 0 here, refusals 2.
    std::fputs(parsed.out.toLocal8Bit().constData(), stdout);
    std::fputs(parsed.err.toLocal8Bit().constData(), stderr);
    if (!parsed.run)
        return parsed.status;
    // Stored before start runs, so the forms it loads can read programFiles.
    filesOfProgram() = parsed.files;

    if (!parsed.platformGiven && !haveDisplay()) {
        std::fprintf(stderr, "%s: no display to open windows on (DISPLAY and WAYLAND_DISPLAY are not set)\n",
                     argc > 0 ? argv[0] : "zorva");
        return 2;
    }
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(info.title.trimmed());
    QApplication::setApplicationVersion(QStringLiteral("%1.%2.%3").arg(info.major).arg(info.minor).arg(info.revision));
    // Ending is left to the runtime: after a handler that leaves no form visible, it ends the
    // program and calls the quit set below.
    QApplication::setQuitOnLastWindowClosed(false);
    applySuiteLook();
    app() = info;

    RealHost realHost(info.title);
    setHost(&realHost);
    rt().setQuit([] { QCoreApplication::exit(0); });
    // start runs as a handler, so the start-up form's Load runs inside it; if start ended the
    // program, no loop is entered.
    rt().dispatch(start);
    if (rt().ended())
        return 0;
    const int code = QApplication::exec();
    // Forms still left are deleted while the QApplication and the host still exist.
    rt().reset();
    setHost(nullptr);
    return code;
}

} // namespace zorva
