#pragma once
#include "platform/host/host.h"

#include <QUrl>

namespace zorva {

// The host of a running program: Qt's dialogs, printer, clipboard, and
// programs of this desktop.
class RealHost : public Host {
public:
    void beep() override;
    int messageBox(const QString& text, int style, const QString& title) override;
    bool launch(const QString& commandLine, WindowState state, QString* why) override;
    void openDocument(const QString& fileOrUrl) override;
    void print(const PrintJob& job) override;
    void setClipboardText(const QString& text) override;
    QString clipboardText() override;
    QString openFileName(const QString& title, const QString& filter, const QString& folder) override;
    QDateTime now() override;
    std::optional<RegistryValue> readRegistry(const QString& key, const QString& valueName) override;
};

// What openDocument hands the desktop: a path of this machine as a local
// file (a doubled leading separator, as a program in the root folder gets,
// never turns it into a host name), anything else as the address it reads as.
QUrl documentUrl(const QString& fileOrUrl);

} // namespace zorva
