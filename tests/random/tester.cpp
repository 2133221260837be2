// The random tester: drives one program in-process with a seeded sequence of
// user actions under the offscreen platform and a recording host, and checks
// a table of invariants after every action. A failure prints the seed, the
// last actions and the command that repeats the run.

#include "programs.h"
#include "randomhost.h"

#include "platform/controls/controls.h"
#include "shell/browserloader.h"
#include "platform/runtime/form.h"
#include "platform/statements/program.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QClipboard>
#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTextEdit>
#include <QTextDocument>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <random>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <new>


namespace zorva::random {

// ---------------------------------------------------------------- the log
// Plain buffers, so a crash handler can print them without allocating.

namespace {
constexpr int LogSize = 50;

// Shared with the watching parent process, which reports crashes and hangs.
struct Shared {
    // Fixed 400-byte lines; qstrncpy cuts longer text and always ends it with a terminating zero.
    char log[LogSize][400];
    // Count of all lines ever logged, never reset; taken modulo LogSize it is the slot of the next
    // line.
    std::atomic<long> logged;
    // Set by the first report in either process, so the parent and the child print only one
    // failure between them.
    std::atomic<bool> failed;
    // Steady-clock milliseconds at which the child last delivered an event; the parent's hang
    // watch reads it.
    std::atomic<qint64> lastEvent;
};
// Points into the anonymous shared mapping that main creates before fork, so both processes read
// and write the same log.
Shared* g = nullptr;
// Both filled once in main before fork, so report can print them without formatting or allocating.
char g_replay[600];
char g_header[200];
// Set by --replay: every log line also goes to stderr, and Qt warnings reach the previous handler.
bool g_verbose = false;

qint64 nowMs()
{
    using namespace std::chrono;
    // A steady clock, so changes to the wall clock never look like hangs; both processes read the
    // same clock, so their values can be compared.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void writeOut(const char* s)
{
    // Writes straight to descriptor 2 and retries partial writes; it gives up on an error or a
    // zero-length write, since a crash handler has nothing better to do.
    const size_t n = std::strlen(s);
    size_t done = 0;
    while (done < n) {
        const ssize_t w = ::write(2, s + done, n - done);
        if (w <= 0)
            return;
        done += size_t(w);
    }
}

// Prints the failure once: what went wrong, the last actions, the replay command.
void report(const char* why)
{
    // exchange returns the old value, so only the first caller in either process prints; every
    // later call returns at once.
    if (g->failed.exchange(true))
        return;
    writeOut("\n==== random tester: FAILURE in ");
    writeOut(g_header);
    writeOut("\n---- ");
    writeOut(why);
    writeOut("\n---- last actions, oldest first:\n");
    const long n = g->logged.load();
    for (long i = std::max(0L, n - LogSize); i < n; ++i) {
        writeOut("  ");
        writeOut(g->log[i % LogSize]);
        writeOut("\n");
    }
    writeOut("---- to replay: ");
    writeOut(g_replay);
    writeOut("\n");
}

// Installed in the child by std::set_terminate. It reports and then aborts, so the parent sees a
// death by signal, and the failed flag stops the parent's second report.
void onTerminate()
{
    report("uncaught exception (std::terminate)");
    std::abort();
}
} // namespace

void logLine(long index, const QString& text)
{
    // Numbered actions start with #index; notes (index -1) are indented under the action they
    // follow.
    const QByteArray b = (index >= 0 ? QStringLiteral("#%1 %2").arg(index).arg(text) : QStringLiteral("   %1").arg(text)).toUtf8();
    // The slot is chosen before the count rises, so the count moves on only after the line is
    // copied.
    const long slot = g->logged.load() % LogSize;
    qstrncpy(g->log[slot], b.constData(), sizeof g->log[slot]);
    g->logged.fetch_add(1);
    if (g_verbose)
        std::fprintf(stderr, "%s\n", b.constData());
}

// ---------------------------------------------------------------- Qt's warnings

namespace {
// Any value here breaks the no-warning invariant at the next check, and that ends the run.
QString g_warning;   // the first warning of a fault kind since the last check
// The handler that was in place before messageHandler; it keeps Qt's usual output.
QtMessageHandler g_previousHandler = nullptr;

// Warnings that come from the headless platform or from the tester's own
// way of sending input, not from the program.
bool benignWarning(const QString& m)
{
    // Each entry matches as a substring anywhere in the message.
    static const char* const benign[] = {
        "This plugin does not support",
        "QPA plugin",
        "propagateSizeHints",
        "offscreen",
        "XDG_RUNTIME_DIR",
        "occurs outside target window",
        // The browser module starts its engine late and makes the shared
        // GL context itself; Qt still says it wanted the attribute earlier.
        "AA_ShareOpenGLContexts must be set before",
        // The engine finds no GL on the headless platform and draws in software.
        "No suitable graphics backend found",
        // The file copier logs each failure it has told the user of.
        "File copy failed: ",
    };
    for (const char* b : benign)
        if (m.contains(QLatin1String(b)))
            return true;
    return false;
}

void messageHandler(QtMsgType type, const QMessageLogContext& ctx, const QString& msg)
{
    // A fatal message is reported at once, because Qt aborts once the handler returns.
    if (type == QtFatalMsg) {
        report(qPrintable(QStringLiteral("Qt fatal: ") + msg));
    } else if ((type == QtWarningMsg || type == QtCriticalMsg) && !benignWarning(msg)) {
        if (g_warning.isEmpty())
            g_warning = msg;
    }
    // Warnings reach the previous handler only in replay mode, which keeps the output of a long
    // run short; other message types always pass through.
    if (g_previousHandler && (type != QtWarningMsg || g_verbose))
        g_previousHandler(type, ctx, msg);
}

// Every event the application delivers counts as progress for the hang watch.
class ProgressWatch : public QObject {
public:
    bool eventFilter(QObject*, QEvent*) override
    {
        // Only the time is stored, with relaxed order since the parent reads one value; returning
        // false lets every event reach its receiver.
        g->lastEvent.store(nowMs(), std::memory_order_relaxed);
        return false;
    }
};
} // namespace

// ---------------------------------------------------------------- the tester

struct Options {
    QString program;
    // Together with the program, the action count and the known-fault flags, the seed names a run
    // completely, as the replay line shows.
    quint64 seed = 1;
    long actions = 1000;
    bool replay = false;
    // Processor time the child may spend without delivering an event before the parent calls it
    // hung; plain waiting may last twelve times as long.
    int hangMs = 5000;
    KnownFaults known;
};

// Runs in the child process. run() starts the program, then calls act() and checkInvariants() in
// turn for the number of actions asked, and restarts the program whenever it has ended. A
// zero-interval timer, m_nestedWatch, answers menus, modal boxes and drags that a handler waits on
// inside a nested event loop.
class Tester {
public:
    Tester(const Program& program, const Options& o)
        : m_program(program), m_opt(o), m_rng(o.seed), m_host(m_rng, m_opt.known)
    {
    }

    int run();

private:
    // Actions
    void act(long index);
    void clickControl(bool emptyPlace);
    void clickWith(Qt::MouseButton button, bool twice);
    void chooseMenuByText();
    void pressMenuShortcut();
    void typeText();
    void keyChord();
    void drag();
    void wheel();
    void resizeWindow();
    void closeWindow();
    void activateWindow();
    void changeClipboard();
    void letTimePass();
    void answerNestedLoop();

