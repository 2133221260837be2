#include "platform/controls/label.h"
#include "platform/controls/accessible.h"

#include <QMouseEvent>
#include <QPainter>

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
    update();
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

} // namespace zorva
