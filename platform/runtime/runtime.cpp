#include "platform/runtime/runtime.h"
#include "platform/controls/commondialog.h"
#include "platform/controls/controls.h"
#include "platform/runtime/form.h"
#include "platform/host/wait.h"

#include <QApplication>
#include <algorithm>
#include <exception>

namespace zorva {

namespace {
// A wait for a disk, a mount or a process (a picture, a copy) keeps the event
// loop turning; the handlers that input starts meanwhile wait for the one
// that waits, and it is left once it is over if the program ended meanwhile.
[[maybe_unused]] const bool waitsThroughRuntime = (setWaitHooks({.begins = [] { rt().beginWait(); }, .ends = [] { rt().endWait(); }, .over = [] { rt().leaveIfEnded(); }}), true);
// Timers hand their ticks to the runtime from the start, so none ever
// interrupts a running handler.
[[maybe_unused]] const bool ticksThroughRuntime = (Timer::setTickSink([](Timer* t) { rt().tick(t); }), true);
// A handler that opened a dialog is left once the program has ended.
[[maybe_unused]] const bool dialogsCheckEnd = (CommonDialog::setEndCheck([] { rt().leaveIfEnded(); }), true);
} // namespace

Runtime& Runtime::instance()
{
    static Runtime* r = new Runtime;   // lives as long as the process
    return *r;
}

void Runtime::addFactory(const QString& name, std::function<Form*()> make)
{
    if (!m_factories.contains(name))
        m_factories.insert(name, std::move(make));
}

Form* Runtime::loaded(const QString& name) const
{
    return m_forms.value(name).data();
}

QList<Form*> Runtime::loadedForms() const
{
    QList<Form*> out;
    for (const auto& f : m_forms)
        if (f)
            out << f.data();
    return out;
}

Form* Runtime::get(const QString& name)
{
    if (m_depth == 0) {
        // Touched from outside any handler (start-up, tests): Load still runs as one.
        Form* f = nullptr;
        run([&] { f = get(name); });
        return f;
    }
    if (m_ended)
        throw ProgramEnded{};
    if (Form* f = loaded(name))
        return f;
    const auto make = m_factories.value(name);
    if (!make) {
        emit unknownForm(name);
        return nullptr;
    }
    Form* f = make();
    if (!f)
        return nullptr;
    f->setObjectName(name);
    m_forms.insert(name, f);
    f->finishDeclaration();
    emit formLoaded(name);
    // Load is a handler of its own, run inside whatever caused the creation.
    ++m_depth;
    struct Leave {
        int& d;
        ~Leave() { --d; }
    } leave{m_depth};
    f->on_Form_Load();
    return f;
}

Form* Runtime::show(const QString& name)
{
    Form* f = get(name);
    if (!f)
        return nullptr;
    m_started = true;
    f->show();
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
        f->raise();
        f->activateWindow();
    }
    return f;
}

void Runtime::hide(Form* f)
{
    leaveIfEnded();
    f->hide();
}

void Runtime::unload(Form* f)
{
    leaveIfEnded();
    if (!f)
        return;
    const QString name = f->objectName();
    if (m_forms.value(name) != f)
        return;
    m_forms.remove(name);
    for (Timer* t : f->findChildren<Timer*>())
        t->stop();
    f->hide();
    // The handler that unloads its own form may go on with it.
    deleteWhenFree(f);
    m_unloaded.removeIf([](const QPointer<Form>& p) { return p.isNull(); });
    m_unloaded << f;
}

bool Runtime::isUnloaded(const Form* f) const
{
    return std::any_of(m_unloaded.begin(), m_unloaded.end(), [f](const QPointer<Form>& p) { return p.data() == f; });
}

void Runtime::dispatch(Form* form, std::function<void()> handler)
{
    Q_ASSERT(form);
    if (m_ended)
        return;
    if (m_waits > 0) {
        m_held << Held{form, std::move(handler)};
        return;
    }
    runFor(form, handler);
}

void Runtime::dispatch(const std::function<void()>& handler)
{
    run(handler);
}

void Runtime::runFor(const QPointer<Form>& form, const std::function<void()>& handler)
{
    if (form && !isUnloaded(form))
        run(handler);
}

