#pragma once
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

namespace zorva {

class Form;
class Timer;

// Thrown by Runtime::end() to leave the running handler at once; the
// dispatcher catches it. Nothing else may catch it.
struct ProgramEnded {};

// Owns the forms of the program and the order of events:
// - one instance per form, created on first use (its Load runs then);
// - show activates, hide keeps state and timers, unload destroys;
// - handlers run one at a time; a timer tick that falls inside a running
//   handler is delivered right after it;
// - while a handler waits for work done off the GUI thread (a picture on its
//   way, a copy), the windows paint and take input, and the handlers that
//   input starts are held and run after the waiting handler, in order, each
//   only while its form is still loaded (docs/waits.md);
// - after a handler returns, a program with no visible form ends;
// - end() closes every window at once and runs no further handler.
class Runtime : public QObject {
    Q_OBJECT
public:
    static Runtime& instance();

    // Makes a form known under its name, so that windows of other libraries
    // can reach it by name. Forms used through the typed calls register themselves.
    template <class F> void add()
    {
        addFactory(F::Name, [] { return new F; });
    }
    // A form built elsewhere (a module loaded on first use); make may give
    // nullptr, and the form is then not there.
    void add(const QString& name, std::function<Form*()> make) { addFactory(name, std::move(make)); }

    template <class F> F& get()
    {
        add<F>();
        return static_cast<F&>(*get(QString::fromLatin1(F::Name)));
    }
    template <class F> F& show()
    {
        add<F>();
        return static_cast<F&>(*show(QString::fromLatin1(F::Name)));
    }
    template <class F> void hide()
    {
        if (auto* f = loaded(QString::fromLatin1(F::Name)))
            hide(f);
    }
    template <class F> void unload()
    {
        if (auto* f = loaded(QString::fromLatin1(F::Name)))
            unload(f);
    }
    template <class F> F* loaded() const { return static_cast<F*>(loaded(QString::fromLatin1(F::Name))); }

    // By name: nullptr when this program has no such form.
    Form* get(const QString& name);
    Form* show(const QString& name);
    Form* loaded(const QString& name) const;
    bool knows(const QString& name) const { return m_factories.contains(name); }
    QStringList formNames() const { return m_factories.keys(); }
    void hide(Form* f);
    void unload(Form* f);
    QList<Form*> loadedForms() const;
    // Unloaded and not yet deleted: its controls' events are no longer handled.
    bool isUnloaded(const Form* f) const;

    // Runs one event handler of `form` with the program's rules around it.
    // During a wait it is held and runs afterwards; it runs only while its
    // form is loaded, so it may use the form but must own anything else.
    void dispatch(Form* form, std::function<void()> handler);
    // A handler of no form (the program's start; a test acting as the user):
    // never held, it runs now, even during a wait.
    void dispatch(const std::function<void()>& handler);
    bool inHandler() const { return m_depth > 0; }

    // Ends the program at once; never returns into the handler.
    [[noreturn]] void end();
    bool ended() const { return m_ended; }
    // Leaves the running handler if the program was ended meanwhile (during a
    // modal dialog, or by a handler nested in this one). Outside handlers a no-op.
    void leaveIfEnded() const;

    // What ending does to the process: the programs quit the event loop.
    void setQuit(std::function<void()> quit) { m_quit = std::move(quit); }

    // Tests: drop every form and forget that the program ended.
    void reset();

    // Timers report ticks through here so that none interrupts a running handler.
    void tick(Timer* t);

    // Brackets a wait that keeps the event loop running (see above).
    void beginWait();
    void endWait();
    bool waiting() const { return m_waits > 0; }

signals:
    void formLoaded(const QString& name);
    // A handler asked for a form this program does not have.
    void unknownForm(const QString& name);
    void programEnded();

private:
    Runtime() = default;
    void addFactory(const QString& name, std::function<Form*()> make);
    void terminate();
    struct Held {
        QPointer<Form> form;
        std::function<void()> handler;
    };
    void run(const std::function<void()>& handler);
    // Runs `handler` only while `form` is loaded: held or not, an unloaded
    // form's handlers are dropped.
    void runFor(const QPointer<Form>& form, const std::function<void()>& handler);
    void afterHandler();
    void runHeld();
    void dispatchTick(Timer* t);
    void deleteWhenFree(Form* f);

    QHash<QString, std::function<Form*()>> m_factories;
    QHash<QString, QPointer<Form>> m_forms;
    QList<QPointer<Timer>> m_pendingTicks;
    QList<Held> m_held;   // handlers that came during a wait
    QList<QPointer<Form>> m_unloaded;   // deleted later; reset() deletes what is left
    QList<QPointer<Form>> m_deleteAfterWait;   // unloaded during a wait, whose handler is below it
    std::function<void()> m_quit;
    int m_depth = 0;
    int m_waits = 0;
    bool m_ended = false;
    bool m_started = false;
};

inline Runtime& rt() { return Runtime::instance(); }

} // namespace zorva
