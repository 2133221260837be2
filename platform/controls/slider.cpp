/*
 * Sets the horizontal slider's defaults and turns a left-button press followed by a release inside
 * the slider into Click. The press flag set in mousePressEvent is read and cleared in
 * mouseReleaseEvent.
 */
#include "platform/controls/slider.h"

#include <QMouseEvent>
#include <utility>

namespace zorva {

Slider::Slider(QWidget* parent) : QSlider(Qt::Horizontal, parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setTickPosition(QSlider::TicksBelow);
    // Range 0 to 10, arrow step 1 and page step 5, with a tick at every arrow step.
    setSteps(0, 10, 1, 5);
}

void Slider::setSteps(int min, int max, int small, int large)
{
    setRange(min, max);
    setSingleStep(small);
    setPageStep(large);
    setTickInterval(small);
}

void Slider::mousePressEvent(QMouseEvent* e)
{
    m_pressed = e->button() == Qt::LeftButton;
    QSlider::mousePressEvent(e);
}

void Slider::mouseReleaseEvent(QMouseEvent* e)
{
    QSlider::mouseReleaseEvent(e);
    if (e->button() != Qt::LeftButton)
        return;
    const bool wasPressed = std::exchange(m_pressed, false);
    // A drag that ends off the slider is no click.
    if (wasPressed && rect().contains(e->position().toPoint()))
        emit Click();
}

} // namespace zorva