    // Helpers
    QList<QWidget*> windows() const;          // visible forms, then the open popup
    QList<Form*> visibleForms() const;
    QWidget* pickWindow();
    QWidget* keyboardWindow();
    // accept narrows the candidates; when it is empty, every visible, enabled child in the
    // window's area can be picked.
    QWidget* pickControl(QWidget* window, const std::function<bool(QWidget*)>& accept = {});
    QPoint pickPoint(QWidget* window, QWidget* control);
    bool wouldMiddlePasteIntoText(QWidget* window, QPoint p) const;
    void settle();
    void startProgram();
    void restartProgram();
    void watchForms();
    QString describe(QWidget* w) const;

    // Invariants
    QString checkInvariants();
    void fail(const QString& why);

    const Program& m_program;
    Options m_opt;
    Rng m_rng;
    RandomHost m_host;
    // Number of the current action, shown in its log lines.
    long m_index = 0;
    long m_restarts = 0;
    // Set by the runtime's quit callback; the invariants require it to agree with rt().ended().
    bool m_quitCalled = false;
    // True only while an action sends its input; answerNestedLoop does nothing outside that time.
    bool m_inAction = false;
    // Answers given to nested loops in the current action; more than 200 fail the run.
    int m_nestedRounds = 0;
    // Started the first time a nested loop is seen with nothing to answer, and invalidated at the
    // start of each action.
    QElapsedTimer m_nestedClock;
    // The first read-only or single-line finding of watchForms; it is never cleared, so it fails
    // the next check.
    QString m_readOnlyFault;
    // With interval 0 it fires on every pass of any event loop, nested ones included; it is also
    // the context object of the watchForms connections.
    QTimer m_nestedWatch;
    // Working folder for the sample files and the current directory; QTemporaryDir removes it when
    // the Tester is destroyed.
    QTemporaryDir m_dir;
};

// Names a widget for the log as window.name: its own name, else the nearest named ancestor below
// its window followed by the widget's class, else just the class. For example, an unnamed
// QLineEdit inside a panel p on form F gives F.p/QLineEdit.
QString Tester::describe(QWidget* w) const
{
    if (!w)
        return QStringLiteral("(nothing)");
    QString name = w->objectName();
    QWidget* p = w;
    // Stops at the window, so the window's own name is never used as the ancestor part.
    while (name.isEmpty() && p->parentWidget() && !p->isWindow()) {
        p = p->parentWidget();
        name = p->objectName().isEmpty() ? QString() : p->objectName() + QLatin1Char('/') + QString::fromLatin1(w->metaObject()->className());
    }
    if (name.isEmpty())
        name = QString::fromLatin1(w->metaObject()->className());
    QWidget* win = w->window();
    if (win != w)
        name = (win->objectName().isEmpty() ? QString::fromLatin1(win->metaObject()->className()) : win->objectName())
            + QLatin1Char('.') + name;
    return name;
}

QList<Form*> Tester::visibleForms() const
{
    QList<Form*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<Form*>(w); f && f->isVisible())
            out << f;
    // topLevelWidgets() comes in hash order: sort so a seed always picks the same.
    std::sort(out.begin(), out.end(), [](Form* a, Form* b) { return a->objectName() < b->objectName(); });
    return out;
}

QList<QWidget*> Tester::windows() const
{
    QList<QWidget*> out;
    for (Form* f : visibleForms())
        out << f;
    // The popup always comes last, after the sorted forms.
    if (QWidget* popup = QApplication::activePopupWidget())
        out << popup;
    return out;
}

QWidget* Tester::pickWindow()
{
    // An open popup is chosen outright 60 times in 100; otherwise it still competes with the forms
    // in windows().
    if (QWidget* popup = QApplication::activePopupWidget(); popup && m_rng.chance(60))
        return popup;
    const auto all = windows();
    if (all.isEmpty())
        return nullptr;
    return all[m_rng.below(int(all.size()))];
}

// Where typing goes: the open popup, else the active window; a person
// without an active window clicks one first.
QWidget* Tester::keyboardWindow()
{
    // A popup takes every key, with no random draw.
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup;
    QWidget* active = QApplication::activeWindow();
    const auto forms = visibleForms();
    // The active form keeps the keys 90 times in 100; otherwise, or when no form is active, a
    // random visible form is activated first.
    for (Form* f : forms)
        if (f == active && !m_rng.chance(10))
            return f;
    if (forms.isEmpty())
        return nullptr;
    // Guarded, because activating the form may delete it during settle.
    const QPointer<Form> f = forms[m_rng.below(int(forms.size()))];
    f->activateWindow();
    f->raise();
    logLine(-1, QStringLiteral("activate %1").arg(describe(f)));
    // Its Activate handler may unload it, and settling deletes it then.
    settle();
    // Null when that form has gone or is hidden, and the caller then skips the action.
    return f && f->isVisible() ? f.get() : nullptr;
}

QWidget* Tester::pickControl(QWidget* window, const std::function<bool(QWidget*)>& accept)
{
    QList<QWidget*> candidates;
    const QRect area = window->rect();
    // Only visible, enabled children of this window that have some area inside it; nested windows
    // are left out.
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->isWindow() || !w->isVisibleTo(window) || !w->isEnabled())
            continue;
        // Measured in window coordinates, so a control moved or scrolled outside the window's rect
        // is skipped.
        const QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
        if (!r.intersects(area) || r.isEmpty())
            continue;
        if (accept && !accept(w))
            continue;
        candidates << w;
    }
    if (candidates.isEmpty())
        return nullptr;
    return candidates[m_rng.below(int(candidates.size()))];
}

QPoint Tester::pickPoint(QWidget* window, QWidget* control)
{
    // With no control, any point of the window. The control's rect is clipped to the window, and
    // if nothing is left, the whole window is used.
    QRect r = control ? QRect(control->mapTo(window, QPoint(0, 0)), control->size()) : window->rect();
    r = r.intersected(window->rect());
    if (r.isEmpty())
        r = window->rect();
    // Half the time the centre, where a control surely reacts, else a uniform point; max(1, ...)
    // keeps below() from getting zero.
    if (m_rng.chance(50))
        return r.center();
    return {r.left() + m_rng.below(std::max(1, r.width())), r.top() + m_rng.below(std::max(1, r.height()))};
}

bool Tester::wouldMiddlePasteIntoText(QWidget* window, QPoint p) const
{
    // Walks up from the widget under the point through its parents, so a text box's viewport or
    // scroll bar counts as the text box.
    for (QWidget* w = window->childAt(p); w; w = w->parentWidget())
        if (qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QTextEdit*>(w))
            return true;
    return false;
}

