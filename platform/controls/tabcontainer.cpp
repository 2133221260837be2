/*
 * Lays out, paints and drives a multi-row tab strip whose pages each cover the whole widget and
 * are shown one at a time. Selection changes only in setCurrentIndex, which swaps page visibility,
 * notifies accessibility and emits currentChanged; mouse presses, arrow keys, Ctrl shortcuts and
 * access letters all go through it. Geometry flows from slotRect, which places a tab by column and
 * by shownRow, into tabRect, tabAt and paintEvent. Tabs are not widgets, so an accessibility
 * factory gives the container a page-tab-list interface. Its first children are small per-tab
 * interfaces, followed by the page widgets.
 */
#include "platform/controls/tabcontainer.h"
#include "platform/controls/controls.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QShortcut>
#include <QStyleOptionFocusRect>

namespace zorva {

namespace {

// One tab as the accessibility layer sees it: a page tab inside the container.
class TabItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // Holds a guarded pointer and an index rather than a tab object. The interface turns invalid
    // once the container is destroyed or the tab count drops to the index or below.
    TabItemAccessible(TabContainer* c, int index) : m_container(c), m_index(index) {}

    void* interface_cast(QAccessible::InterfaceType t) override
    {
        // Only the action interface is offered, so assistive tools can press a tab.
        return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    bool isValid() const override { return m_container && m_index < m_container->count(); }
    // Having no object of its own is how the container's indexOfChild tells a tab interface from a
    // page.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_container ? m_container->window()->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_container); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        if (t == QAccessible::Name)
            return withoutAccessKey(m_container->caption(m_index));
        if (t == QAccessible::Accelerator) {
            // The accelerator is the mnemonic key sequence Qt derives from the '&' marker in the
            // caption, written in the platform's notation.
            const QKeySequence k = QKeySequence::mnemonic(m_container->caption(m_index));
            return k.toString(QKeySequence::NativeText);
        }
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect r = m_container->tabRect(m_index);
        // tabRect is in container coordinates; accessibility expects screen coordinates.
        return QRect(m_container->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::PageTab; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.selectable = true;
        s.focusable = true;
        s.selected = m_container->currentIndex() == m_index;
        // Only the selected tab can report focus, and only while the container itself holds it.
        s.focused = s.selected && m_container->hasFocus();
        s.invisible = !m_container->isVisible();
        s.disabled = !m_container->isEnabled();
        return s;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        // Pressing selects the tab; setCurrentIndex does nothing if the tab is already current.
        if (isValid() && name == pressAction())
            m_container->setCurrentIndex(m_index);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<TabContainer> m_container;
    int m_index;
};

// The container: a page tab list whose first children are its tabs, then its pages.
class TabContainerAccessible : public QAccessibleWidget {
public:
    explicit TabContainerAccessible(TabContainer* w) : QAccessibleWidget(w, QAccessible::PageTabList) {}
    ~TabContainerAccessible() override
    {
        // Tab interfaces are registered with the accessibility cache, so they are deleted through
        // it by id.
        for (QAccessible::Id id : std::as_const(m_tabs))
            QAccessible::deleteAccessibleInterface(id);
    }
    TabContainer* container() const { return static_cast<TabContainer*>(widget()); }

    // Tabs take child indices 0 to count-1, and the children QAccessibleWidget finds follow,
    // shifted by count; with 3 tabs its child 0 becomes index 3.
    int childCount() const override { return container()->count() + QAccessibleWidget::childCount(); }
    QAccessibleInterface* child(int index) const override
    {
        const int tabs = container()->count();
        if (index < 0)
            return nullptr;
        if (index >= tabs)
            return QAccessibleWidget::child(index - tabs);
        // Tab interfaces are made on first request and reused by id afterwards; m_tabs is mutable
        // because child() is const.
        if (QAccessible::Id id = m_tabs.value(index))
            return QAccessible::accessibleInterface(id);
        auto* t = new TabItemAccessible(container(), index);
        m_tabs.insert(index, QAccessible::registerAccessibleInterface(t));
        return t;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // An object-less page tab is looked up in the cache of tab interfaces; any other child is
        // a widget child offset by the tab count.
        if (child && child->role() == QAccessible::PageTab && !child->object()) {
            for (auto it = m_tabs.cbegin(); it != m_tabs.cend(); ++it)
                if (QAccessible::accessibleInterface(it.value()) == child)
                    return it.key();
            return -1;
        }
        const int i = QAccessibleWidget::indexOfChild(child);
        return i < 0 ? -1 : i + container()->count();
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        // A point on a tab maps to that tab; anywhere else the widget's own children answer.
        const int tab = container()->tabAt(container()->mapFromGlobal(QPoint(x, y)));
        return tab >= 0 ? child(tab) : QAccessibleWidget::childAt(x, y);
    }
    QAccessibleInterface* focusChild() const override
    {
        // While the container has focus, focus is reported on the current tab rather than on the
        // container.
        if (container()->hasFocus() && container()->currentIndex() >= 0)
            return child(container()->currentIndex());
        return QAccessibleWidget::focusChild();
    }

private:
    mutable QHash<int, QAccessible::Id> m_tabs;
};

QAccessibleInterface* accessibleFactory(const QString& className, QObject* object)
{
    // Matched by the meta-object class name, which includes the namespace. Returning nullptr
    // leaves every other object to the other factories.
    if (className == QLatin1String("zorva::TabContainer") && object && object->isWidgetType())
        return new TabContainerAccessible(static_cast<TabContainer*>(object));
    return nullptr;
}

QChar accessLetter(const QString& caption)
{
    // Finds the first '&' followed by something other than '&' and returns that character in upper
    // case, skipping each '&&' pair whole. "Save && &Quit" gives 'Q'; no marker, or a trailing
    // '&', gives a null QChar.
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != QLatin1Char('&'))
            continue;
        if (caption[i + 1] != QLatin1Char('&'))
            return caption[i + 1].toUpper();
        ++i;
    }
    return {};
}

} // namespace

