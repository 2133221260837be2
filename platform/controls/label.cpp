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
    if (c == m_caption)
        return;
    m_caption = c;
    setAccessibleName(withoutAccessKey(c));
    grabAccessKey();
    update();
}

void Label::setBuddy(QWidget* buddy)
{
    m_buddy = buddy;
    grabAccessKey();
}

void Label::grabAccessKey()
{
    if (m_accessKey)
        releaseShortcut(m_accessKey);
    m_accessKey = 0;
    const QKeySequence key = QKeySequence::mnemonic(m_caption);
    if (m_buddy && !key.isEmpty())
        m_accessKey = grabShortcut(key);
}

bool Label::event(QEvent* e)
{
    if (e->type() == QEvent::Shortcut && static_cast<QShortcutEvent*>(e)->shortcutId() == m_accessKey) {
        if (m_buddy && m_buddy->isEnabled() && m_buddy->isVisible())
            m_buddy->setFocus(Qt::ShortcutFocusReason);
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