void Tester::settle()
{
    // Three rounds, because handling events often posts more events; deferred deletions are
    // flushed in each round.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // Unloaded forms go now: the invariants count live forms.
        if (!rt().inHandler())
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// ---------------------------------------------------------------- actions

namespace {
// A key with its modifiers, pressed and let go, as QTest sends it, but each
// event goes only to a window still alive: QTest sends the releases to the
// window it began with even when the key destroyed it (a box that Enter
// closed, a form that Space on its Quit button unloaded), which goes
// unnoticed under the sanitizers only because they hold freed memory back.
void keyClick(QWindow* window, Qt::Key key, Qt::KeyboardModifiers mods, QString text)
{
    struct Modifier {
        Qt::KeyboardModifier flag;
        Qt::Key key;
    };
    // Modifiers are pressed in this order and released in reverse, each event carrying the
    // modifiers already held, as a real keyboard sends them.
    static const Modifier order[] = {
        {Qt::ShiftModifier, Qt::Key_Shift},
        {Qt::ControlModifier, Qt::Key_Control},
        {Qt::AltModifier, Qt::Key_Alt},
        {Qt::MetaModifier, Qt::Key_Meta},
    };
    // Checked before every event: once the window is gone or the run has failed, the rest of the
    // sequence is dropped.
    const QPointer<QWindow> w(window);
    auto send = [&](bool press, Qt::Key k, Qt::KeyboardModifiers m, const QString& t) {
        if (!w || g->failed)
            return false;
        QTest::simulateEvent(w, press, k, m, t, false);
        return true;
    };
    // For Ctrl+Shift+S: Shift down with none held, Ctrl down with Shift held, S down and up with
    // both, Ctrl up with both held, then Shift up with Shift held.
    Qt::KeyboardModifiers held;
    for (const Modifier& m : order) {
        if (!(mods & m.flag))
            continue;
        if (!send(true, m.key, held, QString()))
            return;
        held |= m.flag;
    }
    if (!send(true, key, mods, text) || !send(false, key, mods, text))
        return;
    for (auto m = std::rbegin(order); m != std::rend(order); ++m) {
        if (!(mods & m->flag))
            continue;
        if (!send(false, m->key, held, QString()))
            return;
        held &= ~m->flag;
    }
}

void keyClick(QWindow* window, Qt::Key key, Qt::KeyboardModifiers mods)
{
    // The text comes from the key's ASCII value where QTest knows one; keys without one send no
    // text.
    const char ascii = QTest::keyToAscii(key);
    keyClick(window, key, mods, ascii ? QString(QChar::fromLatin1(ascii)) : QString());
}
} // namespace


void Tester::clickControl(bool emptyPlace)
{
    QWidget* window = pickWindow();
    if (!window)
        return;
    // emptyPlace clicks a random point of the window instead of a chosen control.
    QWidget* control = emptyPlace ? nullptr : pickControl(window);
    const QPoint p = pickPoint(window, control);
    // 90 clicks in 100 are plain; the rest split evenly between Shift and Ctrl.
    const Qt::KeyboardModifiers mods = m_rng.chance(90) ? Qt::NoModifier : (m_rng.chance(50) ? Qt::ShiftModifier : Qt::ControlModifier);
    // Logged before the click, so the action is already in the shared log if the click crashes the
    // child.
    logLine(m_index,
            QStringLiteral("click left%1 %2 at %3,%4 (%5)")
                .arg(mods ? QStringLiteral("+mod") : QString(), describe(window))
                .arg(p.x())
                .arg(p.y())
                .arg(describe(window->childAt(p))));
    // Sent to the window at window coordinates, so Qt finds the widget under the point, as it does
    // for a real click.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, mods, p);
}

void Tester::clickWith(Qt::MouseButton button, bool twice)
{
    QWidget* window = pickWindow();
    if (!window)
        return;
    // 85 in 100 aim at a control; the rest land anywhere in the window.
    QWidget* control = m_rng.chance(85) ? pickControl(window) : nullptr;
    const QPoint p = pickPoint(window, control);
    // When this returns early, the action sends no input and logs only the note, while the draws
    // already made stay in the stream.
    if (button == Qt::MiddleButton && !m_opt.known.middlePaste && wouldMiddlePasteIntoText(window, p)) {
        logLine(m_index, QStringLiteral("(middle-click into a text box left out: known fault)"));
        return;
    }
    const char* name = button == Qt::LeftButton ? "left"
        : button == Qt::MiddleButton            ? "middle"
                                                : "right";
    logLine(m_index,
            QStringLiteral("%1 %2 %3 at %4,%5 (%6)")
                .arg(QLatin1String(twice ? "double-click" : "click"), QLatin1String(name), describe(window))
                .arg(p.x())
                .arg(p.y())
                .arg(describe(window->childAt(p))));
    if (twice)
        QTest::mouseDClick(window->windowHandle(), button, Qt::NoModifier, p);
    else
        QTest::mouseClick(window->windowHandle(), button, Qt::NoModifier, p);
}

namespace {
// Entries a person can reach in a menu: visible, enabled, with a path of
// visible, enabled menus above them.
void reachable(QMenu* menu, QList<QAction*> path, QList<QList<QAction*>>& out)
{
    // Depth first, in menu order. A submenu entry gives way to its own reachable entries, so each
    // path ends on a leaf, for example File > Recent > one.txt.
    for (QAction* a : menu->actions()) {
        if (a->isSeparator() || !a->isVisible() || !a->isEnabled())
            continue;
        auto here = path;
        here << a;
        if (a->menu())
            reachable(a->menu(), here, out);
        else
            out << here;
    }
}

QString pathText(const QList<QAction*>& path)
{
    // Captions are joined as they stand, ampersands included.
    QStringList parts;
    for (QAction* a : path)
        parts << a->text();
    return parts.join(QStringLiteral(" > "));
}
} // namespace

void Tester::chooseMenuByText()
{
    QList<QPair<Form*, QList<QAction*>>> entries;
    for (Form* f : visibleForms()) {
        // Hidden bars, and titles that are hidden, disabled or without a menu, are left out.
        QMenuBar* bar = f->menuBar();
        if (!bar || !bar->isVisible())
            continue;
        for (QAction* top : bar->actions()) {
            if (!top->isVisible() || !top->isEnabled() || !top->menu())
                continue;
            QList<QList<QAction*>> found;
            reachable(top->menu(), {top}, found);
            for (const auto& p : found)
                entries.append({f, p});
        }
    }
    if (entries.isEmpty())
        return;
    // One leaf is drawn from all forms' bars together, so a form with more entries is chosen more
    // often.
    const auto [form, entry] = entries[m_rng.below(int(entries.size()))];
    logLine(m_index, QStringLiteral("menu %1: %2").arg(form->objectName(), pathText(entry)));
    // Each click runs handlers that may rebuild the menus or unload the form.
    QList<QPointer<QAction>> path;
    // Guarded pointers, checked before each click.
    for (QAction* a : entry)
        path << a;
    // As a person does it: the title in the bar, then each entry in its popup.
    QMenuBar* bar = form->menuBar();
    const QRect title = bar->actionGeometry(path.first());
    // The title's geometry is in bar coordinates and is mapped to the form for the click.
    QTest::mouseClick(form->windowHandle(), Qt::LeftButton, Qt::NoModifier, bar->mapTo(form, title.center()));
    for (int i = 1; i < path.size(); ++i) {
        // Each step needs the previous entry's menu to be open and shown; if a handler closed or
        // rebuilt it, the walk stops with a note.
        QPointer<QMenu> menu = path[i - 1] ? path[i - 1]->menu() : nullptr;
        if (!menu || !menu->isVisible() || !menu->windowHandle() || !path[i]) {
            logLine(-1, QStringLiteral("(the menu did not open)"));
            return;
        }
        QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(path[i]).center());
        // Once the run has failed, no further clicks are sent.
        if (g->failed)
            return;
    }
}

