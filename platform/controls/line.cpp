/*
 * Sizes the widget to the box around its two end points, grown by the pen width, and paints the
 * line in that box's own coordinates.
 */
#include "platform/controls/line.h"

#include <QPainter>

namespace zorva {

Line::Line(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Line::setEnds(QPoint from, QPoint to)
{
    m_from = from;
    m_to = to;
    // Ends (10,20) and (40,5) at width 2 give a box from x 8 to 42 and y 3 to 22, so the pen is
    // not clipped at the ends.
    const QRect box = QRect(from, to).normalized().adjusted(-m_width, -m_width, m_width, m_width);
    setGeometry(box);
    update();
}

void Line::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QPen pen(toQColor(m_color));
    pen.setWidth(m_width);
    p.setPen(pen);
    // The ends are kept in the parent's coordinates, so the widget's position is subtracted to
    // paint them locally.
    p.drawLine(m_from - pos(), m_to - pos());
}

} // namespace zorva
