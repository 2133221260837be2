/*
 * Scripted host for window tests: every call first appends what was asked to a public record list
 * on FakeHost, then answers from the front of a queue the test filled, falling back to a fixed
 * default when that queue is empty. duringMessage lets a test act while a box counts as open.
 * HostScope installs a FakeHost for its own lifetime, resets the runtime and printer at both ends,
 * and reinstates the previous host when destroyed.
 */
#include "fakehost.h"
#include "platform/runtime/runtime.h"
#include "platform/statements/services.h"
#include "platform/host/copy.h"
#include "platform/host/wait.h"

#include <QCoreApplication>
#include <QTimer>

namespace zorva::test {

QStringList FakeHost::lines(const PrintJob& job)
{
    QStringList out;
    // Only Text items are kept, in job order; items of any other kind are dropped.
    for (const PrintItem& i : job)
        if (i.kind == PrintItem::Kind::Text)
            out << i.text;
    return out;
}

int FakeHost::messageBox(const QString& text, int style, const QString& title)
{
    messages << Message{text, style, title};
    // The message is recorded before the callback runs, so the callback finds it as
    // messages.last().
    if (duringMessage)
        duringMessage(messages.last());
    // Only questions consume answers: with answers {No}, the first question gets No and later ones
    // get Yes, while other styles return Ok and leave the queue untouched.
    if (style == MsgQuestion)
        return answers.isEmpty() ? ResultYes : answers.takeFirst();
    return ResultOk;
}

int FakeHost::pageMessageBox(QWidget*, const QString& text, int style, const QString& title, bool offerQuiet, bool* quiet)
{
    messages << Message{text, style, title, true, offerQuiet};
    // The quiet box counts as ticked only if it was offered and takeQuiet is set.
    if (quiet)
        *quiet = offerQuiet && takeQuiet;
    if (duringMessage)
        duringMessage(messages.last());
    if (style == MsgQuestion)
        return answers.isEmpty() ? ResultYes : answers.takeFirst();
    return ResultOk;
}

bool FakeHost::pageInputBox(QWidget*, const QString& text, const QString& title, bool offerQuiet, bool* quiet,
                            QString* value)
{
    messages << Message{text, MsgQuestion, title, true, offerQuiet, true, value ? *value : QString()};
    if (quiet)
        *quiet = offerQuiet && takeQuiet;
    if (duringMessage)
        duringMessage(messages.last());
    // An empty queue accepts the proposed text by returning true with *value unchanged; a null
    // string cancels, while an empty but non-null string is accepted as typed.
    if (inputAnswers.isEmpty())
        return true;
    const QString typed = inputAnswers.takeFirst();
    if (typed.isNull())
        return false;
    if (value)
        *value = typed;
    return true;
}

bool FakeHost::launch(const QString& commandLine, WindowState state, QString* why)
{
    launches << Launch{commandLine, state};
    // The launch is recorded even when it is made to fail.
    if (unstartable.contains(commandLine)) {
        if (why)
            *why = QStringLiteral("No program for it was found on this computer.");
        return false;
    }
    return true;
}

QString FakeHost::openFileName(const QString& title, const QString& filter, const QString& folder)
{
    dialogs << Dialog{title, filter, folder};
    return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
}

QString FakeHost::saveFileName(const QString&, const QString& suggested)
{
    saveOffers << suggested;
    return saveAnswers.isEmpty() ? QString() : saveAnswers.takeFirst();
}

long FakeHost::regOpenKey(quint32 root, const QString& keyPath, quint32 options, quint32 access, RegKey* key)
{
    regOpens << RegOpen{root, keyPath, options, access};
    // A listed path fails with its scripted code and a zero key before the registry is consulted,
    // and the attempt is still recorded in regOpens.
    if (const auto it = unopenable.constFind(keyPath); it != unopenable.constEnd()) {
        *key = 0;
        return *it;
    }
    return registry.open(root, keyPath, key);
}

std::unique_ptr<QObject> FakeHost::showCopyProgress(CopyProgress& progress, const QString&, const QString&, Waiting& wait)
{
    ++copyProgressShown;
    // Without cancelCopy no progress object exists and the copy runs to completion.
    if (!cancelCopy)
        return nullptr;
    auto user = std::make_unique<QTimer>();
    QObject::connect(user.get(), &QTimer::timeout, &wait, [this, &progress, &wait] {
        // The timer fires every 2 ms, and its connection has wait as its context, so it stops if
        // wait is destroyed; the wait gives up only once cancelCopyWhen allows it and abandon()
        // succeeds, so earlier ticks just try again.
        if ((!cancelCopyWhen || cancelCopyWhen()) && progress.abandon())
            wait.giveUp();
    });
    user->start(2);
    return user;
}

// The host returned by setHost is kept so the destructor can put it back after resetting the
// runtime and printer.
HostScope::HostScope() : m_previous(setHost(&host))
{
    rt().reset();
    printer().reset();
}

HostScope::~HostScope()
{
    rt().reset();
    printer().reset();
    setHost(m_previous);
}

} // namespace zorva::test
