#pragma once
#include "platform/host/host.h"
#include "platform/host/registry.h"

#include <QUrl>

namespace zorva {

// The host of a running program: Qt's dialogs, printer, clipboard,
// programs of this desktop, and a registry that knows only what this desktop offers.
class RealHost : public Host {
public:
    // title: the program's, for printed documents and the printer's messages.
    explicit RealHost(const QString& title = {}) : m_title(title) {}
    void beep() override;
    int messageBox(const QString& text, int style, const QString& title) override;
    int pageMessageBox(QWidget* window, const QString& text, int style, const QString& title, bool offerQuiet,
                       bool* quiet) override;
    bool pageInputBox(QWidget* window, const QString& text, const QString& title, bool offerQuiet, bool* quiet,
                      QString* value) override;
    bool launch(const QString& commandLine, WindowState state, QString* why) override;
    void openDocument(const QString& fileOrUrl) override;
    void print(const PrintJob& job) override;
    void setClipboardText(const QString& text) override;
    QString clipboardText() override;
    QString openFileName(const QString& title, const QString& filter, const QString& folder) override;
    QString saveFileName(const QString& title, const QString& suggested) override;
    QDateTime now() override;
    long regOpenKey(quint32 root, const QString& keyPath, quint32 options, quint32 access, RegKey* key) override;
    long regQueryValue(RegKey key, const QString& valueName, quint32* type, char* data, quint32* length) override;
    long regCloseKey(RegKey key) override;
    std::unique_ptr<QObject> showCopyProgress(CopyProgress& progress, const QString& source, const QString& target, Waiting& wait) override;

private:
    QString m_title;
    RegistryView m_registry;
};

// What openDocument hands the desktop: a path of this machine as a local
// file (a doubled leading separator, as a program in the root folder gets,
// never turns it into a host name), anything else as the address it reads as.
QUrl documentUrl(const QString& fileOrUrl);

} // namespace zorva
