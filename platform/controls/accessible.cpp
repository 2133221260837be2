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
#include <algorithm>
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
    // Other libraries ask too, for objects still being built or torn down:
    // only the suite's own classes are touched.
    if (!className.startsWith(QLatin1String("zorva::")) || !o || !o->isWidgetType())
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

bool isBox(QWidget* w)
{
    return qobject_cast<QAbstractScrollArea*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QLineEdit*>(w)
        || qobject_cast<QAbstractSlider*>(w);
}

// A box of the form's own, not the scroll bar or list inside another box.
bool isUnnamedBox(QWidget* w, QWidget* form)
{
    if (!w->accessibleName().isEmpty() || !isBox(w))
        return false;
    for (QWidget* p = w->parentWidget(); p && p != form; p = p->parentWidget())
        if (isBox(p))
            return false;
    return true;
}

// How far (in pixels) a label may stand from the box it names.
constexpr int Reach = 40;

// Shown at the same time: on the same tab page, say, not on two of them.
bool shownTogether(QWidget* a, QWidget* b)
{
    for (QWidget* c = a->parentWidget(); c; c = c->parentWidget())
        if (c->isAncestorOf(b))
            return a->isVisibleTo(c) && b->isVisibleTo(c);
    return false;
}

QRect inForm(QWidget* w, QWidget* form)
{
    return QRect(w->mapTo(form, QPoint(0, 0)), w->size());
}

// The label that names a box: one left of it on its line before one above
// it (straight or to the left); then the nearest; then a plain caption
// before a label that answers clicks; then the first in reading order.
Label* namingLabel(QWidget* box, QWidget* form)
{
    const QRect b = inForm(box, form);
    Label* best = nullptr;
    std::tuple<int, int, bool, int> bestKey{2, Reach + 1, true, 0};
    for (Label* l : form->findChildren<Label*>()) {
        if (!shownTogether(l, box) || withoutAccessKey(l->caption()).trimmed().isEmpty())
            continue;
        const QRect r = inForm(l, form);
        const int dx = qMax(0, b.left() - r.right());
        const int dy = qMax(0, b.top() - r.bottom());
        int side = 2;
        int d = Reach + 1;
        // Labels of the era may reach into the box they name, or run tall.
        if (r.left() < b.left() && r.right() < b.left() + b.width() / 2 && r.top() < b.bottom() && r.bottom() > b.top()) {
            side = 0;
            d = dx + qAbs(r.top() - b.top()) / 2;
        } else if (r.bottom() < b.top() + 4 && r.left() < b.right() && r.right() > b.left() - Reach) {
            side = 1;
            d = qMax(dx, dy);
        }
        const std::tuple<int, int, bool, int> key{side, d, l->clickable(), r.left()};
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
    QList<QWidget*> boxes;
    for (QWidget* w : form->findChildren<QWidget*>())
        if (isUnnamedBox(w, form))
            boxes << w;
    // Top to bottom: a column of boxes under one label ("Reminders:") all
    // take its name.
    std::sort(boxes.begin(), boxes.end(), [form](QWidget* a, QWidget* b) { return inForm(a, form).top() < inForm(b, form).top(); });
    for (QWidget* w : std::as_const(boxes)) {
        if (Label* l = namingLabel(w, form)) {
            QString name = withoutAccessKey(l->caption()).trimmed();
            if (name.endsWith(QLatin1Char(':')))
                name.chop(1);
            w->setAccessibleName(name);
            continue;
        }
        const QRect b = inForm(w, form);
        for (QWidget* above : std::as_const(boxes)) {
            const QRect a = inForm(above, form);
            if (above != w && !above->accessibleName().isEmpty() && above->parentWidget() == w->parentWidget()
                && qAbs(a.left() - b.left()) <= 4 && a.bottom() < b.top() && b.top() - a.bottom() <= Reach
                && above->metaObject() == w->metaObject()) {
                w->setAccessibleName(above->accessibleName());
                break;
            }
        }
    }
    // An editable combo box's own text field goes by the box's name.
    for (QComboBox* c : form->findChildren<QComboBox*>())
        if (c->lineEdit() && c->lineEdit()->accessibleName().isEmpty())
            c->lineEdit()->setAccessibleName(c->accessibleName());
}

} // namespace zorva