void Tester::pressMenuShortcut()
{
    QList<QPair<Form*, QAction*>> entries;
    // Every action with a shortcut, whether or not it is in a menu and whether or not it is
    // visible or enabled.
    for (Form* f : visibleForms())
        for (QAction* a : f->findChildren<QAction*>())
            if (!a->shortcut().isEmpty())
                entries.append({f, a});
    if (entries.isEmpty())
        return;
    const auto [target, action] = entries[m_rng.below(int(entries.size()))];
    // Only the first key combination of a multi-key shortcut is pressed.
    const QKeyCombination k = action->shortcut()[0];
    logLine(m_index, QStringLiteral("shortcut %1 in %2 (%3)").arg(action->shortcut().toString(), target->objectName(), action->text()));
    // Activating it runs the program's handlers, which may unload it.
    const QPointer<Form> form = target;
    // Activated and given one pass of events first, so the key goes to this form's window.
    form->activateWindow();
    QCoreApplication::processEvents();
    if (form && form->isVisible())
        keyClick(form->windowHandle(), k.key(), k.keyboardModifiers());
}

namespace {
QString randomText(Rng& rng)
{
    // The blank appears five times in the plain set, so blanks come up more often than any other
    // character.
    static const QString plain = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789     .,;:-_!?'\"()&%/\\<>*=+@#$");
    // One character in twenty comes from this list: letters beyond Latin-1, an emoji that takes a
    // surrogate pair, a right-to-left mark and a two-character piece.
    static const QStringList odd{QStringLiteral("é"), QStringLiteral("ß"), QStringLiteral("Ж"), QStringLiteral("日本"),
                                 QStringLiteral("😀"), QStringLiteral("\u200f"), QStringLiteral("~")};
    // Usually 1 to 12 pieces; one time in ten 40 to 239, and an odd piece may add more than one
    // UTF-16 unit.
    const int n = rng.chance(90) ? 1 + rng.below(12) : 40 + rng.below(200);
    QString out;
    for (int i = 0; i < n; ++i) {
        if (rng.chance(5))
            out += odd[rng.below(int(odd.size()))];
        else
            out += plain[rng.below(int(plain.size()))];
    }
    return out;
}

Qt::Key keyOf(QChar c)
{
    // Letters and digits map to their upper-case code, which is how Qt numbers those keys; the
    // caller adds Shift for capitals.
    const QChar u = c.toUpper();
    if ((u >= QLatin1Char('A') && u <= QLatin1Char('Z')) || (u >= QLatin1Char('0') && u <= QLatin1Char('9')))
        return Qt::Key(u.unicode());
    // Other printable ASCII keeps its own code; everything else becomes Key_unknown, and its text
    // is still sent.
    if (c.unicode() < 128 && c.unicode() >= 32)
        return Qt::Key(c.unicode());
    return Qt::Key_unknown;
}

} // namespace

void Tester::typeText()
{
    QWidget* window = keyboardWindow();
    if (!window)
        return;
    const QString text = randomText(m_rng);
    logLine(m_index, QStringLiteral("type \"%1\" into %2 (focus %3)").arg(text.left(60), describe(window), describe(window->focusWidget())));
    // Checked before each character, so typing stops when a key has closed or hidden the window.
    QPointer<QWindow> handle = window->windowHandle();
    // Whole code points, so a pair of surrogates goes as one key.
    const auto points = text.toUcs4();
    for (char32_t cp : points) {
        if (!handle || !handle->isVisible() || g->failed)
            return;
        const QString s = QString::fromUcs4(&cp, 1);
        // Only a single upper-case unit holds Shift; a surrogate pair never does.
        const bool upper = s.size() == 1 && s[0].isUpper();
        keyClick(handle, keyOf(s[0]), upper ? Qt::ShiftModifier : Qt::NoModifier, s);
    }
}

void Tester::keyChord()
{
    // Repeated entries weight the draw: Tab, Return and Escape come up twice as often as the
    // others.
    static const Qt::Key keys[] = {
        Qt::Key_Tab,
        Qt::Key_Tab,
        Qt::Key_Return,
        Qt::Key_Return,
        Qt::Key_Enter,
        Qt::Key_Escape,
        Qt::Key_Escape,
        Qt::Key_Space,
        Qt::Key_Backspace,
        Qt::Key_Delete,
        Qt::Key_Insert,
        Qt::Key_Home,
        Qt::Key_End,
        Qt::Key_Left,
        Qt::Key_Right,
        Qt::Key_Up,
        Qt::Key_Down,
        Qt::Key_PageUp,
        Qt::Key_PageDown,
        Qt::Key_F1,
        Qt::Key_F2,
        Qt::Key_F4,
        Qt::Key_F5,
        Qt::Key_F10,
        Qt::Key_Menu,
        Qt::Key_A,
        Qt::Key_C,
        Qt::Key_V,
        Qt::Key_X,
        Qt::Key_Z,
        Qt::Key_Y,
        Qt::Key_F,
        Qt::Key_E,
        Qt::Key_H,
        Qt::Key_O,
        Qt::Key_P,
        Qt::Key_Q,
        Qt::Key_S,
        Qt::Key_N,
        Qt::Key_W,
        Qt::Key_D,
        Qt::Key_1,
        Qt::Key_2,
    };
    // Twelve entries: plain 3 in 12, Alt, Ctrl and Shift 2 each, and each of the three pairs once.
    static const Qt::KeyboardModifiers mods[] = {
        Qt::NoModifier,
        Qt::NoModifier,
        Qt::NoModifier,
        Qt::AltModifier,
        Qt::AltModifier,
        Qt::ControlModifier,
        Qt::ControlModifier,
        Qt::ShiftModifier,
        Qt::ShiftModifier,
        Qt::ControlModifier | Qt::ShiftModifier,
        Qt::AltModifier | Qt::ShiftModifier,
        Qt::ControlModifier | Qt::AltModifier,
    };
    Qt::Key key;
    // Alt with the access letter of a visible caption opens or presses it.
    QWidget* window = keyboardWindow();
    if (!window)
        return;
    Qt::KeyboardModifiers mod = mods[m_rng.below(int(std::size(mods)))];
    key = keys[m_rng.below(int(std::size(keys)))];
    // 30 in 100 replace the drawn key with Alt plus an access letter from the window's captions,
    // when any is found.
    if (m_rng.chance(30)) {
        QStringList captions;
        for (QWidget* w : window->findChildren<QWidget*>())
            if (w->isVisibleTo(window))
                if (const QVariant c = w->property("text").isValid() ? w->property("text") : w->property("Caption"); c.isValid())
                    captions << c.toString();
        if (auto* bar = window->findChild<QMenuBar*>())
            for (QAction* a : bar->actions())
                captions << a->text();
        QList<QChar> letters;
        for (const QString& c : std::as_const(captions)) {
            const int at = c.indexOf(QLatin1Char('&'));
            // Only the first ampersand counts, and only when a letter or digit follows it; for
            // example, "&Open" gives O.
            if (at >= 0 && at + 1 < c.size() && c[at + 1].isLetterOrNumber())
                letters << c[at + 1].toUpper();
        }
        if (!letters.isEmpty()) {
            key = Qt::Key(letters[m_rng.below(int(letters.size()))].unicode());
            mod = Qt::AltModifier;
        }
    }
    // While the host's clipboard holds more than 1 MiB, Ctrl+V becomes plain V and Shift+Insert
    // plain Insert, unless bigPaste is set.
    if (key == Qt::Key_V && (mod & Qt::ControlModifier) && !m_opt.known.bigPaste && m_host.clipboardIsHuge())
        mod &= ~Qt::ControlModifier;   // the big-paste freeze is a known fault
    if (key == Qt::Key_Insert && (mod & Qt::ShiftModifier) && !m_opt.known.bigPaste && m_host.clipboardIsHuge())
        mod &= ~Qt::ShiftModifier;
    logLine(m_index,
            QStringLiteral("key %1 to %2 (focus %3)")
                .arg(QKeySequence(QKeyCombination(mod, key)).toString(), describe(window), describe(window->focusWidget())));
    keyClick(window->windowHandle(), key, mod);
}

