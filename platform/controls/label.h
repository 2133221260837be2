#pragma once
#include <QMetaMethod>
#include "platform/controls/properties.h"

#include <QFrame>

namespace zorva {

// Opaque label: fills its box, draws its caption from the top left and
// wraps at blanks; "&" marks an access key.
class Label : public QFrame {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ caption WRITE setCaption)
public:
    explicit Label(QWidget* parent = nullptr);
    // What its declaration line gives it: caption and the properties that apply.
    void declare(const QString& caption, const Props& props);
    QString caption() const { return m_caption; }
    void setCaption(const QString& c);
    void setAlignment(Qt::Alignment a)
    {
        m_align = a;
        update();
    }
    // Something answers Click (assistive tools offer it as "press").
    bool clickable() const { return isSignalConnected(QMetaMethod::fromSignal(&Label::Click)); }
    // The access key takes the focus to the control that follows the label
    // in the tab order, unless the form gives the key a use of its own.
    void leaveAccessKey();
    QWidget* accessKeyTarget() const;
signals:
    void Click();
    void DblClick();
protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
private:
    void grabAccessKey();
    QString m_caption;
    int m_accessKey = 0;
    bool m_keyLeft = false;
    Qt::Alignment m_align = Qt::AlignLeft;
    bool m_pressed = false;
};

} // namespace zorva
