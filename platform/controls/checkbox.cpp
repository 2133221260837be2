#include "platform/controls/checkbox.h"

namespace zorva {

CheckBox::CheckBox(QWidget* parent) : QCheckBox(parent)
{
    connect(this, &QCheckBox::toggled, this, [this] { emit Click(); });
}

} // namespace zorva
