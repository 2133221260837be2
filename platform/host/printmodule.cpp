#include "platform/host/printmodule.h"

#include <QFileInfo>
#include <QLibrary>

#include <dlfcn.h>

namespace zorva {

namespace {
QString& chosenPath()
{
    static QString path;
    return path;
}
} // namespace

QString printModulePath()
{
    if (!chosenPath().isEmpty())
        return chosenPath();
    // Beside the platform library: the suite's private folder, in the build
    // tree as installed, whatever program or test runs.
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&printModulePath), &info) || !info.dli_fname)
        return {};
    return QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath() + QStringLiteral("/zorva-print.so");
}

void setPrintModulePath(const QString& path)
{
    chosenPath() = path;
}

PrintOutcome printThroughModule(const PrintJob& job, const QString& title)
{
    // Loaded once and kept, like Qt Print Support it brings.
    static PrintEntry entry = nullptr;
    static QString loadedFrom;
    const QString path = printModulePath();
    PrintOutcome outcome;
    if (!entry || loadedFrom != path) {
        entry = nullptr;
        QLibrary module(path);
        if (!module.load()) {
            outcome.style = MsgError;
            outcome.message = QStringLiteral("The document could not be printed: printing is not installed.\n%1")
                                  .arg(module.errorString());
            return outcome;
        }
        entry = reinterpret_cast<PrintEntry>(module.resolve(printEntryName));
        if (!entry) {
            outcome.style = MsgError;
            outcome.message = QStringLiteral("The document could not be printed: %1 is not the print module.").arg(path);
            return outcome;
        }
        loadedFrom = path;
    }
    entry(job, title, &outcome);
    return outcome;
}

} // namespace zorva
