#pragma once
#include "platform/controls/properties.h"

#include <QWidget>

namespace zorva {

// Line control, drawn between two points given in its parent's coordinates.
class Line : public QWidget {
    Q_OBJECT
public:
    explicit Line(QWidget* parent = nullptr);
    void setEnds(QPoint from, QPoint to);   // pixels in the parent
    void setColor(Color c)
    {
        m_color = c;
        update();
    }
    void setWidth(int w)
    {
        m_width = w;
        setEnds(m_from, m_to);
    }
protected:
    void paintEvent(QPaintEvent*) override;
private:
    QPoint m_from, m_to;
    Color m_color = Black;
    int m_width = 1;
};

} // namespace zorva
