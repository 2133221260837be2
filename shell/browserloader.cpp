/*
 * Finds the browser module, loads it on demand and asks it for a browser window. loadBrowser takes
 * the path from browserModulePath, which tests may override with setBrowserModulePath. It loads
 * the library with all symbols resolved and keeps the factory function in a static, so later calls
 * for the same path only call the factory. Each failure is shown to the user in a message box and
 * gives nullptr. registerBrowser hands loadBrowser to the runtime under "frmBrowser", the name the
 * desktop shows.
 */
#include "browserloader.h"
#include "platform/zorva.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace zorva::shell {

namespace {
using MakeBrowser = Form* (*)(QString* why);
// A function-local static, so the override exists from its first use whatever order static objects
// are built in; while it is empty, the default path is used.
QString& modulePath()
{
    static QString path;
    return path;
}
} // namespace

QString browserModulePath()
{
    if (!modulePath().isEmpty())
        return modulePath();
    // Without an override, the path goes one level up from the executable's folder and then into
    // the private library folder.
    return QDir(QCoreApplication::applicationDirPath())
        .absoluteFilePath(QStringLiteral("../" ZORVA_PRIVATE_LIBDIR "/zorva-browser.so"));
}

void setBrowserModulePath(const QString& path)
{
    modulePath() = path;
}

Form* loadBrowser()
{
    // Loaded once and kept: the engine cannot be unloaded and started again.
    static MakeBrowser make = nullptr;
    static QString loadedFrom;
    const QString path = browserModulePath();
    // The module is loaded again only if nothing is loaded yet or the path has changed since the
    // last load; otherwise the kept factory is reused.
    if (!make || loadedFrom != path) {
        // Told before the engine is loaded, it expects to be started late.
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        // Packaged systems install the module apart from the suite.
        if (!QFileInfo::exists(path)) {
            msgBox(QStringLiteral("Zorva Browser could not be started: it is not installed.\n"
                                  "Install the package %1 to add it.")
                       .arg(QStringLiteral(ZORVA_BROWSER_PACKAGE)),
                   MsgError);
            return nullptr;
        }
        // A QLibrary object going out of scope does not unload its library, so make stays callable
        // after this block ends.
        QLibrary module(path);
        module.setLoadHints(QLibrary::ResolveAllSymbolsHint);
        if (!module.load()) {
            msgBox(QStringLiteral("Zorva Browser could not be started: its module could not be loaded.\n%1")
                       .arg(module.errorString()),
                   MsgError);
            return nullptr;
        }
        make = reinterpret_cast<MakeBrowser>(module.resolve("zorva_browser_form"));
        // The path is recorded even when the symbol is missing; make then stays null, so the next
        // call tries the load again.
        loadedFrom = path;
        if (!make) {
            msgBox(QStringLiteral("Zorva Browser could not be started: %1 is not the browser module.").arg(path), MsgError);
            return nullptr;
        }
    }
    QString why;
    // The module writes its reason into why; it is shown only when no window comes back.
    Form* f = make(&why);
    if (!f)
        msgBox(QStringLiteral("Zorva Browser could not be started.\n%1").arg(why), MsgError);
    return f;
}

void registerBrowser()
{
    rt().add(QStringLiteral("frmBrowser"), &loadBrowser);
}

} // namespace zorva::shell
