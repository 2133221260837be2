#pragma once
#include "platform/base/props.h"

#include <QCheckBox>

namespace zorva {

// Check box: Click on every change of its mark.
class CheckBox : public QCheckBox {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ caption WRITE setCaption)
public:
    explicit CheckBox(QWidget* parent = nullptr);
    // What its declaration line gives it: caption and the properties that apply.
    void declare(const QString& caption, const Props& props);
    QString caption() const { return text(); }
    void setCaption(const QString& c) { setText(c); }
signals:
    void Click();
};

} // namespace zorva
