/*
 * Paints a wrapping caption, turns its "&" mark into a shortcut that moves the focus to the next
 * control in the tab order, and raises Click and DblClick from the left button.
 */
#include "platform/controls/label.h"
#include "platform/controls/accessible.h"

#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcutEvent>

namespace zorva {

Label::Label(QWidget* parent) : QFrame(parent)
{
    installAccessibility();
    setAutoFillBackground(true);
}

void Label::setCaption(const QString& c)
{
    // An unchanged caption returns early, so the shortcut is not released and grabbed again.
    if (c == m_caption)
        return;
    m_caption = c;
    setAccessibleName(withoutAccessKey(c));
    grabAccessKey();
    update();
}

void Label::leaveAccessKey()
{
    // Once set, m_keyLeft stays true, so this and every later caption change release the shortcut
    // and grab none.
    m_keyLeft = true;
    grabAccessKey();
}

void Label::grabAccessKey()
{
    // Releasing first stops the previous caption's key from still firing after the caption
    // changes.
    if (m_accessKey)
        releaseShortcut(m_accessKey);
    m_accessKey = 0;
    // "&Name" gives Alt+N; a caption with no mark gives an empty sequence and no shortcut.
    const QKeySequence key = QKeySequence::mnemonic(m_caption);
    if (!m_keyLeft && !key.isEmpty())
        m_accessKey = grabShortcut(key);
}

QWidget* Label::accessKeyTarget() const
{
    // The tab order is the order of declaration, across the form's frames,
    // and comes round from the last control to the first.
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain())
        if (w->window() == window() && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisible())
            return w;
    // Coming round to the label without a match gives null; event still takes the key, so nothing
    // else sees it.
    return nullptr;
}

bool Label::event(QEvent* e)
{
    // Only this label's own shortcut id is handled; any other event goes on to QFrame.
    if (e->type() == QEvent::Shortcut && static_cast<QShortcutEvent*>(e)->shortcutId() == m_accessKey) {
        if (QWidget* target = accessKeyTarget())
            target->setFocus(Qt::ShortcutFocusReason);
        return true;
    }
    return QFrame::event(e);
}

void Label::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    p.drawText(rect(), int(m_align) | Qt::AlignTop | Qt::TextWordWrap | Qt::TextShowMnemonic, m_caption);
}

void Label::mousePressEvent(QMouseEvent* e)
{
    m_pressed = e->button() == Qt::LeftButton;
}

void Label::mouseReleaseEvent(QMouseEvent* e)
{
    // The release must land inside the label, so pressing and dragging off before letting go
    // raises no Click.
    if (m_pressed && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) {
        m_pressed = false;
        emit Click();
    }
}

void Label::mouseDoubleClickEvent(QMouseEvent* e)
{
    // The second press of a double-click is no Click of its own.
    m_pressed = false;
    if (e->button() == Qt::LeftButton)
        emit DblClick();
}

void Label::declare(const QString& caption, const Props& props)
{
    setCaption(caption);
    setAlignment(props.align);
}

} // namespace zorva
