#pragma once
// The drawing: paths, clipping, shapes, text and bitmaps, in logical units
// under the device context's mapping, onto a canvas (canvas.h).
#include "decoders/metafile/canvas.h"

#include <QImage>
#include <QPolygonF>
#include <QString>

#include <optional>
#include <vector>

namespace zorva::codecs::metafile {

class Player : public DcState {
public:
    // Drawing onto `canvas`, of a picture of `picture` pixels.
    Player(Canvas& canvas, Budget& budget, QSizeF picture) : DcState(picture), m_canvas(canvas), m_budget(budget) {}

    Budget& budget() { return m_budget; }
    Canvas& canvas() { return m_canvas; }

    void restore(int32_t n);
    void select(const Object& o);

    // -- paths --
    void beginPath();
    void endPath() { m_inPath = false; }
    void abortPath();
    void closeFigure();
    void fillPath(bool fill, bool stroke);
    void clipPath(int mode);
    void flattenPath();
    void widenPath();

    // -- clipping, in picture pixels --
    void intersectClip(const QRectF& logical) { clipTo(mapped(logical), U_RGN_AND); }
    void excludeClip(const QRectF& logical) { clipTo(mapped(logical), U_RGN_DIFF); }
    void clipDevice(const QPainterPath& path, int mode) { clipTo(device().map(path), mode); }
    void clipRegion(const QPainterPath& logical, int mode, bool logicalUnits);
    void offsetClip(double dx, double dy);
    void noClip();

    // -- drawing, in logical units --
    void moveTo(QPointF p);
    void lineTo(QPointF p);
    void poly(const QPolygonF& pts, bool closed, bool fromCurrent, bool bezier);
    void polyPolygon(const std::vector<QPolygonF>& polys, bool closed);
    // Rectangles and ellipses take their corners in any order.
    void rectangle(QRectF r, double rx = 0, double ry = 0);
    void ellipse(QRectF r);
    enum ArcKind {
        ArcOnly,
        ArcTo,
        Chord,
        Pie
    };
    void arc(QRectF r, QPointF start, QPointF end, ArcKind kind);
    void pixel(QPointF at, QColor c);
    // A rectangle filled with the brush (or a fixed colour) by a raster
    // operation that takes no bitmap.
    void patBlt(QRectF r, uint32_t rop);
    void fillRegion(const QPainterPath& logical, const Brush& b);
    void frameRegion(const QPainterPath& logical, const Brush& b, double w, double h);
    void gradientRect(QRectF r, QColor a, QColor b, bool vertical);
    void gradientTriangle(const QPolygonF& tri, const QColor c[3]);
    // Filled, or framed `frame` wide and high.
    void paintRegion(const QPainterPath& logical, const Brush& b, std::optional<QSizeF> frame = std::nullopt);

    // `dx`: the advance after each character, logical; none: the font's own.
    void text(QPointF ref, const QString& str, const std::vector<double>& dx, int options, std::optional<QRectF> rect);
    // A bitmap into `dest` (logical; negative sizes mirror it), from `src` in
    // its pixels counted from its top.
    void bitmap(QRectF dest, const QImage& img, QRectF src, uint32_t rop, double opacity = 1);

private:
    void ensureStart();
    QPainterPath mapped(const QRectF& logical) const;
    void shape(const QPainterPath& path);

    void clipTo(const QPainterPath& picturePath, int mode);
    void applyClip();

    void fillWith(const QPainterPath& path, const QBrush& b);
    void draw(const QPainterPath& given, bool fill, bool stroke);

    Canvas& m_canvas;
    Budget& m_budget;
    QPainterPath m_path;
    bool m_inPath = false;
    uint64_t m_clips = 0;
};

// The size in picture pixels of a logical rectangle.
QSizeF pixelsOf(const Player& pl, QRectF r);

} // namespace zorva::codecs::metafile
