#pragma once
#include "platform/host/host.h"

#include <QHash>
#include <QList>
#include <functional>

namespace zorva::test {

// A host that records what the program asks of it and answers from a script.
class FakeHost : public Host {
public:
    struct Message { QString text; int style; QString title; };
    struct Launch { QString commandLine; WindowState state; };
    struct Dialog { QString title; QString filter; QString folder; };

    int beeps = 0;
    QList<Message> messages;
    QList<int> answers;               // next answers to style-36 boxes; Yes when empty
    std::function<void(const Message&)> duringMessage;   // runs while the box is "open"

    QList<Launch> launches;
    QStringList unstartable;          // command lines that fail to start
    QStringList opened;
    QList<PrintJob> printed;
    QString clipboard;
    QList<Dialog> dialogs;
    QStringList fileAnswers;          // next chosen files; "" cancels; cancelled when empty
    QDateTime time{QDate(2002, 6, 1), QTime(14, 30, 15)};
    QHash<QString, RegistryValue> registry;   // "key\\value" -> value
    int copyProgressShown = 0;
    bool cancelCopy = false;          // the user cancels a copy as soon as its progress shows

    // All printed text lines of a job, in order.
    static QStringList lines(const PrintJob& job);

    void beep() override { ++beeps; }
    int messageBox(const QString& text, int style, const QString& title) override;
    bool launch(const QString& commandLine, WindowState state, QString* why) override;
    void openDocument(const QString& f) override { opened << f; }
    void print(const PrintJob& job) override { printed << job; }
    void setClipboardText(const QString& t) override { clipboard = t; }
    QString clipboardText() override { return clipboard; }
    QString openFileName(const QString& title, const QString& filter, const QString& folder) override;
    QDateTime now() override { return time; }
    std::optional<RegistryValue> readRegistry(const QString& key, const QString& valueName) override;
    void showCopyProgress(CopyProgress& progress, const QString& source, const QString& target) override;
};

// Installs a fresh fake host for one test and puts everything back after it:
// every form unloaded, the printer reset.
class HostScope {
public:
    HostScope();
    ~HostScope();
    FakeHost host;
private:
    Host* m_previous;
};

} // namespace zorva::test