void Tester::drag()
{
    QWidget* window = pickWindow();
    if (!window)
        return;
    // Drawing surfaces first: that is where dragging does something.
    QWidget* control = pickControl(window, [](QWidget* w) { return qobject_cast<Surface*>(w) != nullptr; });
    // 25 drags in 100, and every window without a drawing surface, start on any control.
    if (!control || m_rng.chance(25))
        control = pickControl(window);
    const Qt::MouseButton button = m_rng.chance(80) ? Qt::LeftButton : (m_rng.chance(50) ? Qt::RightButton : Qt::MiddleButton);
    QPoint p = pickPoint(window, control);
    if (button == Qt::MiddleButton && !m_opt.known.middlePaste && wouldMiddlePasteIntoText(window, p))
        return;
    // From 2 to 11 moves.
    const int steps = 2 + m_rng.below(10);
    logLine(m_index,
            QStringLiteral("drag %1 in %2 from %3,%4 (%5), %6 moves")
                .arg(button == Qt::LeftButton ? QStringLiteral("left") : QStringLiteral("other"), describe(window))
                .arg(p.x())
                .arg(p.y())
                .arg(describe(control))
                .arg(steps));
    QPointer<QWindow> handle = window->windowHandle();
    QTest::mousePress(handle, button, Qt::NoModifier, p);
    for (int i = 0; i < steps && handle && handle->isVisible() && !g->failed; ++i) {
        // Now and then past the edge of the window.
        const QRect r = QRect(QPoint(0, 0), handle->size()).adjusted(-20, -20, 20, 20);
        p = QPoint(std::clamp(p.x() + m_rng.below(61) - 30, r.left(), r.right()),
                   std::clamp(p.y() + m_rng.below(61) - 30, r.top(), r.bottom()));
        const QPoint inside(std::clamp(p.x(), 0, handle->width() - 1), std::clamp(p.y(), 0, handle->height() - 1));
        QTest::mouseMove(handle, inside);
    }
    if (handle && handle->isVisible() && !g->failed) {
        const QPoint inside(std::clamp(p.x(), 0, handle->width() - 1), std::clamp(p.y(), 0, handle->height() - 1));
        QTest::mouseRelease(handle, button, Qt::NoModifier, inside);
    } else {
        // No release is sent to a window that is gone; clearing the buttons QTest thinks are held
        // keeps later input from meeting a button left pressed.
        QTestPrivate::qtestMouseButtons = Qt::NoButton;
    }
}

