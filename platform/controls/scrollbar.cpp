/*
 * Horizontal scroll bar that re-raises every value change as its own argument-less Change signal.
 */
#include "platform/controls/scrollbar.h"

namespace zorva {

HScrollBar::HScrollBar(QWidget* parent) : QScrollBar(Qt::Horizontal, parent)
{
    connect(this, &QScrollBar::valueChanged, this, &HScrollBar::Change);
}

} // namespace zorva
