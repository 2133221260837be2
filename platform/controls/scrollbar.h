/*
 * Declares the horizontal scroll bar and its argument-less Change signal.
 */
#pragma once
#include <QScrollBar>

namespace zorva {

class HScrollBar : public QScrollBar {
    Q_OBJECT
public:
    explicit HScrollBar(QWidget* parent = nullptr);
signals:
    void Change();
};

} // namespace zorva
