/*
 * Carries each Host request to the desktop through Qt: message and input boxes, launching and
 * opening, printing through the print module, clipboard, file dialogs, the clock, a read-only
 * registry and a copy progress dialog. The page boxes are parented to the asking window and
 * watched through QPointer, so a window closed under an open box ends it as a dismissal. The
 * registry calls share m_registry: regOpenKey refills it before each lookup, and the handles it
 * gives out are the ones regQueryValue and regCloseKey take.
 */
#include "platform/host/realhost.h"
#include "platform/host/commands.h"
#include "platform/host/copy.h"
#include "platform/host/copydialog.h"
#include "platform/host/filedialog.h"
#include "platform/host/printmodule.h"
#include "platform/host/wait.h"
#include "platform/host/windowstate.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QUrl>
#include <QVBoxLayout>


namespace zorva {

void RealHost::beep()
{
    QApplication::beep();
}

namespace {
// Styles other than MsgError, MsgQuestion and MsgInfo get no icon; only MsgQuestion gets Yes and
// No, with Yes as default, every other style a single Ok.
void dress(QMessageBox& box, const QString& text, int style, const QString& title)
{
    box.setWindowTitle(title);
    box.setText(text);
    switch (style) {
    case MsgError: box.setIcon(QMessageBox::Critical); break;
    case MsgQuestion: box.setIcon(QMessageBox::Question); break;
    case MsgInfo: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
    }
    if (style == MsgQuestion) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
}

// Maps a pressed button back to the Host codes: with MsgQuestion anything but Yes, an Escape
// included, is ResultNo; any other style gives ResultOk whatever was pressed.
int answer(int button, int style)
{
    if (style == MsgQuestion)
        return button == QMessageBox::Yes ? ResultYes : ResultNo;
    return ResultOk;
}
} // namespace

int RealHost::messageBox(const QString& text, int style, const QString& title)
{
    QMessageBox box(QApplication::activeWindow());
    dress(box, text, style, title);
    return answer(box.exec(), style);
}

int RealHost::pageMessageBox(QWidget* window, const QString& text, int style, const QString& title, bool offerQuiet,
                             bool* quiet)
{
    // The box belongs to the window: should the window go while the box is
    // up, the box goes with it and counts as dismissed.
    QPointer<QMessageBox> box = new QMessageBox(window ? window->window() : nullptr);
    // Kept alive after exec returns, so the check box can still be read; it is deleted by hand
    // below.
    box->setAttribute(Qt::WA_DeleteOnClose, false);
    box->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    dress(*box, text, style, title);
    if (offerQuiet)
        box->setCheckBox(new QCheckBox(QStringLiteral("Prevent this page from creating additional dialogs")));
    const int button = box->exec();
    // A null pointer here means the window was destroyed, taking the box with it: for MsgQuestion
    // that reads as ResultNo, for other styles as ResultOk, and quiet is never set.
    if (!box) {
        if (quiet)
            *quiet = false;
        return answer(QMessageBox::No, style);
    }
    if (quiet)
        *quiet = box->checkBox() && box->checkBox()->isChecked();
    delete box;
    return answer(button, style);
}

bool RealHost::pageInputBox(QWidget* window, const QString& text, const QString& title, bool offerQuiet, bool* quiet,
                            QString* value)
{
    // Owned by the window, as pageMessageBox's box is.
    QPointer<QDialog> box = new QDialog(window ? window->window() : nullptr);
    box->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    box->setWindowTitle(title);
    box->setMinimumWidth(320);   // the title and a line of answer both show
    auto* layout = new QVBoxLayout(box);
    auto* label = new QLabel(text, box);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    // With no value the line starts empty; the text is selected below, so typing replaces the
    // proposed answer.
    auto* line = new QLineEdit(value ? *value : QString(), box);
    line->setObjectName(QStringLiteral("answer"));
    label->setBuddy(line);
    layout->addWidget(label);
    layout->addWidget(line);
    QCheckBox* check = nullptr;
    if (offerQuiet) {
        check = new QCheckBox(QStringLiteral("Prevent this page from creating additional dialogs"), box);
        layout->addWidget(check);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, box);
    QObject::connect(buttons, &QDialogButtonBox::accepted, box, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, box, &QDialog::reject);
    layout->addWidget(buttons);
    line->selectAll();
    line->setFocus();
    const int r = box->exec();
    // Gone with its window: counts as cancelled, and *value keeps what it held.
    if (!box) {
        if (quiet)
            *quiet = false;
        return false;
    }
    if (quiet)
        *quiet = check && check->isChecked();
    const bool accepted = r == QDialog::Accepted;
    // The typed answer is only handed back on Ok; a cancel leaves *value as it was.
    if (accepted && value)
        *value = line->text();
    delete box;
    return accepted;
}

bool RealHost::launch(const QString& commandLine, WindowState state, QString* why)
{
    // A command line that resolves to no program fails before anything is started or watched.
    const auto cmd = resolveCommand(commandLine);
    if (!cmd) {
        if (why)
            *why = QStringLiteral("No program for it was found on this computer.");
        return false;
    }
    // Listening starts before the program does, so that its first window
    // cannot be missed. Where the host has no way to do it, the program
    // opens as its desktop places it.
    std::optional<StartMinimized> minimized;
    if (state == WindowState::Minimized)
        minimized.emplace();
    qint64 pid = 0;
    QProcess start;
    start.setProgram(cmd->program);
    start.setArguments(cmd->arguments);
    // Homescape's own way of painting is its own (programs/homescape/main.cpp).
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Only the started program's copy of the environment loses this variable; this process keeps
    // its own.
    env.remove(QStringLiteral("QT_XCB_NO_MITSHM"));
    start.setProcessEnvironment(env);
    if (!start.startDetached(&pid)) {
        if (why)
            *why = QStringLiteral("%1 did not start.").arg(cmd->program);
        return false;
    }
    if (minimized)
        minimized->watch(pid);
    return true;
}

QUrl documentUrl(const QString& fileOrUrl)
{
    // One slash is kept and the rest dropped, so "//tmp/a.txt" opens as the local file /tmp/a.txt
    // rather than a file on host tmp.
    if (fileOrUrl.startsWith(QLatin1Char('/'))) {
        qsizetype extra = 0;
        while (fileOrUrl.size() > extra + 1 && fileOrUrl.at(extra + 1) == QLatin1Char('/'))
            ++extra;
        return QUrl::fromLocalFile(fileOrUrl.mid(extra));
    }
    // Relative names are resolved against the current folder and taken as local files when they
    // could be either.
    return QUrl::fromUserInput(fileOrUrl, QDir::currentPath(), QUrl::AssumeLocalFile);
}

void RealHost::openDocument(const QString& fileOrUrl)
{
    QDesktopServices::openUrl(documentUrl(fileOrUrl));
}

void RealHost::print(const PrintJob& job)
{
    // The module gets the title trimmed, while a message box keeps it as given; MsgOk in the
    // outcome means there is nothing to tell the user.
    const PrintOutcome outcome = printThroughModule(job, m_title.trimmed());
    if (outcome.style != MsgOk)
        messageBox(outcome.message, outcome.style, m_title);
}

void RealHost::setClipboardText(const QString& text)
{
    QApplication::clipboard()->setText(text);
}

QString RealHost::clipboardText()
{
    return QApplication::clipboard()->text();
}

QString RealHost::openFileName(const QString& title, const QString& filter, const QString& folder)
{
    // Not QFileDialog: it looks at typed paths on the GUI thread (a stalled
    // mount froze it) and waits for its own looks when it closes.
    OpenFileDialog dialog(title, filter, folder, QApplication::activeWindow());
    return dialog.exec() == QDialog::Accepted ? dialog.chosen() : QString();
}

QString RealHost::saveFileName(const QString& title, const QString& suggested)
{
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), title, suggested);
}