TabContainer::TabContainer(QWidget* parent) : QWidget(parent)
{
    // A function-local static, so the factory is installed once, by the first container built.
    static const bool factoryInstalled = (QAccessible::installFactory(accessibleFactory), true);
    Q_UNUSED(factoryInstalled);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_KeyboardFocusChange);

    struct Key {
        QKeySequence seq;
        int by;
    };
    // Shift+Tab is listed both as Backtab and as Tab so either form of the key steps back.
    for (const Key& k : {Key{QKeySequence(Qt::CTRL | Qt::Key_Tab), 1}, Key{QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1},
                         Key{QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), -1},
                         Key{QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1}, Key{QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1}}) {
        auto* s = new QShortcut(k.seq, this);
        // These fire only while focus is on the container or on a control inside it.
        s->setContext(Qt::WidgetWithChildrenShortcut);
        const int by = k.by;
        connect(s, &QShortcut::activated, this, [this, by] { step(by); });
    }
}

QWidget* TabContainer::addTab(const QString& caption)
{
    auto* page = new QWidget(this);
    // Names start at 1, so the first tab's page is page1.
    page->setObjectName(QStringLiteral("page%1").arg(m_tabs.size() + 1));
    page->setAccessibleName(withoutAccessKey(caption));
    // A page covers the whole container, tab strip included; resizeEvent keeps it so.
    page->setGeometry(rect());
    // Hidden until selected. The first tab added is selected at once; later tabs stay hidden.
    page->setVisible(false);
    m_tabs.append(Tab{caption, page});
    // Access letters are recomputed over all tabs so that a new letter gets its shortcut.
    rebuildShortcuts();
    if (m_current < 0)
        setCurrentIndex(0);
    update();
    return page;
}

void TabContainer::setTabsPerRow(int n)
{
    m_perRow = qMax(1, n);
    update();
}

int TabContainer::rows() const
{
    // Ceiling division: 7 tabs at 3 per row need 3 rows. With no tabs it is still one row, so the
    // strip keeps its height.
    return m_tabs.isEmpty() ? 1 : int((m_tabs.size() + m_perRow - 1) / m_perRow);
}

void TabContainer::setTabHeight(int pixels)
{
    m_tabHeight = qMax(1, pixels);
    update();
}

void TabContainer::setCurrentIndex(int index)
{
    // Out-of-range and repeated selections return early, so they send no event and no signal.
    if (index < 0 || index >= count() || index == m_current)
        return;
    const int old = m_current;
    m_current = index;
    // Show the new page before hiding the old one, so focus has somewhere to go.
    m_tabs[index].page->setVisible(true);
    if (old >= 0) {
        QWidget* oldPage = m_tabs[old].page;
        // If focus sits inside the page about to be hidden, it first moves to the container rather
        // than being lost.
        if (oldPage->isAncestorOf(QApplication::focusWidget()))
            setFocus(Qt::OtherFocusReason);
        oldPage->setVisible(false);
    }
    update();
    if (QAccessible::isActive()) {
        // The child index is the tab's index, which matches its accessible child index. The event
        // is Focus when the container holds focus, Selection otherwise.
        QAccessibleEvent ev(this, hasFocus() ? QAccessible::Focus : QAccessible::Selection);
        ev.setChild(index);
        QAccessible::updateAccessibility(&ev);
    }
    emit currentChanged(index);
}

