#include "platform/pictures/drawing.h"
#include "platform/controls/surface.h"

namespace zorva {

void paintPicture(Surface& s, Picture& pic, double x, double y, double width, double height,
                  double sx, double sy, double swidth, double sheight)
{
    if (pic.isNull())
        return;
    const QRect target = twipsToPixels(x, y, width, height);
    const QRect natural(QPoint(0, 0), pic.pixelSize());
    const QRect source = twipsToPixels(sx, sy, swidth, sheight).intersected(natural);
    if (target.width() <= 0 || target.height() <= 0 || source.isEmpty())
        return;
    // The whole picture at the scale this part of it is drawn.
    const QSize drawn(int(qRound64(double(target.width()) * natural.width() / source.width())),
                      int(qRound64(double(target.height()) * natural.height() / source.height())));
    // Played onto the surface's own background, which it will be drawn on.
    if (pic.prepare(drawn, toQColor(backColor(&s))) != PictureFault::None)
        return;
    const QImage& img = pic.image();
    const double fx = double(img.width()) / natural.width();
    const double fy = double(img.height()) / natural.height();
    s.paintPicture(img, QRectF(target), QRectF(source.x() * fx, source.y() * fy, source.width() * fx, source.height() * fy));
}

} // namespace zorva
