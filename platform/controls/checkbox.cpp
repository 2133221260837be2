/*
 * Wraps a check box so that both checking and unchecking emit Click; its declaration sets only the
 * caption.
 */
#include "platform/controls/checkbox.h"

namespace zorva {

CheckBox::CheckBox(QWidget* parent) : QCheckBox(parent)
{
    connect(this, &QCheckBox::toggled, this, [this] { emit Click(); });
}

void CheckBox::declare(const QString& caption, const Props& props)
{
    (void)props;
    setCaption(caption);
}

} // namespace zorva
