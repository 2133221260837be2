#pragma once
// Where the player's drawing goes: painted by Qt's painter over the
// picture, or only measured, for the extent of what would be drawn (a
// Windows metafile that names no frame is as large as its drawing).
//
// One call per drawing operation, in logical units under `t`, the full
// transform, with the state `s` it is drawn in.
#include "decoders/metafile/budget.h"
#include "decoders/metafile/dcstate.h"

#include <QImage>
#include <QPainter>
#include <QString>

#include <optional>
#include <vector>

namespace zorva::codecs::metafile {

class Canvas {
public:
    virtual ~Canvas() = default;
    // One pixel's square at `at` (`t` not yet checked).
    virtual void pixel(const State& s, const QTransform& t, QPointF at, QColor c) = 0;
    // `path` filled with `b`.
    virtual void fill(const State& s, const QTransform& t, const QPainterPath& path, const QBrush& b) = 0;
    // `path` (not empty) filled with the state's brush, stroked with its pen.
    virtual void draw(const State& s, const QTransform& t, const QPainterPath& path, bool fill, bool stroke) = 0;
    // Text from `ref`; where it leaves the current position, when the
    // state's alignment moves it.
    virtual std::optional<QPointF> text(const State& s, const QTransform& t, QPointF ref, const QString& str,
                                        const std::vector<double>& dx, int options, std::optional<QRectF> rect)
        = 0;
    // `src` of `img` (within it, not empty) into `dest` (logical; negative sizes mirror it).
    virtual void bitmap(const State& s, const QTransform& t, QRectF dest, const QImage& img, QRectF src, uint32_t rop,
                        double opacity)
        = 0;
    // A triangle shaded between its corners' colours.
    virtual void shaded(const State& s, const QTransform& t, const QPolygonF& tri, const QColor c[3]) = 0;
    // The state's clip, in picture pixels, from now on.
    virtual void clip(const State& s) = 0;
    // The painter, for EMF+ records, which draw by themselves; none: measured only.
    virtual QPainter* painter() { return nullptr; }
};

// Onto a picture of `picture` pixels, spending from `budget`.
class PaintCanvas final : public Canvas {
public:
    PaintCanvas(QPainter& painter, QSizeF picture, Budget& budget) : m_p(&painter), m_picture(picture), m_budget(budget) {}

    void pixel(const State& s, const QTransform& t, QPointF at, QColor c) override;
    void fill(const State& s, const QTransform& t, const QPainterPath& path, const QBrush& b) override;
    void draw(const State& s, const QTransform& t, const QPainterPath& path, bool fill, bool stroke) override;
    std::optional<QPointF> text(const State& s, const QTransform& t, QPointF ref, const QString& str,
                                const std::vector<double>& dx, int options, std::optional<QRectF> rect) override;
    void bitmap(const State& s, const QTransform& t, QRectF dest, const QImage& img, QRectF src, uint32_t rop,
                double opacity) override;
    void shaded(const State& s, const QTransform& t, const QPolygonF& tri, const QColor c[3]) override;
    // Sets the painter's clip when it is not the one set already (a restored
    // state mostly brings back the clip it left).
    void clip(const State& s) override;
    QPainter* painter() override { return m_p; }

private:
    void prepare(const State& s, const QTransform& t);
    QRectF pictureRect() const { return QRectF(QPointF(0, 0), m_picture); }
    // A stroke reaching far past the picture: only what lies near it, in
    // picture pixels, solid (what is cut away would move the dashes).
    void strokeWithin(const QPainterPath& path, const QTransform& t, QPen q);

    QPainter* m_p;
    QSizeF m_picture;
    Budget& m_budget;
    uint64_t m_appliedClip = 0;
};

// The bounds in picture pixels of what is drawn (of a text, its reference
// point), clipped or not.
class MeasureCanvas final : public Canvas {
public:
    QRectF measured() const { return m_measured; }

    void pixel(const State& s, const QTransform& t, QPointF at, QColor c) override;
    void fill(const State& s, const QTransform& t, const QPainterPath& path, const QBrush& b) override;
    void draw(const State& s, const QTransform& t, const QPainterPath& path, bool fill, bool stroke) override;
    std::optional<QPointF> text(const State& s, const QTransform& t, QPointF ref, const QString& str,
                                const std::vector<double>& dx, int options, std::optional<QRectF> rect) override;
    void bitmap(const State& s, const QTransform& t, QRectF dest, const QImage& img, QRectF src, uint32_t rop,
                double opacity) override;
    void shaded(const State& s, const QTransform& t, const QPolygonF& tri, const QColor c[3]) override;
    void clip(const State&) override {}

private:
    void add(const QTransform& t, const QRectF& logical);

    QRectF m_measured;
};

} // namespace zorva::codecs::metafile
