#pragma once
#include <QMetaMethod>
#include "platform/controls/properties.h"

#include <QFrame>
#include <QImage>
#include <QPixmap>

namespace zorva {

// A drawing surface: a background colour, a picture at the top left and
// what the program drew (kept, as with AutoRedraw). The form's client area
// and picture boxes are surfaces.
class Surface : public QFrame {
    Q_OBJECT
public:
    explicit Surface(QWidget* parent = nullptr);

    void setPicture(const QPixmap& p);
    QPixmap picture() const { return m_picture; }

    // Drawing, in pixels of the surface.
    double currentX = 0, currentY = 0;
    int drawWidth = 1;
    void pset(double x, double y);                          // a point in ForeColor
    void pset(double x, double y, Color c);
    void line(double x2, double y2);                        // from the current position
    void line(double x1, double y1, double x2, double y2, std::optional<Color> c = {});
    void cls();                                             // clears the drawing
    void paintPicture(const QImage& pic, QRectF target, QRectF source = {});
    const QImage& drawing() const { return m_drawing; }

    // Something answers Click (assistive tools offer it as "press").
    bool clickable() const { return isSignalConnected(QMetaMethod::fromSignal(&Surface::Click)); }
signals:
    void Click();
    void DblClick();
    void MouseMove(int button, double x, double y);
    void MouseDown(int button, double x, double y);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    QRect inner() const { return contentsRect(); }

private:
    void ensureDrawing();
    void changed();
    QPainter* drawingPainter();
    QPixmap m_picture;
    QImage m_drawing;
    bool m_pressed = false;
    bool m_announcing = false;
};

class PictureBox : public Surface {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);
    // What its declaration line gives it: caption and the properties that apply.
    void declare(const QString& caption, const Props& props);
    void setAutoSize(bool on);
    void setBorder(bool on);
    void setPicture(const QPixmap& p);
private:
    bool m_autoSize = false;
};

} // namespace zorva