void Tester::wheel()
{
    QWidget* window = pickWindow();
    if (!window)
        return;
    QWidget* control = pickControl(window);
    const QPoint p = pickPoint(window, control);
    QWidget* target = window->childAt(p);
    if (!target)
        target = window;
    // One to three notches of 120 units, up or down; for example, -360 is three notches down.
    const int delta = (m_rng.chance(50) ? 120 : -120) * (1 + m_rng.below(3));
    const bool horizontal = m_rng.chance(15);
    logLine(m_index, QStringLiteral("wheel %1 over %2").arg(delta).arg(describe(target)));
    // Built by hand and sent to the widget under the point, in that widget's coordinates, rather
    // than through the window.
    const QPointF local = target->mapFrom(window, QPointF(p));
    QWheelEvent e(local, window->mapToGlobal(QPointF(p)), QPoint(), horizontal ? QPoint(delta, 0) : QPoint(0, delta),
                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // Marked spontaneous, so the widget takes it as input from the platform.
    QSpontaneKeyEvent::setSpontaneous(&e);
    QApplication::sendEvent(target, &e);
}

void Tester::resizeWindow()
{
    const auto forms = visibleForms();
    if (forms.isEmpty())
        return;
    Form* f = forms[m_rng.below(int(forms.size()))];
    // When the form has no screen, the available area is taken as 800x600.
    const QRect screen = f->screen() ? f->screen()->availableGeometry() : QRect(0, 0, 800, 600);
    // The largest size keeps the form inside the available area from where it stands now, and is
    // at least 1.
    const int maxW = std::max(1, std::min(f->maximumWidth(), screen.right() - f->x()));
    const int maxH = std::max(1, std::min(f->maximumHeight(), screen.bottom() - f->y()));
    // No window manager lets a window shrink below its title bar's buttons.
    const int minW = std::min(maxW, std::max(f->minimumWidth(), 120));
    const int minH = std::min(maxH, std::max(f->minimumHeight(), 30));
    // minW never exceeds maxW, so below() gets at least 1; for example, bounds 120 and 400 give
    // widths 120 to 400. One time in five the minimum is used, after the draw is made.
    QSize to(minW + m_rng.below(maxW - minW + 1), minH + m_rng.below(maxH - minH + 1));
    if (m_rng.chance(20))
        to = QSize(minW, minH);
    logLine(m_index, QStringLiteral("resize %1 to %2x%3").arg(f->objectName()).arg(to.width()).arg(to.height()));
    f->resize(to);
}

void Tester::closeWindow()
{
    const auto forms = visibleForms();
    if (forms.isEmpty())
        return;
    Form* f = forms[m_rng.below(int(forms.size()))];
    // Goes through the QWindow, so the form gets the close event the window manager would cause,
    // and its own handlers decide what follows.
    logLine(m_index, QStringLiteral("close box of %1").arg(f->objectName()));
    // What the window manager's close box sends.
    f->windowHandle()->close();
}

void Tester::activateWindow()
{
    const auto forms = visibleForms();
    if (forms.isEmpty())
        return;
    Form* f = forms[m_rng.below(int(forms.size()))];
    logLine(m_index, QStringLiteral("activate %1").arg(f->objectName()));
    // Nothing is settled here, because act settles after every action.
    f->activateWindow();
    f->raise();
}

void Tester::changeClipboard()
{
    QClipboard* cb = QGuiApplication::clipboard();
    // Six kinds with equal chance; each is put on the clipboard and also on the selection, where
    // the platform has one.
    const int kind = m_rng.below(6);
    QString text;
    QString what;
    switch (kind) {
    case 0: what = QStringLiteral("empty"); break;
    case 1:
        text = QStringLiteral("pasted");
        what = QStringLiteral("a word");
        break;
    case 2:
        text = QStringLiteral("first line\nsecond line\r\nthird\tline\n");
        what = QStringLiteral("text with line breaks");
        break;
    case 3: {
        // Huge pastes freeze the text boxes (known fault): long but not huge unless asked.
        const int size = m_opt.known.bigPaste ? 5 * 1024 * 1024 : 64 * 1024;
        const QString line = QStringLiteral("A long line of pasted text, again and again. ");
        while (text.size() < size)
            text += line + (m_rng.chance(30) ? QStringLiteral("\n") : QString());
        text.truncate(size);
        what = QStringLiteral("%1 characters of text").arg(size);
        break;
    }
    case 4:
        text = randomText(m_rng);
        what = QStringLiteral("\"%1\"").arg(text.left(40));
        break;
    case 5: what = QStringLiteral("an image"); break;
    }
    logLine(m_index, QStringLiteral("clipboard and selection: %1").arg(what));
    for (QClipboard::Mode mode : {QClipboard::Clipboard, QClipboard::Selection}) {
        if (mode == QClipboard::Selection && !cb->supportsSelection())
            continue;
        if (kind == 5) {
            QImage img(64, 48, QImage::Format_RGB32);
            img.fill(Qt::darkCyan);
            cb->setImage(img, mode);
        } else if (kind == 0) {
            cb->clear(mode);
        } else {
            cb->setText(text, mode);
        }
    }
    // The host gets the same text, or an empty one for an image, so its paste-size check follows
    // the system clipboard.
    m_host.setClipboardForTester(kind == 5 ? QString() : text);
}

void Tester::letTimePass()
{
    // Run sets Timer::manualClock, so timers tick only here and only as often as these spans
    // allow.
    static const int spans[] = {25, 100, 1000, 5000};
    const int ms = spans[m_rng.below(int(std::size(spans)))];
    logLine(m_index, QStringLiteral("%1 ms pass").arg(ms));
    // Collected first, because a tick may unload forms and delete their timers; QPointer lets the
    // loop skip those.
    QList<QPointer<Timer>> timers;
    auto forms = rt().loadedForms();
    // Sorted by name, so the tick order, and with it the whole run, is the same for a seed.
    std::sort(forms.begin(), forms.end(), [](Form* a, Form* b) { return a->objectName() < b->objectName(); });
    for (Form* f : forms)
        for (Timer* t : f->findChildren<Timer*>())
            timers << t;
    for (const auto& t : timers) {
        if (!t || !t->enabled() || t->interval() <= 0)
            continue;
        // Due ticks, at most five. 1000 ms on a 300 ms timer gives 3, and 5000 ms on a 100 ms
        // timer gives 5; an interval shorter than Timer::Resolution counts as that.
        const int due = std::min(5, ms / std::max(t->interval(), int(Timer::Resolution)));
        // Stops early when a tick disabled or deleted the timer, ended the program or failed the
        // run.
        for (int i = 0; i < due && t && t->enabled() && !rt().ended() && !g->failed; ++i) {
            rt().tick(t);
            settle();
        }
    }
}

// A handler waiting in a nested loop (a context menu, a drag): answer it as a person would.
void Tester::answerNestedLoop()
{
    // Called from m_nestedWatch on every loop pass; only a loop nested inside an action's input is
    // answered.
    if (!m_inAction || QThread::currentThread()->loopLevel() == 0)
        return;
    // A loop that waits for work off the GUI thread (a picture loading)
    // turns without anything to answer: only its time is limited.
    const bool somethingToAnswer = QApplication::activePopupWidget() || QApplication::activeModalWidget()
        || (QGuiApplication::focusWindow() && QTestPrivate::qtestMouseButtons);
    // The run fails once 60 s have passed since the first empty pass in this action.
    if (!somethingToAnswer) {
        if (!m_nestedClock.isValid())
            m_nestedClock.start();
        else if (m_nestedClock.elapsed() > 60000)
            fail(QStringLiteral("a nested event loop does not end (60 s with nothing to answer)"));
        return;
    }
    // Counted per action; act resets the count.
    if (++m_nestedRounds > 200) {
        fail(QStringLiteral("a nested event loop does not end (200 answers given)"));
        return;
    }
    // In a popup menu, 60 in 100 click a leaf entry, else the menu is closed; submenu titles are
    // never clicked.
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
        QList<QAction*> usable;
        for (QAction* a : menu->actions())
            if (!a->isSeparator() && a->isVisible() && a->isEnabled() && !a->menu())
                usable << a;
        if (!usable.isEmpty() && m_rng.chance(60)) {
            QAction* a = usable[m_rng.below(int(usable.size()))];
            logLine(-1, QStringLiteral("in the popup menu: %1").arg(a->text()));
            QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(a).center());
        } else {
            logLine(-1, QStringLiteral("in the popup menu: Escape"));
            menu->close();
        }
        return;
    }
    if (QWidget* popup = QApplication::activePopupWidget()) {
        logLine(-1, QStringLiteral("close popup %1").arg(describe(popup)));
        popup->close();
        return;
    }
    if (QWidget* modal = QApplication::activeModalWidget()) {
        logLine(-1, QStringLiteral("close modal %1").arg(describe(modal)));
        modal->close();
        return;
    }
    // A drag in progress: let go of the button.
    if (QWindow* w = QGuiApplication::focusWindow(); w && QTestPrivate::qtestMouseButtons) {
        logLine(-1, QStringLiteral("release the mouse"));
        // x & -x keeps the lowest set bit: with left and right held (1|2), left (1) is released
        // first, and a later pass releases the rest.
        const Qt::MouseButton b = Qt::MouseButton(int(QTestPrivate::qtestMouseButtons) & -int(QTestPrivate::qtestMouseButtons));
        QTest::mouseRelease(w, b, Qt::NoModifier, QPoint(1, 1));
    }
}

void Tester::act(long index)
{
    // Resets the nested-loop allowances and the hang clock, so every action starts fresh.
    m_index = index;
    m_inAction = true;
    m_nestedRounds = 0;
    m_nestedClock.invalidate();
    g->lastEvent.store(nowMs());
    // The cut points are weights: 22 in 100 click a control, 12 press keys, and rolls 90 to 99 let
    // time pass.
    const int roll = m_rng.below(100);
    if (roll < 22)
        clickControl(false);
    else if (roll < 27)
        clickControl(true);
    else if (roll < 32)
        clickWith(Qt::LeftButton, true);
    else if (roll < 35)
        clickWith(Qt::MiddleButton, m_rng.chance(20));
    else if (roll < 39)
        clickWith(Qt::RightButton, m_rng.chance(20));
    else if (roll < 47)
        chooseMenuByText();
    else if (roll < 51)
        pressMenuShortcut();
    else if (roll < 59)
        typeText();
    else if (roll < 71)
        keyChord();
    else if (roll < 76)
        drag();
    else if (roll < 79)
        wheel();
    else if (roll < 81)
        resizeWindow();
    else if (roll < 84)
        closeWindow();
    else if (roll < 87)
        activateWindow();
    else if (roll < 90)
        changeClipboard();
    else
        letTimePass();
    // Cleared before settling, so loops that run during settle are not answered.
    m_inAction = false;
    settle();
    // A button pressed from the keyboard shows itself down for a moment and
    // clicks on a timer: wait for it, so the next action meets the same state.
    auto anyDown = [this] {
        if (QTestPrivate::qtestMouseButtons)
            return false;
        for (Form* f : visibleForms())
            for (QAbstractButton* b : f->findChildren<QAbstractButton*>())
                if (b->isDown())
                    return true;
        return false;
    };
    // At most 50 waits of 10 ms, half a second in all.
    for (int i = 0; i < 50 && anyDown() && !rt().ended(); ++i) {
        QThread::msleep(10);
        settle();
    }
}

