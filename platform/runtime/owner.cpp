#include "platform/runtime/owner.h"
#include "platform/runtime/form.h"
#include "platform/runtime/runtime.h"

#include <QEvent>
#include <QPointer>
#include <QWindow>

namespace zorva {

namespace {

// Lives in the owned form; unloads it when its owner is unloaded. Holds
// plain widgets: a form being destroyed is no longer a Form.
class OwnerWatch : public QObject {
public:
    OwnerWatch(Form& owned, Form& owner) : QObject(&owned), m_owned(&owned), m_owner(&owner)
    {
        setObjectName(QStringLiteral("ownerWatch"));
        owner.installEventFilter(this);
    }
    ~OwnerWatch() override
    {
        if (m_owner)
            m_owner->removeEventFilter(this);
    }
    Form* owner() const { return qobject_cast<Form*>(m_owner.data()); }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        // Once the program has ended every form goes anyway, and unloading
        // would leave through the toolkit's frames.
        if (o != m_owner.data() || e->type() != QEvent::Hide || rt().ended())
            return false;
        // Unloading hides the form after the runtime has let go of it; a plain hide keeps it.
        Form* owned = qobject_cast<Form*>(m_owned.data());
        const QWidget* loadedOwner = rt().loaded(m_owner->objectName());
        if (owned && loadedOwner != m_owner.data())
            rt().unload(owned);
        return false;
    }

private:
    QPointer<QWidget> m_owned;
    QPointer<QWidget> m_owner;
};

OwnerWatch* watchOf(const Form& f)
{
    return f.findChild<OwnerWatch*>(QStringLiteral("ownerWatch"), Qt::FindDirectChildrenOnly);
}

} // namespace

void showOwned(Form& form, Form& owner)
{
    if (&form == &owner)
        return;
    delete watchOf(form);
    new OwnerWatch(form, owner);
    form.winId();
    owner.winId();
    QWindow* w = form.windowHandle();
    if (w && w->transientParent() != owner.windowHandle()) {
        w->setTransientParent(owner.windowHandle());
        // The window manager reads the owner when the window is mapped.
        if (form.isVisible())
            form.hide();
    }
    rt().show(form.objectName());
}

Form* ownerOf(const Form& form)
{
    const OwnerWatch* w = watchOf(form);
    return w ? w->owner() : nullptr;
}

} // namespace zorva
