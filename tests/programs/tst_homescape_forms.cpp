// Every window that Homescape opens by name is one that Homescape holds, so
// no button or menu entry of it can silently do nothing.
//
// Each window Homescape holds is opened in turn, and every event of each of
// its named controls (clicks, menu entries, timer ticks, changes, ...) is
// raised once, in a fresh program; whatever the handlers ask the runtime to
// show is recorded. Nothing here lists windows or controls: a new window or
// button is explored as soon as it is registered.
#include "fakehost.h"
#include "standin.h"
#include "testmain.h"
#include "platform/zorva.h"
#include "programs/homescape/forms.h"

#include <QAction>
#include <QDir>
#include <QMap>
#include <QMetaMethod>
#include <QSet>
#include <QTemporaryDir>
#include <memory>

using namespace zorva;

namespace {

// One event a person can cause: a signal of a named control.
struct Trigger {
    QPointer<QObject> sender;
    QMetaMethod signal;
    QString where;   // "Form11.Command7 Click"
};

bool ownSignal(const QMetaObject* declaredIn)
{
    return QByteArray(declaredIn->className()).startsWith("zorva::");
}

QList<Trigger> triggersOf(Form* form)
{
    QList<Trigger> out;
    QList<QObject*> objects{form};
    objects += form->findChildren<QObject*>();
    for (QObject* o : objects) {
        if (o->objectName().isEmpty())
            continue;
        const QString name = o == form ? QStringLiteral("form") : o->objectName();
        if (auto* a = qobject_cast<QAction*>(o)) {
            if (!a->menu())
                out << Trigger{o, QMetaMethod::fromSignal(&QAction::triggered), form->objectName() + '.' + name + " Click"};
            continue;
        }
        // The events the suite's controls raise are the signals of its own classes.
        for (const QMetaObject* m = o->metaObject(); m && ownSignal(m); m = m->superClass()) {
            for (int i = m->methodOffset(); i < m->methodCount(); ++i) {
                const QMetaMethod s = m->method(i);
                if (s.methodType() == QMetaMethod::Signal)
                    out << Trigger{o, s, form->objectName() + '.' + name + ' ' + QString::fromLatin1(s.name())};
            }
        }
    }
    return out;
}

// Raises a signal with each of its arguments at a default value, or at `n`
// for whole numbers (a key code, a mouse button).
void raise(const Trigger& t, int n)
{
    std::vector<std::unique_ptr<void, std::function<void(void*)>>> values;
    QGenericArgument args[10];
    for (int i = 0; i < t.signal.parameterCount() && i < 10; ++i) {
        const QMetaType type = t.signal.parameterMetaType(i);
        void* v = type.create();
        if (type.id() == QMetaType::Int)
            *static_cast<int*>(v) = n;
        values.emplace_back(v, [type](void* p) { type.destroy(p); });
        args[i] = QGenericArgument(type.name(), v);
    }
    t.signal.invoke(t.sender, Qt::DirectConnection, args[0], args[1], args[2], args[3], args[4], args[5], args[6],
                    args[7], args[8], args[9]);
}

bool takesNumbers(const QMetaMethod& m)
{
    for (int i = 0; i < m.parameterCount(); ++i)
        if (m.parameterType(i) == QMetaType::Int)
            return true;
    return false;
}

// What the handlers asked the runtime to show: name -> where from.
struct Requests {
    QMap<QString, QStringList> known;
    QMap<QString, QStringList> unknown;
};

Requests explore(const QString& startForm)
{
    Requests r;
    QString where;
    const auto loaded = QObject::connect(&rt(), &Runtime::formLoaded, [&](const QString& name) {
        if (!where.isEmpty() && !r.known[name].contains(where))
            r.known[name] << where;
    });
    const auto unknown = QObject::connect(&rt(), &Runtime::unknownForm, [&](const QString& name) {
        if (!r.unknown[name].contains(where))
            r.unknown[name] << where;
    });

    const auto fresh = [&]() -> Form* {
        rt().reset();
        where = startForm + QStringLiteral(".form Load");
        return rt().show(startForm);
    };
    // One program for as many events as it lasts: a fresh one only when the
    // window went away or the program ended.
    test::HostScope scope;
    Form* f = fresh();
    // A window whose module cannot be loaded here (the browser) has nothing to explore.
    if (!f) {
        QObject::disconnect(loaded);
        QObject::disconnect(unknown);
        return r;
    }
    const int count = int(triggersOf(f).size());
    for (int i = 0; i < count; ++i) {
        for (int n : {0, 1, 13}) {   // nothing; a left button; the Enter key
            if (rt().ended() || rt().loaded(startForm) != f)
                f = fresh();
            if (!f)
                break;
            const QList<Trigger> triggers = triggersOf(f);
            if (i >= triggers.size())
                break;
            const Trigger& t = triggers[i];
            if (n != 0 && !takesNumbers(t.signal))
                break;
            where = t.where;
            rt().dispatch([&] { raise(t, n); });
            QCoreApplication::processEvents();
            where.clear();
            // The windows it opened go again, so that the next event's show as new.
            for (Form* other : rt().loadedForms())
                if (other != f)
                    rt().unload(other);
        }
    }
    QObject::disconnect(loaded);
    QObject::disconnect(unknown);
    return r;
}

} // namespace