QDateTime RealHost::now()
{
    return QDateTime::currentDateTime();
}

long RealHost::regOpenKey(quint32 root, const QString& keyPath, quint32, quint32, RegKey* key)
{
    // Read only: the access asked for does not matter, nothing can be written.
    // Looked up afresh, so a program installed meanwhile is found.
    fillHostRegistry(m_registry);
    return m_registry.open(root, keyPath, key);
}

long RealHost::regQueryValue(RegKey key, const QString& valueName, quint32* type, char* data, quint32* length)
{
    return m_registry.query(key, valueName, type, data, length);
}

long RealHost::regCloseKey(RegKey key)
{
    return m_registry.close(key);
}

std::unique_ptr<QObject> RealHost::showCopyProgress(CopyProgress& progress, const QString& source, const QString& target, Waiting& wait)
{
    auto dialog = std::make_unique<CopyDialog>(progress, source, target, QApplication::activeWindow());
    // Closing or cancelling the dialog only ends the wait once the progress has been abandoned; a
    // rejection without that leaves the wait running.
    QObject::connect(dialog.get(), &QDialog::rejected, &wait, [&progress, &wait] {
        if (progress.abandoned())
            wait.giveUp();
    });
    dialog->show();   // modal: the program's windows wait under it
    // The caller owns the dialog; it stays up until that pointer is released.
    return dialog;
}

} // namespace zorva