void Runtime::run(const std::function<void()>& handler)
{
    if (m_ended)
        return;
    // Nothing may be thrown back through the toolkit's frames between a nested
    // handler and the one that caused it, so each level catches. A handler
    // left by End leaves its callers too: their next call into the runtime or
    // the host throws again (leaveIfEnded).
    {
        ++m_depth;
        struct Leave {
            int& d;
            ~Leave() { --d; }
        } leave{m_depth};
        try {
            handler();
        } catch (const ProgramEnded&) {
        } catch (const std::exception& e) {
            qCritical("%s: a handler failed and was left: %s", qPrintable(QCoreApplication::applicationName()), e.what());
        } catch (...) {
            qCritical("%s: a handler failed and was left", qPrintable(QCoreApplication::applicationName()));
        }
    }
    if (m_depth == 0)
        afterHandler();
}

void Runtime::afterHandler()
{
    if (m_ended)
        return;
    bool anyVisible = false;
    for (const auto& f : std::as_const(m_forms))
        if (f && f->isVisible())
            anyVisible = true;
    if (m_started && !anyVisible) {
        terminate();
        return;
    }
    // A handler of no form that ran during a wait outside any handler: what
    // is held waits for that wait.
    if (m_waits > 0)
        return;
    // Handlers held by a wait inside the handler, in the order they came;
    // then ticks that fell inside it, once each.
    runHeld();
    const auto pending = std::exchange(m_pendingTicks, {});
    for (const auto& t : pending)
        if (t && !m_ended)
            dispatchTick(t);
}

void Runtime::runHeld()
{
    while (!m_held.isEmpty() && !m_ended && m_waits == 0) {
        const Held h = m_held.takeFirst();
        runFor(h.form, h.handler);
    }
}

void Runtime::dispatchTick(Timer* t)
{
    if (!t->enabled())
        return;
    // A timer ticks for the form it lies on; one of no form (tests) is the program's.
    Form* form = nullptr;
    for (QObject* o = t->parent(); o && !form; o = o->parent())
        form = qobject_cast<Form*>(o);
    const QPointer<Timer> timer(t);
    auto tick = [timer] {
        if (timer && timer->enabled())
            emit timer->Tick();
    };
    if (form)
        dispatch(form, tick);
    else
        dispatch(tick);
}

void Runtime::beginWait()
{
    ++m_waits;
}

void Runtime::deleteWhenFree(Form* f)
{
    // A wait's own event loop would delete it under the waiting handler.
    if (m_waits > 0)
        m_deleteAfterWait << f;
    else
        f->deleteLater();
}

void Runtime::endWait()
{
    if (--m_waits > 0)
        return;
    for (const auto& f : std::exchange(m_deleteAfterWait, {}))
        if (f)
            f->deleteLater();
    // Outside any handler, what was held runs once the waiting code is done,
    // as after a handler.
    if (m_depth == 0 && (!m_held.isEmpty() || !m_pendingTicks.isEmpty()))
        QMetaObject::invokeMethod(this, [this] { if (m_depth == 0 && m_waits == 0) afterHandler(); }, Qt::QueuedConnection);
}

void Runtime::tick(Timer* t)
{
    if (m_ended)
        return;
    if (m_depth > 0 || m_waits > 0) {
        if (!m_pendingTicks.contains(t))
            m_pendingTicks << t;
        return;
    }
    dispatchTick(t);
}

void Runtime::end()
{
    terminate();
    throw ProgramEnded{};
}

void Runtime::leaveIfEnded() const
{
    if (m_ended && m_depth > 0)
        throw ProgramEnded{};
}

void Runtime::terminate()
{
    if (m_ended)
        return;
    m_ended = true;
    m_pendingTicks.clear();
    m_held.clear();
    const auto forms = std::exchange(m_forms, {});
    for (const auto& f : forms) {
        if (!f)
            continue;
        for (Timer* t : f->findChildren<Timer*>())
            t->stop();
        f->hide();
        deleteWhenFree(f);
        m_unloaded << f;
    }
    // Any dialog still open (a message box in a nested loop) goes too.
    if (qApp)
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible())
                w->close();
    emit programEnded();
    if (m_quit)
        m_quit();
}

void Runtime::reset()
{
    // Deleting a form may unload others (an owner takes its owned forms
    // along), and unloaded forms wait for an event loop that may never run
    // again: delete until nothing is left.
    while (!m_forms.isEmpty() || !m_unloaded.isEmpty()) {
        for (const auto& f : std::exchange(m_forms, {}))
            delete f.data();
        for (const auto& f : std::exchange(m_unloaded, {}))
            delete f.data();
    }
    m_pendingTicks.clear();
    m_held.clear();
    m_deleteAfterWait.clear();
    m_waits = 0;
    m_ended = false;
    m_started = false;
    m_depth = 0;
}

} // namespace zorva
