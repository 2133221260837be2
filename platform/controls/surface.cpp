/*
 * Keeps two layers per surface, a picture set from outside and an off-screen image of what the
 * program drew, and paints them in that order inside the frame. pset, line and paintPicture grow
 * that image on demand through ensureDrawing, move the current position and end in changed.
 * changed repaints and sends at most one accessibility notice per pass of the event loop. Mouse
 * events become signals that carry a held-button mask and coordinates relative to the content
 * area. PictureBox adds a border and auto-sizing.
 */
#include "platform/controls/surface.h"
#include "platform/controls/accessible.h"

#include <QAccessible>
#include <QMouseEvent>
#include <QPainter>

namespace zorva {

Surface::Surface(QWidget* parent) : QFrame(parent)
{
    installAccessibility();
    setFrameStyle(QFrame::NoFrame);
    setAutoFillBackground(true);
    setMouseTracking(true);
}

void Surface::setPicture(const QPixmap& p)
{
    m_picture = p;
    changed();
}

// Repaints, and tells assistive tools what they show has changed: once for
// all the drawing done before the program waits again, not once a dot.
void Surface::changed()
{
    update();
    if (m_announcing || !QAccessible::isActive())
        return;
    m_announcing = true;
    // The queued call runs only after the current work is done, and the flag blocks further
    // notices until then; a hundred pset calls in one handler yield one VisibleDataChanged.
    QMetaObject::invokeMethod(this, [this] {
        m_announcing = false;
        QAccessibleEvent ev(this, QAccessible::VisibleDataChanged);
        QAccessible::updateAccessibility(&ev); }, Qt::QueuedConnection);
}

void Surface::ensureDrawing()
{
    // Empty content still gets a 1x1 image, so the painters always have a target. On a size change
    // the old drawing is copied to the top left of the new image, so shrinking crops it and
    // growing adds transparent space.
    const QSize s = inner().size().expandedTo(QSize(1, 1));
    if (m_drawing.size() == s)
        return;
    QImage grown(s, QImage::Format_ARGB32_Premultiplied);
    grown.fill(Qt::transparent);
    if (!m_drawing.isNull()) {
        QPainter p(&grown);
        p.drawImage(0, 0, m_drawing);
    }
    m_drawing = grown;
}

void Surface::pset(double x, double y)
{
    pset(x, y, foreColor(this));
}

void Surface::pset(double x, double y, Color c)
{
    ensureDrawing();
    QPainter p(&m_drawing);
    p.setPen(Qt::NoPen);
    p.setBrush(toQColor(c));
    // A dot DrawWidth pixels across, centred on the point. Below 4 pixels an
    // aliased ellipse comes out thinner than asked (2x1, 2x2), so those are squares.
    const int w = qMax(1, drawWidth);
    // Example: DrawWidth 4 at (10.4, 7.6) rounds to (10, 8) and gives the rect at (8, 6), 4 by 4.
    const QRect dot(qRound(x) - w / 2, qRound(y) - w / 2, w, w);
    if (w <= 3)
        p.fillRect(dot, toQColor(c));
    else
        p.drawEllipse(dot);
    currentX = x;
    currentY = y;
    changed();
}

void Surface::line(double x2, double y2)
{
    line(currentX, currentY, x2, y2);
}

void Surface::line(double x1, double y1, double x2, double y2, std::optional<Color> c)
{
    ensureDrawing();
    QPainter p(&m_drawing);
    QPen pen(toQColor(c ? *c : foreColor(this)));
    pen.setWidth(qMax(1, drawWidth));
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.drawLine(QPointF(x1, y1), QPointF(x2, y2));
    currentX = x2;
    currentY = y2;
    changed();
}

void Surface::cls()
{
    // A null image, so the next draw rebuilds a blank one at the current size.
    m_drawing = QImage();
    currentX = currentY = 0;
    changed();
}

void Surface::paintPicture(const QImage& pic, QRectF target, QRectF source)
{
    ensureDrawing();
    QPainter p(&m_drawing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (source.isNull())
        source = QRectF(pic.rect());
    p.drawImage(target, pic, source);
    changed();
}

void Surface::paintEvent(QPaintEvent* e)
{
    QFrame::paintEvent(e);
    QPainter p(this);
    const QRect r = inner();
    if (!m_picture.isNull())
        p.drawPixmap(r.topLeft(), m_picture);
    if (!m_drawing.isNull())
        p.drawImage(r.topLeft(), m_drawing);
}

void Surface::resizeEvent(QResizeEvent* e)
{
    QFrame::resizeEvent(e);
    // Only an existing drawing follows the size, so a surface that was never drawn on stays
    // without an image.
    if (!m_drawing.isNull())
        ensureDrawing();
}

static int vbButton(Qt::MouseButtons b)
{
    // Left 1, right 2, middle 4; with left and middle held the result is 5. buttons() already
    // includes the button just pressed.
    return (b & Qt::LeftButton ? 1 : 0) | (b & Qt::RightButton ? 2 : 0) | (b & Qt::MiddleButton ? 4 : 0);
}

void Surface::mousePressEvent(QMouseEvent* e)
{
    m_pressed = e->button() == Qt::LeftButton;
    const QPointF at = e->position() - inner().topLeft();
    emit MouseDown(vbButton(e->buttons()), at.x(), at.y());
}

void Surface::mouseReleaseEvent(QMouseEvent* e)
{
    // Only a left press that started here and ends inside the widget, frame included, counts as a
    // Click.
    if (m_pressed && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) {
        m_pressed = false;
        emit Click();
    }
}

void Surface::mouseDoubleClickEvent(QMouseEvent* e)
{
    // The second press of a double-click is no Click of its own.
    m_pressed = false;
    if (e->button() == Qt::LeftButton)
        emit DblClick();
}

void Surface::mouseMoveEvent(QMouseEvent* e)
{
    const QPointF at = e->position() - inner().topLeft();
    emit MouseMove(vbButton(e->buttons()), at.x(), at.y());
}

PictureBox::PictureBox(QWidget* parent) : Surface(parent)
{
    setBorder(true);
}

void PictureBox::setBorder(bool on)
{
    setFrameStyle(on ? (QFrame::Panel | QFrame::Sunken) : QFrame::NoFrame);
    setLineWidth(on ? 2 : 0);
    // Re-applied because the frame width changes the size that auto-size asks for.
    setAutoSize(m_autoSize);
}

void PictureBox::setAutoSize(bool on)
{
    m_autoSize = on;
    if (on && !picture().isNull()) {
        const int f = 2 * frameWidth();
        // Example: a 32x32 picture with the 2-pixel border gives 36x36.
        resize(picture().deviceIndependentSize().toSize() + QSize(f, f));
    }
}

void PictureBox::setPicture(const QPixmap& p)
{
    Surface::setPicture(p);
    // Re-applied so an auto-sized box follows the new picture's size.
    setAutoSize(m_autoSize);
}

void PictureBox::declare(const QString& caption, const Props& props)
{
    (void)caption;
    setBorder(props.border);
    setAutoSize(props.autoSize);
    if (!props.picture.isEmpty())
        setPicture(loadImage(props.picture, props.mask));
}

} // namespace zorva
