#pragma once
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QObject;
class QWidget;

namespace zorva {

// Window state a launched program starts in (both with focus).
enum class WindowState {
    Normal = 1,
    Minimized = 2
};

// Message box styles and the buttons they return.
enum MsgStyle {
    MsgOk = 0,
    MsgError = 16,
    MsgQuestion = 36,
    MsgInfo = 64
};
enum MsgResult {
    ResultOk = 1,
    ResultYes = 6,
    ResultNo = 7
};

// One document for the printer: lines of text at a font size, and page images.
struct PrintItem {
    enum class Kind {
        Text,
        Image
    } kind
        = Kind::Text;
    QString text;      // one printed line (may be longer than the page is wide)
    double fontSize = 10;
    QImage image;      // a whole page's picture
};
using PrintJob = QList<PrintItem>;

// The registry, read only, with the roots, types and codes of the Windows API.
using RegKey = quint32;                          // a handle of an open key; 0 is none
constexpr quint32 HKeyLocalMachine = 0x80000002;
enum RegType : quint32 {
    RegSz = 1,
    RegDword = 4
};
enum RegCode : long {
    RegOk = 0,
    RegFileNotFound = 2,      // no such key or value
    RegAccessDenied = 5,
    RegInvalidHandle = 6,
    RegMoreData = 234,        // the buffer is too small; the length says how much is needed
};

struct CopyProgress;
class Waiting;

// Everything that leaves the process. The programs install the real host;
// tests install a recording fake.
class Host {
public:
    virtual ~Host() = default;

    virtual void beep() = 0;
    // Modal; returns ResultOk, ResultYes or ResultNo.
    virtual int messageBox(const QString& text, int style, const QString& title) = 0;
    // A box a web page asks for: modal for the window showing the page only,
    // so that the rest of the program goes on meanwhile. With offerQuiet it
    // also offers to stop the page's further boxes, and *quiet tells whether
    // the user took that. By default an ordinary message box.
    virtual int pageMessageBox(QWidget* window, const QString& text, int style, const QString& title,
                               bool offerQuiet, bool* quiet);
    // A page's question with a line to answer in, held to the window as
    // pageMessageBox is. *value holds the proposed answer and takes the
    // typed one; false when the user cancelled. By default always cancelled.
    virtual bool pageInputBox(QWidget* window, const QString& text, const QString& title, bool offerQuiet,
                              bool* quiet, QString* value);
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
    // Modal save-file dialog starting at a suggested path; empty when cancelled.
    virtual QString saveFileName(const QString& title, const QString& suggested)
    {
        (void)title;
        (void)suggested;
        return {};
    }
    virtual QDateTime now() = 0;

    // Opens a key under a root; RegOk and the handle in *key, or a nonzero code.
    // A host without a registry answers every key as missing.
    virtual long regOpenKey(quint32 root, const QString& keyPath, quint32 options, quint32 access, RegKey* key);
    // Reads a value into data: its type in *type, and *length (the room in
    // data on entry) becomes the bytes returned, or with RegMoreData the bytes needed.
    virtual long regQueryValue(RegKey key, const QString& valueName, quint32* type, char* data, quint32* length);
    virtual long regCloseKey(RegKey key);
    // Shows how a long copy goes (bytes done, rate) while it is waited for,
    // with a way to cancel it: progress.abandon(), then wait.giveUp(). What
    // it returns is taken away when the wait is over. By default nothing.
    virtual std::unique_ptr<QObject> showCopyProgress(CopyProgress& progress, const QString& source, const QString& target, Waiting& wait);
};

Host& host();
// Installs the host (not owned); returns the one it replaces.
Host* setHost(Host* h);

} // namespace zorva
