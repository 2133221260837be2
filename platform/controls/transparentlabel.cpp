#include "platform/controls/transparentlabel.h"

#include <QEvent>
#include <QFontMetrics>

namespace zorva {

TransparentLabel::TransparentLabel(QWidget* parent) : Label(parent)
{
    setAutoFillBackground(false);
}

void TransparentLabel::setCaption(const QString& c)
{
    Label::setCaption(c);
    fit();
}

QSize TransparentLabel::fittedSize() const
{
    const QFontMetrics fm(font());
    // One pixel more than the advance, so the text never wraps inside its own box.
    return QSize(fm.horizontalAdvance(withoutAccessKey(caption())) + 1, fm.height());
}

void TransparentLabel::fit()
{
    if (size() != fittedSize())
        resize(fittedSize());
}

void TransparentLabel::changeEvent(QEvent* e)
{
    Label::changeEvent(e);
    if (e->type() == QEvent::FontChange)
        fit();
}

void TransparentLabel::showEvent(QShowEvent* e)
{
    fit();
    Label::showEvent(e);
}

void TransparentLabel::paintEvent(QPaintEvent* e)
{
    // A caption set through the base class or a property is fitted here.
    fit();
    Label::paintEvent(e);
}

} // namespace zorva
