#pragma once
#include "platform/host/host.h"
#include "platform/host/registry.h"

#include <QHash>
#include <QList>
#include <functional>

namespace zorva::test {

// A host that records what the program asks of it and answers from a script.
class FakeHost : public Host {
public:
    struct Message {
        QString text;
        int style;
        QString title;
        bool page = false;
        bool quietOffered = false;
        bool input = false;         // a question with a line to answer in
        QString proposed;           // the answer it proposed
    };
    struct Launch {
        QString commandLine;
        WindowState state;
    };
    struct Dialog {
        QString title;
        QString filter;
        QString folder;
    };
    struct RegOpen {
        quint32 root;
        QString keyPath;
        quint32 options;
        quint32 access;
    };

    int beeps = 0;
    QList<Message> messages;
    QList<int> answers;               // next answers to style-36 boxes; Yes when empty
    std::function<void(const Message&)> duringMessage;   // runs while the box is "open"
    QStringList inputAnswers;         // next typed answers; a null string cancels; the proposed one when empty
    bool takeQuiet = false;           // a page's box that offers to stop further ones is ticked

    QList<Launch> launches;
    QStringList unstartable;          // command lines that fail to start
    QStringList opened;
    QList<PrintJob> printed;
    QString clipboard;
    QList<Dialog> dialogs;
    QStringList fileAnswers;          // next chosen files; "" cancels; cancelled when empty
    QStringList saveOffers;           // suggested paths of the save dialogs shown
    QStringList saveAnswers;          // next paths chosen to save to; "" cancels; cancelled when empty
    QDateTime time{QDate(2002, 6, 1), QTime(14, 30, 15)};
    RegistryView registry;            // empty: every key is missing
    QHash<QString, long> unopenable;  // key path -> the code its open fails with
    QList<RegOpen> regOpens;
    int copyProgressShown = 0;
    bool cancelCopy = false;          // the user cancels a copy as soon as its progress shows
    std::function<bool()> cancelCopyWhen;   // with cancelCopy: not before this is true

    // All printed text lines of a job, in order.
    static QStringList lines(const PrintJob& job);

    void beep() override { ++beeps; }
    int messageBox(const QString& text, int style, const QString& title) override;
    int pageMessageBox(QWidget* window, const QString& text, int style, const QString& title, bool offerQuiet,
                       bool* quiet) override;
    bool pageInputBox(QWidget* window, const QString& text, const QString& title, bool offerQuiet, bool* quiet,
                      QString* value) override;
    bool launch(const QString& commandLine, WindowState state, QString* why) override;
    void openDocument(const QString& f) override { opened << f; }
    void print(const PrintJob& job) override { printed << job; }
    void setClipboardText(const QString& t) override { clipboard = t; }
    QString clipboardText() override { return clipboard; }
    QString openFileName(const QString& title, const QString& filter, const QString& folder) override;
    QString saveFileName(const QString& title, const QString& suggested) override;
    QDateTime now() override { return time; }
    long regOpenKey(quint32 root, const QString& keyPath, quint32 options, quint32 access, RegKey* key) override;
    long regQueryValue(RegKey key, const QString& valueName, quint32* type, char* data, quint32* length) override
    {
        return registry.query(key, valueName, type, data, length);
    }
    long regCloseKey(RegKey key) override { return registry.close(key); }
    std::unique_ptr<QObject> showCopyProgress(CopyProgress& progress, const QString& source, const QString& target, Waiting& wait) override;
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
