/*
 * Starts a program. It checks for a display, creates the QApplication and applies the era's look:
 * font substitutions, a style, a grey face palette and the default font. Then it installs the real
 * host and runs the start function through the runtime's dispatch before entering the event loop.
 * Ending goes through the runtime's quit callback, which exits the loop with 0. The runtime and
 * host are reset once the loop returns.
 */
#include "platform/runtime/program.h"
#include "platform/controls/controls.h"
#include "platform/host/realhost.h"
#include "platform/runtime/runtime.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <cstdio>

namespace zorva {

void applySuiteLook()
{
    // Faces of the era, mapped to faces Debian ships with matching widths.
    const QStringList sans{QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"), QStringLiteral("DejaVu Sans")};
    // Each listed face falls back to the first installed face of the sans list, in its order.
    for (const char* face : {"MS Sans Serif", "Arial", "Tahoma", "Lucida Sans", "Microsoft Sans Serif"})
        QFont::insertSubstitutions(QString::fromLatin1(face), sans);
    QFont::insertSubstitutions(QStringLiteral("Engravers MT"),
                               {QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif")});
    QFont::insertSubstitutions(QStringLiteral("Courier New"),
                               {QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono")});

    // When the named style is not available, the current style stays and its standard palette is
    // used.
    if (QStyle* s = QStyleFactory::create(QStringLiteral("Windows")))
        QApplication::setStyle(s);
    QPalette p = QApplication::style()->standardPalette();
    // Window and Button share one light grey, so form backgrounds and control faces match.
    const QColor face(0xE0, 0xE0, 0xE0);
    p.setColor(QPalette::Window, face);
    p.setColor(QPalette::Button, face);
    QApplication::setPalette(p);

    QApplication::setFont(toQFont(Font{}));
}

static bool haveDisplay()
{
    // A set QT_QPA_PLATFORM counts as a display, so a chosen platform plugin such as offscreen
    // runs with neither X nor Wayland.
    return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY")
        || qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
}

int runProgram(int argc, char** argv, const AppInfo& info, const std::function<void()>& start)
{
    if (!haveDisplay()) {
        std::fprintf(stderr, "%s: no display to open windows on (DISPLAY and WAYLAND_DISPLAY are not set)\n",
                     argc > 0 ? argv[0] : "zorva");
        return 2;
    }
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(info.title.trimmed());
    QApplication::setApplicationVersion(QStringLiteral("%1.%2.%3").arg(info.major).arg(info.minor).arg(info.revision));
    // Closing windows does not end the event loop. Ending is left to the runtime's quit callback
    // set below.
    QApplication::setQuitOnLastWindowClosed(false);
    applySuiteLook();
    app() = info;

    RealHost realHost;
    setHost(&realHost);
    rt().setQuit([] { QCoreApplication::exit(0); });
    rt().dispatch(start);
    // start may already have ended the program. In that case the event loop is never entered and 0
    // is returned.
    if (rt().ended())
        return 0;
    const int code = QApplication::exec();
    // The runtime is reset before the host is removed, while the QApplication still exists.
    rt().reset();
    setHost(nullptr);
    return code;
}

} // namespace zorva
