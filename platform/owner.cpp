#include "owner.h"
#include "form.h"
#include "runtime.h"

#include <QEvent>
#include <QPointer>
#include <QWindow>

namespace zorva {

namespace {

// Lives in the owned form; unloads it when its owner is unloaded.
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
    Form* owner() const { return m_owner; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        // Unloading hides the form after the runtime has let go of it; a plain hide keeps it.
        if (o == m_owner && e->type() == QEvent::Hide && m_owned
            && rt().loaded(m_owner->objectName()) != m_owner.data())
            rt().unload(m_owned);
        return false;
    }

private:
    QPointer<Form> m_owned;
    QPointer<Form> m_owner;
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
