/*
 * Paints the frame's etched border and caption, and keeps its accessible name in step with the
 * caption so assistive tools read it without the "&" mark; declare applies caption and border
 * together.
 */
#include "platform/controls/frame.h"
#include "platform/controls/accessible.h"

#include <QPainter>

namespace zorva {

Frame::Frame(QWidget* parent) : QFrame(parent)
{
    installAccessibility();
    setAutoFillBackground(true);
}

void Frame::setCaption(const QString& c)
{
    m_caption = c;
    setAccessibleName(withoutAccessKey(c));
    update();
}

void Frame::paintEvent(QPaintEvent*)
{
    // Without a border nothing is drawn, so the frame is only its auto-filled background.
    if (!m_border)
        return;
    QPainter p(this);
    const QFontMetrics fm(font());
    // With a caption the border's top line sits half a text line down, so it runs through the
    // middle of the caption; a 16-pixel line height puts it at y 8.
    const int top = m_caption.isEmpty() ? 0 : fm.height() / 2;
    const QRect box = rect().adjusted(0, top, -1, -1);
    // Etched: a dark line with a light one beside it.
    p.setPen(QColor(128, 128, 128));
    p.drawRect(box.adjusted(0, 0, -1, -1));
    p.setPen(Qt::white);
    p.drawRect(box.adjusted(1, 1, 0, 0));
    if (!m_caption.isEmpty()) {
        const QString shown = withoutAccessKey(m_caption);
        const QRect tr(7, 0, fm.horizontalAdvance(shown) + 4, fm.height());
        // Fills behind the caption so the border line is hidden under the text; the box starts at
        // x 7 and is 4 wider than the text, which is drawn 2 in, leaving 2 pixels clear on each
        // side.
        p.fillRect(tr, palette().color(QPalette::Window));
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(tr.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic, m_caption);
    }
}

void Frame::declare(const QString& caption, const Props& props)
{
    setCaption(caption);
    setBorder(props.border);
}

} // namespace zorva
