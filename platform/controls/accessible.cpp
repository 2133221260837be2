#include "platform/controls/accessible.h"
#include "platform/controls/frame.h"
#include "platform/controls/label.h"
#include "platform/controls/surface.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLineEdit>
#include <tuple>

namespace zorva {

namespace {

bool clickConnected(QObject* o)
{
    if (auto* l = qobject_cast<Label*>(o))
        return l->clickable();
    if (auto* f = qobject_cast<Frame*>(o))
        return f->clickable();
    if (auto* s = qobject_cast<Surface*>(o))
        return s->clickable();
    return false;
}

// Labels, frames and surfaces that answer a click can be pressed by an
// assistive tool as by the mouse.
class SuiteAccessible : public QAccessibleWidget {
public:
    SuiteAccessible(QWidget* w, QAccessible::Role r) : QAccessibleWidget(w, r) {}
    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (clickConnected(widget()) && widget()->isEnabled())
            names.prepend(pressAction());
        return names;
    }
    void doAction(const QString& name) override
    {
        if (name == pressAction() && clickConnected(widget()) && widget()->isEnabled())
            QMetaObject::invokeMethod(widget(), "Click");
        else
            QAccessibleWidget::doAction(name);
    }
};

class LabelAccessible : public SuiteAccessible {
public:
    explicit LabelAccessible(Label* l) : SuiteAccessible(l, QAccessible::StaticText) {}
    QString text(QAccessible::Text t) const override
    {
        const auto* l = static_cast<const Label*>(widget());
        if (t == QAccessible::Name)
            return widget()->accessibleName().isEmpty() ? withoutAccessKey(l->caption()) : widget()->accessibleName();
        if (t == QAccessible::Accelerator) {
            const QKeySequence k = QKeySequence::mnemonic(l->caption());
            return k.toString(QKeySequence::NativeText);
        }
        return SuiteAccessible::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = SuiteAccessible::state();
        s.readOnly = true;
        return s;
    }
};

// A frame with a border or caption groups its controls; a borderless one
// is only a coloured panel.
class FrameAccessible : public SuiteAccessible {
public:
    explicit FrameAccessible(Frame* f) : SuiteAccessible(f, QAccessible::Grouping) {}
    QAccessible::Role role() const override
    {
        const auto* f = static_cast<const Frame*>(widget());
        return f->border() || !f->caption().isEmpty() ? QAccessible::Grouping : QAccessible::Pane;
    }
};

// A form's client area holds its controls; a picture box shows a picture or
// is drawn on.
class SurfaceAccessible : public SuiteAccessible {
public:
    explicit SurfaceAccessible(Surface* s) : SuiteAccessible(s, QAccessible::Canvas) {}
    QAccessible::Role role() const override
    {
        const auto* s = static_cast<const Surface*>(widget());
        if (s->objectName() == QLatin1String("client"))
            return QAccessible::Client;
        return s->picture().isNull() ? QAccessible::Canvas : QAccessible::Graphic;
    }
};

QAccessibleInterface* factory(const QString& className, QObject* o)
{
    if (!o || !o->isWidgetType())
        return nullptr;
    // A form is a window to assistive tools, named by its caption.
    if (className == QLatin1String("zorva::Form") && static_cast<QWidget*>(o)->isWindow())
        return new QAccessibleWidget(static_cast<QWidget*>(o), QAccessible::Window);
    if (className == QLatin1String("zorva::Label"))
        return new LabelAccessible(static_cast<Label*>(o));
    if (className == QLatin1String("zorva::Frame"))
        return new FrameAccessible(static_cast<Frame*>(o));
    if (className == QLatin1String("zorva::Surface"))
        return new SurfaceAccessible(static_cast<Surface*>(o));
    return nullptr;
}

bool isUnnamedBox(QWidget* w)
{
    if (!w->accessibleName().isEmpty())
        return false;
    return qobject_cast<QAbstractScrollArea*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QLineEdit*>(w)
        || qobject_cast<QAbstractSlider*>(w);
}

// How far (in pixels) a label may stand from the box it names.
constexpr int Reach = 40;

QRect inForm(QWidget* w, QWidget* form)
{
    return QRect(w->mapTo(form, QPoint(0, 0)), w->size());
}

// The label that names a box: the nearest one left of it on its line or
// above it (straight or to the left); of equally near ones, a plain caption
// before a label that answers clicks, then the first in reading order.
Label* namingLabel(QWidget* box, QWidget* form)
{
    const QRect b = inForm(box, form);
    Label* best = nullptr;
    std::tuple<int, bool, int> bestKey{Reach + 1, true, 0};
    for (Label* l : form->findChildren<Label*>()) {
        if (!l->isVisibleTo(form) || withoutAccessKey(l->caption()).trimmed().isEmpty())
            continue;
        const QRect r = inForm(l, form);
        const int dx = qMax(0, b.left() - r.right());
        const int dy = qMax(0, b.top() - r.bottom());
        int d = Reach + 1;
        // Labels of the era may reach into the box they name.
        if (r.left() < b.left() && r.right() < b.left() + b.width() / 2 && r.top() < b.bottom() && r.bottom() > b.top())
            d = dx;
        else if (r.bottom() < b.top() + 4 && r.left() < b.right() && r.right() > b.left() - Reach)
            d = qMax(dx, dy);
        const std::tuple<int, bool, int> key{d, l->clickable(), r.left()};
        if (d <= Reach && key < bestKey) {
            bestKey = key;
            best = l;
        }
    }
    return best;
}

} // namespace

void installAccessibility()
{
    static const bool installed = (QAccessible::installFactory(factory), true);
    Q_UNUSED(installed);
}

void nameBoxesAfterLabels(QWidget* form)
{
    for (QWidget* w : form->findChildren<QWidget*>()) {
        if (!isUnnamedBox(w))
            continue;
        if (Label* l = namingLabel(w, form)) {
            QString name = withoutAccessKey(l->caption()).trimmed();
            if (name.endsWith(QLatin1Char(':')))
                name.chop(1);
            w->setAccessibleName(name);
        }
    }
}

} // namespace zorva