int TabContainer::shownRow(int index) const
{
    const int n = rows();
    const int row = index / m_perRow;
    // With nothing selected, the last row is treated as the selected one.
    const int selected = m_current < 0 ? n - 1 : m_current / m_perRow;
    // The selected row comes next to the page; the others keep their cyclic order.
    return ((row - selected + n - 1) % n + n) % n;
}

QRect TabContainer::slotRect(int index) const
{
    const int col = index % m_perRow;
    const int w = width();
    // Both edges are derived from the full width, so rounding does not accumulate; width 100 in 3
    // columns gives edges 0, 33, 66 and 100.
    const int x0 = col * w / m_perRow;
    const int x1 = (col + 1) * w / m_perRow;
    return QRect(x0, shownRow(index) * m_tabHeight, x1 - x0, m_tabHeight);
}

QRect TabContainer::tabRect(int index) const
{
    if (index < 0 || index >= count())
        return {};
    QRect r = slotRect(index);
    // The selected tab grows 2 pixels left, right and up and 1 pixel down so it overlaps the page
    // edge; clipping keeps edge tabs inside the widget.
    if (index == m_current)
        r.adjust(-2, -2, 2, 1);
    return r.intersected(rect());
}

int TabContainer::tabAt(QPoint p) const
{
    // The selected tab is tested first because its enlarged rect overlaps its neighbours' slots.
    if (m_current >= 0 && tabRect(m_current).contains(p))
        return m_current;
    for (int i = 0; i < count(); ++i)
        if (slotRect(i).contains(p))
            return i;
    return -1;
}

void TabContainer::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPalette& pal = palette();
    const QColor light = pal.color(QPalette::Light);
    const QColor dark = pal.color(QPalette::Dark);
    const QColor shadow = pal.color(QPalette::Shadow);
    const QColor face = pal.color(QPalette::Window);

    // The page: raised, light at the top and left, dark at the bottom and right.
    const QRect body(0, rows() * m_tabHeight, width(), height() - rows() * m_tabHeight);
    p.setPen(light);
    p.drawLine(body.left(), body.top(), body.right() - 1, body.top());
    p.drawLine(body.left(), body.top(), body.left(), body.bottom() - 1);
    p.setPen(shadow);
    p.drawLine(body.left(), body.bottom(), body.right(), body.bottom());
    p.drawLine(body.right(), body.top(), body.right(), body.bottom());
    p.setPen(dark);
    p.drawLine(body.left() + 1, body.bottom() - 1, body.right() - 1, body.bottom() - 1);
    p.drawLine(body.right() - 1, body.top() + 1, body.right() - 1, body.bottom() - 1);

    auto drawTab = [&](int i) {
        const bool selected = i == m_current;
        QRect r = slotRect(i);
        if (selected)
            r.adjust(-2, -2, 2, 1);
        // A selected tab's fill reaches its bottom edge; an unselected tab leaves a 1-pixel gap
        // above the page line.
        p.fillRect(r.adjusted(1, 1, -1, selected ? 0 : -1), face);
        const int bottom = selected ? r.bottom() : r.bottom() - 1;
        p.setPen(light);
        p.drawLine(r.left(), r.top() + 2, r.left(), bottom);
        p.drawPoint(r.left() + 1, r.top() + 1);
        p.drawLine(r.left() + 2, r.top(), r.right() - 2, r.top());
        p.setPen(shadow);
        p.drawPoint(r.right() - 1, r.top() + 1);
        p.drawLine(r.right(), r.top() + 2, r.right(), bottom);
        p.setPen(dark);
        p.drawLine(r.right() - 1, r.top() + 2, r.right() - 1, bottom);
        if (selected)
            p.fillRect(QRect(r.left() + 1, body.top(), r.width() - 3, 2), face);

        p.setPen(pal.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
        const QRect text = r.adjusted(3, selected ? 2 : 1, -3, -1);
        // Measured without the access-key marker, which is not drawn as a character.
        const int wide = p.fontMetrics().horizontalAdvance(withoutAccessKey(m_tabs[i].caption));
        if (wide > text.width()) {
            // A caption wider than its tab is drawn narrower rather than cut off.
            p.save();
            p.translate(text.left(), 0);
            // Scales horizontally only: a 120-pixel caption in a 90-pixel text area is drawn at
            // 0.75 of its width and at full height.
            p.scale(qreal(text.width()) / wide, 1);
            p.drawText(QRect(0, text.top(), wide, text.height()), Qt::AlignCenter | Qt::TextShowMnemonic | Qt::TextSingleLine,
                       m_tabs[i].caption);
            p.restore();
        } else {
            p.drawText(text, Qt::AlignCenter | Qt::TextShowMnemonic | Qt::TextSingleLine, m_tabs[i].caption);
        }
        if (selected && hasFocus()) {
            QStyleOptionFocusRect fr;
            fr.initFrom(this);
            const QRect used = p.fontMetrics().boundingRect(text, Qt::AlignCenter | Qt::TextShowMnemonic, m_tabs[i].caption);
            // The focus rect hugs the caption but never crosses the tab's borders.
            fr.rect = used.adjusted(-2, -1, 2, 1).intersected(r.adjusted(2, 2, -2, -1));
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &fr, &p, this);
        }
    };
    // Unselected tabs are drawn first so the enlarged selected tab is painted over them.
    for (int i = 0; i < count(); ++i)
        if (i != m_current)
            drawTab(i);
    if (m_current >= 0)
        drawTab(m_current);
}

