#pragma once
#include <QMetaMethod>
#include "platform/controls/properties.h"

#include <QFrame>

namespace zorva {

// Frame: an etched box with an optional caption; or, without a border, a
// plain coloured container.
class Frame : public QFrame {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ caption WRITE setCaption)
public:
    explicit Frame(QWidget* parent = nullptr);
    // What its declaration line gives it: caption and the properties that apply.
    void declare(const QString& caption, const Props& props);
    QString caption() const { return m_caption; }
    void setCaption(const QString& c);
    void setBorder(bool on)
    {
        m_border = on;
        update();
    }
    bool border() const { return m_border; }
    // Something answers Click (assistive tools offer it as "press").
    bool clickable() const { return isSignalConnected(QMetaMethod::fromSignal(&Frame::Click)); }
signals:
    void Click();
protected:
    void paintEvent(QPaintEvent*) override;
private:
    QString m_caption;
    bool m_border = true;
};

} // namespace zorva
