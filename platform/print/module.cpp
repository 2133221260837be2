// The print module: all that uses Qt Print Support, loaded by the real
// host at the first print (platform/host/printmodule.h).
#include "platform/host/printmodule.h"
#include "platform/host/printrender.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace zorva {

namespace {
// The folder and those above it that are missing; on false, why names the
// one that could not be made.
bool makeFolder(const QString& dir, QString* why)
{
    // The path is made absolute and cleaned, so each prefix that ends before a '/' or at the end
    // of the path is one folder level.
    const QString clean = QDir::cleanPath(QDir(dir).absolutePath());
    // For /a/b/c, the prefixes tried are /a, /a/b and /a/b/c. Starting at 1 skips the root itself.
    for (qsizetype at = 1; at <= clean.size(); ++at) {
        if (at < clean.size() && clean.at(at) != QLatin1Char('/'))
            continue;
        const QByteArray folder = QFile::encodeName(clean.left(at));
        if (::mkdir(folder.constData(), 0777) == 0)
            continue;
        // errno is saved before stat() can overwrite it.
        const int e = errno;
        struct stat st{};
        // A failed mkdir is accepted when a folder already holds the name. An EEXIST left here
        // means a non-folder holds it, so it is reported as ENOTDIR.
        if (::stat(folder.constData(), &st) == 0 && S_ISDIR(st.st_mode))
            continue;
        *why = QStringLiteral("The folder %1 could not be made: %2")
                   .arg(QDir::toNativeSeparators(clean.left(at)), QString::fromLocal8Bit(std::strerror(e == EEXIST ? ENOTDIR : e)));
        return false;
    }
    return true;
}

void print(const PrintJob& job, const QString& title, PrintOutcome* outcome)
{
    QPrinter printer(QPrinter::HighResolution);
    // Only the default printer is used. When there is none, the output goes to a PDF file instead.
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) {
        // No printer here: the page is kept as a PDF file in the documents folder.
        QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // Falls back to the home folder when the platform names no documents folder.
        if (dir.isEmpty())
            dir = QDir::homePath();
        QString why;
        const bool made = makeFolder(dir, &why);
        // The time uses dots, not colons, so the file name is valid where colons are not.
        const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh.mm.ss"));
        QString pdf = QDir(dir).filePath(QStringLiteral("%1 %2.pdf").arg(title, stamp));
        // A second file saved in the same second gets (2), then (3) and so on. No numbering is
        // tried when the folder could not be made.
        for (int n = 2; made && QFileInfo::exists(pdf); ++n)
            pdf = QDir(dir).filePath(QStringLiteral("%1 %2 (%3).pdf").arg(title, stamp).arg(n));
        printer.setOutputFormat(QPrinter::PdfFormat);
        // The QPrinter serves here only for its page layout and resolution. why holds makeFolder's
        // reason or the one writePdf gives.
        if (!made || !writePdf(job, pdf, printer.pageLayout(), printer.resolution(), title, &why)) {
            outcome->style = MsgError;
            outcome->message = QStringLiteral("No printer is set up, and the page could not be saved as %1.\n%2")
                                   .arg(QDir::toNativeSeparators(pdf), why);
            return;
        }
        outcome->style = MsgInfo;
        outcome->message = QStringLiteral("No printer is set up, so the page was saved as %1").arg(QDir::toNativeSeparators(pdf));
        return;
    }
    printer.setPrinterName(info.printerName());
    printer.setDocName(title);
    // A return of 0 is taken as failure. On success, outcome is left as the caller set it.
    if (renderPrintJob(job, printer) == 0) {
        outcome->style = MsgError;
        outcome->message = QStringLiteral("The document could not be printed.");
    }
}
} // namespace

} // namespace zorva

// C linkage keeps the exported name unmangled, so the host can find this entry point in the loaded
// module.
extern "C" Q_DECL_EXPORT void zorva_print(const zorva::PrintJob& job, const QString& title, zorva::PrintOutcome* outcome)
{
    zorva::print(job, title, outcome);
}