// ---------------------------------------------------------------- program life

void Tester::watchForms()
{
    // Read-only boxes: a change outside every handler came from the user.
    QObject::connect(&rt(), &Runtime::formLoaded, &m_nestedWatch, [this](const QString& name) {
        // Runs for each loaded form; since each box is the context of its own connection, the
        // connection goes when the box is deleted.
        Form* f = rt().loaded(name);
        if (!f)
            return;
        for (TextBox* box : f->findChildren<TextBox*>()) {
            QObject::connect(box, &QPlainTextEdit::textChanged, box, [this, box] {
                // A change made while a handler runs comes from the program and does not count.
                if (rt().inHandler())
                    return;
                if (box->isReadOnly() && m_readOnlyFault.isEmpty())
                    m_readOnlyFault = QStringLiteral("the user changed the read-only %1").arg(describe(box));
                // Checked only when singleLine is set; whichever finding comes first is the one
                // kept.
                if (m_opt.known.singleLine && !box->multiLine() && box->document()->blockCount() > 1 && m_readOnlyFault.isEmpty())
                    m_readOnlyFault = QStringLiteral("the single-line %1 holds %2 lines").arg(describe(box)).arg(box->document()->blockCount());
            });
        }
    });
}

void Tester::startProgram()
{
    m_quitCalled = false;
    // Set before the program starts, so an End during start-up is recorded.
    rt().setQuit([this] { m_quitCalled = true; });
    // The start function runs through the runtime's dispatch, the same way the tests run handlers.
    rt().dispatch(m_program.start);
    settle();
}

void Tester::restartProgram()
{
    ++m_restarts;
    logLine(-1, QStringLiteral("-- the program ended; started afresh (%1)").arg(m_restarts));
    // Closing one window may take others with it.
    QList<QPointer<QWidget>> open;
    // Guarded pointers are taken before closing anything, since closing one window may delete
    // others.
    for (QWidget* w : QApplication::topLevelWidgets())
        open << w;
    for (const QPointer<QWidget>& w : std::as_const(open))
        if (w && w->isVisible())
            w->close();
    settle();
    rt().reset();
    printer().reset();
    // Runtime, printer and QTest's held buttons are all reset, so the new start inherits no state
    // from the old run.
    QTestPrivate::qtestMouseButtons = Qt::NoButton;
    startProgram();
}

// ---------------------------------------------------------------- invariants

QString Tester::checkInvariants()
{
    // Checked in table order; the first broken invariant is returned, and the result is empty when
    // all hold.
    struct Invariant {
        const char* name;
        std::function<QString()> broken;   // empty when it holds
    };
    // The visible forms are read once, before any check runs.
    const auto forms = visibleForms();
    const Invariant table[] = {
        {"every visible form is loaded",
         [&] {
        for (Form* f : forms)
            if (rt().loaded(f->objectName()) != f)
                return QStringLiteral("%1 is visible but not the loaded instance").arg(f->objectName());
        return QString();
    }},
        {"one instance of each form, and no unloaded form left alive",
         [&] {
        QHash<QString, int> count;
        // Uses all widgets, not only visible ones, so a hidden form that was never deleted is
        // found too.
        for (QWidget* w : QApplication::allWidgets())
            if (auto* f = qobject_cast<Form*>(w)) {
                if (++count[f->objectName()] > 1)
                    return QStringLiteral("two instances of %1").arg(f->objectName());
                if (rt().loaded(f->objectName()) != f)
                    return QStringLiteral("an unloaded %1 is still alive").arg(f->objectName());
            }
        return QString();
    }},
        {"the program ends if and only if no form is visible or End ran",
         [&] {
        // The runtime's ended flag and the quit callback must agree in both directions.
        if (rt().ended() != m_quitCalled)
            return QStringLiteral("ended=%1 but the process was %2 told to quit").arg(rt().ended()).arg(m_quitCalled ? "" : "not");
        if (rt().ended()) {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible())
                    return QStringLiteral("the program ended but %1 is still visible").arg(describe(w));
            return QString();
        }
        if (forms.isEmpty())
            return QStringLiteral("no form is visible and the program goes on running");
        return QString();
    }},
        {"the user cannot change a read-only box, nor put a second line into a single-line one",
         [&] { return m_readOnlyFault; }},
        {"only the known command lines are launched",
         [&] { return m_host.badLaunch(); }},
        {"every window has its top left on the screen",
         [&] {
        for (Form* f : forms) {
            const QScreen* s = f->screen();
            if (!s)
                continue;
            // Frame geometry, title bar included; only the top-left corner has to be on the
            // screen.
            const QRect g = f->frameGeometry();
            if (!s->geometry().contains(g.topLeft()))
                return QStringLiteral("%1 at %2,%3 (%4x%5) is outside the screen %6x%7")
                    .arg(f->objectName())
                    .arg(g.x())
                    .arg(g.y())
                    .arg(g.width())
                    .arg(g.height())
                    .arg(s->geometry().width())
                    .arg(s->geometry().height());
        }
        return QString();
    }},
        {"no Qt warning",
         [&] { return g_warning; }},
    };
    for (const Invariant& inv : table) {
        const QString broken = inv.broken();
        if (!broken.isEmpty())
            return QStringLiteral("invariant \"%1\" broken: %2").arg(QLatin1String(inv.name), broken);
    }
    return {};
}

void Tester::fail(const QString& why)
{
    // Reports, flushes and leaves by _Exit, which skips destructors and exit handlers; the parent
    // sees status 1, and the failed flag stops its second report.
    report(why.toUtf8().constData());
    std::fflush(stderr);
    std::_Exit(1);
}

int Tester::run()
{
    // Returns 2, as main does for its other set-up failures.
    if (!m_dir.isValid())
        return 2;
    // The word processor creates its document in the current folder.
    QDir::setCurrent(m_dir.path());
    m_host.makeFiles(m_dir.path());
    // Installed before the program starts, so every host call the program makes comes to m_host.
    setHost(&m_host);
    Timer::manualClock = true;
    app() = m_program.info;
    m_host.onFault = [this](const QString& why) { fail(why); };

    QObject::connect(&m_nestedWatch, &QTimer::timeout, &m_nestedWatch, [this] { answerNestedLoop(); });
    // Interval 0: it fires whenever an event loop has nothing else to do, nested loops included.
    m_nestedWatch.start(0);
    watchForms();

    QElapsedTimer clock;
    clock.start();
    startProgram();
    // Checked once after start-up, before any action.
    if (const QString broken = checkInvariants(); !broken.isEmpty())
        fail(QStringLiteral("at start: ") + broken);
    for (long i = 0; i < m_opt.actions; ++i) {
        // Restarted before the action, so every action meets a running program.
        if (rt().ended())
            restartProgram();
        act(i);
        if (const QString broken = checkInvariants(); !broken.isEmpty())
            fail(broken);
    }
    const qint64 ms = clock.elapsed();
    // Stopped and reset before the host is removed, so no handler is left to call a host that has
    // gone.
    m_nestedWatch.stop();
    rt().reset();
    printer().reset();
    settle();
    setHost(nullptr);
    // Written only for a run with no failure.
    std::printf("random %s: seed %llu, %ld actions, %ld restarts, %lld ms, %s\n", m_program.name,
                static_cast<unsigned long long>(m_opt.seed), m_opt.actions, m_restarts, static_cast<long long>(ms),
                qPrintable(m_host.summary()));
    return 0;
}

} // namespace zorva::random

