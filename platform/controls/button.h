#pragma once
#include "platform/controls/properties.h"

#include <QPixmap>
#include <QPushButton>

namespace zorva {

// Command button; the graphical kind shows its picture above the caption
// and takes its own background colour.
class CommandButton : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ caption WRITE setCaption)
public:
    explicit CommandButton(QWidget* parent = nullptr);
    // What its declaration line gives it: caption and the properties that apply.
    void declare(const QString& caption, const Props& props);
    QString caption() const { return text(); }
    void setCaption(const QString& c)
    {
        setText(c);
        setAccessibleName(withoutAccessKey(c));
    }
    void setPicture(const QPixmap& p)
    {
        m_picture = p;
        update();
    }
    QPixmap picture() const { return m_picture; }
    void setGraphical(bool g)
    {
        m_graphical = g;
        update();
    }
    bool graphical() const { return m_graphical; }
signals:
    void Click();
protected:
    void paintEvent(QPaintEvent*) override;
private:
    QPixmap m_picture;
    bool m_graphical = false;
};

} // namespace zorva
