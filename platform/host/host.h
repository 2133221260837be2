#pragma once
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace zorva {

// Window state a launched program starts in (both with focus).
enum class WindowState { Normal = 1, Minimized = 2 };

// Message box styles and the buttons they return.
enum MsgStyle { MsgOk = 0, MsgError = 16, MsgQuestion = 36, MsgInfo = 64 };
enum MsgResult { ResultOk = 1, ResultYes = 6, ResultNo = 7 };

// One document for the printer: lines of text at a font size, and page images.
struct PrintItem {
    enum class Kind { Text, Image } kind = Kind::Text;
    QString text;      // one printed line (may be longer than the page is wide)
    double fontSize = 10;
    QImage image;      // a whole page's picture
};
using PrintJob = QList<PrintItem>;

// A value read from the host's registry.
struct CopyProgress;

struct RegistryValue {
    int type = 0;        // 1 text, 4 a 32-bit number, other kinds as the host stores them
    QByteArray data;
};

// Everything that leaves the process. The programs install the real host;
// tests install a recording fake.
class Host {
public:
    virtual ~Host() = default;

    virtual void beep() = 0;
    // Modal; returns ResultOk, ResultYes or ResultNo.
    virtual int messageBox(const QString& text, int style, const QString& title) = 0;
    // Starts a program without waiting. Returns false (with a reason) when it cannot be started.
    virtual bool launch(const QString& commandLine, WindowState state, QString* why) = 0;
    // Opens a document or address with the program the desktop associates with it.
    virtual void openDocument(const QString& fileOrUrl) = 0;
    // Sends one document to the printer.
    virtual void print(const PrintJob& job) = 0;
    virtual void setClipboardText(const QString& text) = 0;
    virtual QString clipboardText() = 0;
    // Modal open-file dialog; an empty result means it was cancelled.
    virtual QString openFileName(const QString& title, const QString& filter, const QString& folder) = 0;
    virtual QDateTime now() = 0;
    // HKEY_LOCAL_MACHINE-style lookup; nullopt when the key or value cannot be read.
    virtual std::optional<RegistryValue> readRegistry(const QString& key, const QString& valueName) = 0;
    // Modal: how a long copy goes (bytes done, rate), with a way to cancel
    // it (progress.cancel). Returns only once progress.finished. By default
    // it only waits.
    virtual void showCopyProgress(CopyProgress& progress, const QString& source, const QString& target);
};

Host& host();
// Installs the host (not owned); returns the one it replaces.
Host* setHost(Host* h);

} // namespace zorva
