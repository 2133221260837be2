#pragma once
#include "platform/controls/controls.h"

namespace zorva {

// A label with a transparent background (BackStyle transparent) that sizes
// itself to its caption on one line (AutoSize): its text lies on whatever is
// beneath it, such as a form's picture.
class TransparentLabel : public Label {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ caption WRITE setCaption)
public:
    explicit TransparentLabel(QWidget* parent = nullptr);
    void setCaption(const QString& c);
    // The size the caption needs.
    QSize fittedSize() const;

protected:
    void changeEvent(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void fit();
};

} // namespace zorva
