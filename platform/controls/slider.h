#pragma once
#include <QSlider>

namespace zorva {

// Horizontal slider with tick marks. A press and release of the mouse button
// over it raises Click; moving it with the keyboard raises nothing.
class Slider : public QSlider {
    Q_OBJECT
    Q_PROPERTY(int Value READ value WRITE setValue)
public:
    explicit Slider(QWidget* parent = nullptr);
    // Min, Max, SmallChange and LargeChange in one go.
    void setSteps(int min, int max, int small, int large);
signals:
    void Click();
protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
private:
    bool m_pressed = false;
};

} // namespace zorva
