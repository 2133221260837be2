#pragma once
#include "platform/host/host.h"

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
    void showCopyProgress(CopyProgress& progress, const QString& source, const QString& target) override;
};

} // namespace zorva