void TabContainer::mousePressEvent(QMouseEvent* e)
{
    // The host's tab controls switch pages as the button goes down.
    const int tab = e->button() == Qt::LeftButton ? tabAt(e->position().toPoint()) : -1;
    if (tab < 0) {
        // An ignored press goes on to the parent widget.
        e->ignore();
        return;
    }
    // The page switches on press, and the press also takes focus so the focus rect shows.
    setCurrentIndex(tab);
    setFocus(Qt::MouseFocusReason);
    update();
}

void TabContainer::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        // The arrows wrap at either end through step; Home and End go to the first and last tab.
        step(-1);
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        step(1);
        break;
    case Qt::Key_Home:
        setCurrentIndex(0);
        break;
    case Qt::Key_End:
        setCurrentIndex(count() - 1);
        break;
    default:
        QWidget::keyPressEvent(e);
    }
}

void TabContainer::step(int by)
{
    if (count() == 0)
        return;
    // Wraps both ways: with 4 tabs, current 0 and by -1 gives ((-1 % 4) + 4) % 4 = 3. With nothing
    // selected (-1) and by 1, the first tab is chosen.
    setCurrentIndex(((m_current + by) % count() + count()) % count());
}

void TabContainer::mnemonic(QChar letter)
{
    QList<int> sharing;
    for (int i = 0; i < count(); ++i)
        if (accessLetter(m_tabs[i].caption) == letter)
            sharing << i;
    if (sharing.isEmpty())
        return;
    // Again and again the same letter: the next tab that has it, round the ring.
    const int at = sharing.indexOf(m_current);
    setCurrentIndex(sharing[(at + 1) % sharing.size()]);
}

void TabContainer::rebuildShortcuts()
{
    // Old shortcuts are deleted and rebuilt from scratch each time a tab is added.
    qDeleteAll(m_shortcuts);
    m_shortcuts.clear();
    QList<QChar> letters;
    for (const Tab& t : std::as_const(m_tabs)) {
        const QChar c = accessLetter(t.caption);
        // One shortcut per distinct letter; mnemonic then cycles among the tabs that share it.
        if (!c.isNull() && !letters.contains(c))
            letters << c;
    }
    for (QChar c : letters) {
        auto* s = new QShortcut(QKeySequence::mnemonic(QStringLiteral("&") + c), this);
        // WindowShortcut lets the access letters work from anywhere in the window.
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, [this, c] { mnemonic(c); });
        m_shortcuts << s;
    }
}

void TabContainer::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    for (const Tab& t : std::as_const(m_tabs))
        t.page->setGeometry(rect());
}

void TabContainer::focusInEvent(QFocusEvent* e)
{
    QWidget::focusInEvent(e);
    // Repaints so the focus rect on the selected tab appears or disappears.
    update();
}

void TabContainer::focusOutEvent(QFocusEvent* e)
{
    QWidget::focusOutEvent(e);
    update();
}

bool TabContainer::event(QEvent* e)
{
    if (e->type() == QEvent::FontChange || e->type() == QEvent::PaletteChange)
        update();
    return QWidget::event(e);
}

} // namespace zorva