class TestHomescapeForms : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Handlers may create files in the current folder: keep them out of the build.
        QVERIFY(m_dir.isValid());
        QDir::setCurrent(m_dir.path());
        // The browser window lives in a module that this test does not load
        // (its own tests do); an empty window stands in for it under its name.
        rt().add<test::StandIn<"frmBrowser">>();
        homescape::registerForms();
        QStringList names = rt().formNames();
        names.sort();
        for (const QString& name : names)
            m_requests.insert(name, explore(name));
    }

    void everyFormShownIsRegistered()
    {
        QMap<QString, QStringList> missing;
        for (const Requests& r : std::as_const(m_requests))
            for (auto it = r.unknown.cbegin(); it != r.unknown.cend(); ++it)
                missing[it.key()] += it.value();
        QStringList lines;
        for (auto it = missing.cbegin(); it != missing.cend(); ++it)
            lines << QStringLiteral("  %1, shown by %2").arg(it.key(), it.value().join(QStringLiteral(", ")));
        if (!missing.isEmpty())
            qWarning("Homescape shows %lld window(s) it does not hold: %s\n%s", qlonglong(missing.size()),
                     qPrintable(QStringList(missing.keys()).join(QStringLiteral(" "))), qPrintable(lines.join('\n')));
        QCOMPARE(QStringList(missing.keys()), QStringList());
    }

    void theExplorationFindsTheDesktopsWindows()
    {
        // A check on the test itself: the desktop's menu entries and buttons are reached.
        const Requests& desk = m_requests.value("Form11");
        for (const char* name : {"Form6", "frmAbout", "Form3", "Form2", "Form1"})
            QVERIFY2(desk.known.contains(name), name);
        QVERIFY(m_requests.value("frmAbout").known.contains("Dialog"));
    }

    void everyFormIsReachableFromTheSplash()
    {
        // A window that nothing opens is dead weight, or a name that went wrong.
        QSet<QString> reached{"Form5"};
        QStringList todo{"Form5"};
        while (!todo.isEmpty()) {
            const Requests& r = m_requests.value(todo.takeFirst());
            for (const QString& name : r.known.keys())
                if (!reached.contains(name)) {
                    reached << name;
                    todo << name;
                }
        }
        QStringList unreached;
        for (const QString& name : m_requests.keys())
            if (!reached.contains(name))
                unreached << name;
        QCOMPARE(unreached, QStringList());
    }

private:
    QTemporaryDir m_dir;
    QMap<QString, Requests> m_requests;
};

ZORVA_TEST_MAIN(TestHomescapeForms, .title = "Zorva Homescape", .major = 11, .minor = 10, .revision = 8050)
#include "tst_homescape_forms.moc"