// ---------------------------------------------------------------- main

namespace {
void usage()
{
    // Lists the names from programs(), so a new entry appears without further change.
    std::fprintf(stderr,
                 "usage: zorva_random --program NAME [--seed N] [--actions N] [--replay] [--hang-ms N]\n"
                 "                    [--known-faults middle-paste,big-paste,fifo,huge-header,single-line|all]\n"
                 "programs:");
    for (const auto& p : zorva::random::programs())
        std::fprintf(stderr, " %s", p.name);
    std::fprintf(stderr, "\n");
}
} // namespace

int main(int argc, char** argv)
{
    using namespace zorva::random;
    Options o;
    for (int i = 1; i < argc; ++i) {
        const QByteArray a = argv[i];
        // A missing value gives an empty array, which converts to 0 for the numeric options.
        auto next = [&]() -> QByteArray { return i + 1 < argc ? QByteArray(argv[++i]) : QByteArray(); };
        if (a == "--program")
            o.program = QString::fromLatin1(next());
        else if (a == "--seed")
            o.seed = next().toULongLong();
        else if (a == "--actions")
            o.actions = next().toLong();
        else if (a == "--replay")
            o.replay = true;
        else if (a == "--hang-ms")
            o.hangMs = next().toInt();
        else if (a == "--known-faults") {
            // Names match as substrings of the list, in any order; "all" sets every flag.
            const QByteArray list = next();
            const bool all = list == "all";
            o.known.middlePaste = all || list.contains("middle-paste");
            o.known.bigPaste = all || list.contains("big-paste");
            o.known.fifo = all || list.contains("fifo");
            o.known.hugeHeader = all || list.contains("huge-header");
            o.known.singleLine = all || list.contains("single-line");
        } else {
            usage();
            return 2;
        }
    }
    // An unknown or missing --program prints the usage and returns 2.
    const Program* program = findProgram(o.program);
    if (!program) {
        usage();
        return 2;
    }
    // --replay makes the output verbose.
    g_verbose = o.replay;
    std::snprintf(g_header, sizeof g_header, "%s, seed %llu", program->name, static_cast<unsigned long long>(o.seed));
    QByteArray knownArg;
    // Only the flags that are set go into the replay line, always in this fixed order.
    if (o.known.middlePaste || o.known.bigPaste || o.known.fifo || o.known.hugeHeader || o.known.singleLine) {
        QByteArrayList k;
        if (o.known.middlePaste)
            k << "middle-paste";
        if (o.known.bigPaste)
            k << "big-paste";
        if (o.known.fifo)
            k << "fifo";
        if (o.known.hugeHeader)
            k << "huge-header";
        if (o.known.singleLine)
            k << "single-line";
        knownArg = " --known-faults " + k.join(',');
    }
    // The replay command always adds the offscreen platform and --replay.
    std::snprintf(g_replay, sizeof g_replay, "QT_QPA_PLATFORM=offscreen %s --program %s --seed %llu --actions %ld%s --replay",
                  argv[0], program->name, static_cast<unsigned long long>(o.seed), o.actions, knownArg.constData());

    // The run happens in a child; this process watches it, so that a crash,
    // a sanitizer's exit or a hang still ends with the log and the replay.
    void* mem = ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    // Mapped shared and anonymous before fork, so parent and child use the same Shared.
    if (mem == MAP_FAILED)
        return 2;
    // Placement new builds the atomics in the mapping, all set to zero.
    g = new (mem) Shared{};
    g->lastEvent.store(nowMs());
    // Flushing stdio before fork keeps buffered output from being printed twice, once by each
    // process.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        return 2;
    if (child == 0) {
        std::set_terminate(onTerminate);
        g_previousHandler = qInstallMessageHandler(messageHandler);
        // The offscreen platform is used unless the caller chose one.
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef ZORVA_BROWSER_MODULE
        zorva::shell::setBrowserModulePath(QStringLiteral(ZORVA_BROWSER_MODULE));
#endif
        QApplication qapp(argc, argv);
        // Closing the last window must not quit Qt, because the tester restarts the program
        // instead.
        QApplication::setQuitOnLastWindowClosed(false);
        zorva::applySuiteLook();
        ProgressWatch progress;
        qapp.installEventFilter(&progress);
        int code = 0;
        {
            Tester t(*program, o);
            code = t.run();
        }
        std::fflush(nullptr);
        // The child returns from main, so its normal exit handlers run.
        return code;
    }
    // A hang is hangMs of processor time spent without delivering an event (a
    // busy machine must not make a slow step look hung), or twelve times that
    // of waiting (a blocking call).
    auto cpuMs = [child] {
        // Reads utime and stime, fields 14 and 15 of /proc/<pid>/stat, counted after the
        // parenthesised name, which may hold blanks; clock ticks are turned into milliseconds.
        char path[64];
        std::snprintf(path, sizeof path, "/proc/%d/stat", int(child));
        QFile f(QString::fromLatin1(path));
        // 0 when the file cannot be read, which only holds back the processor-time test.
        if (!f.open(QIODevice::ReadOnly))
            return qint64(0);
        const QByteArray line = f.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 13)
            return qint64(0);
        return (fields[11].toLongLong() + fields[12].toLongLong()) * 1000 / ::sysconf(_SC_CLK_TCK);
    };
    int status = 0;
    qint64 seenEvent = -1, cpuAtEvent = 0;
    for (;;) {
        const pid_t r = ::waitpid(child, &status, WNOHANG);
        if (r == child)
            break;
        if (r < 0)
            return 2;
        const qint64 last = g->lastEvent.load();
        const qint64 cpu = cpuMs();
        // Each new event time resets the processor-time baseline.
        if (last != seenEvent) {
            seenEvent = last;
            cpuAtEvent = cpu;
        }
        // With 5000 ms, more than 5 s of processor time or 60 s of wall time since the last event
        // counts as a hang.
        if (!g->failed && (cpu - cpuAtEvent > o.hangMs || nowMs() - last > 12 * qint64(o.hangMs))) {
            char why[160];
            std::snprintf(why, sizeof why, "hang: no event processed for %d ms of processor time or %d ms of waiting (the stack of the program follows)",
                          o.hangMs, 12 * o.hangMs);
            report(why);
            // The sanitizer prints the stack where it hangs when it catches this.
            ::kill(child, SIGSEGV);
            for (int i = 0; i < 50 && ::waitpid(child, &status, WNOHANG) == 0; ++i)
                ::usleep(100 * 1000);
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            // 3 marks a hang, 1 a crash or failure, and 2 a set-up error.
            return 3;
        }
        ::usleep(100 * 1000);
    }
    // Only a clean exit returns 0; a child that already reported through fail gets no second
    // report, because failed is set.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return 0;
    char why[160];
    if (WIFSIGNALED(status))
        std::snprintf(why, sizeof why, "crash: the program died of signal %d (see above)", WTERMSIG(status));
    else
        std::snprintf(why, sizeof why, "crash: the program exited with status %d (a sanitizer's report is above)", WEXITSTATUS(status));
    // Does nothing when the child has already reported.
    report(why);
    return 1;
}
