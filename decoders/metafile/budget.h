#pragma once
// What one metafile may cost the player: an overall count of work, weighed
// between records, and caps on what a single call hands to Qt's painter, so
// that no file of a few kilobytes can use up the decoder's CPU time or
// address space. A unit is roughly a microsecond of this machine's drawing.
#include <QPainterPath>
#include <QPen>
#include <QRectF>
#include <QTransform>

namespace zorva::codecs {

class Budget {
public:
    // The whole picture; past it the remaining records are skipped. The
    // fuzzer's build runs ten to twenty times slower and wants many inputs a
    // second: it gets a tenth, which still reaches every coarsening path.
#ifdef ZORVA_FUZZ_BUDGET
    static constexpr double Total = 5e5;
#else
    static constexpr double Total = 5e6;
#endif
    // One stroke's dashes; more are drawn solid.
    static constexpr double DashesPerStroke = 20000;
    // Edges given to one path boolean; a larger operand goes in as its bounds.
    static constexpr int BooleanEdges = 4000;
    // Points one path may flatten to; a larger one is drawn by its control points.
    static constexpr double FlatPoints = 500000;

    void spend(double units) { m_spent += units; }
    bool exhausted() const { return m_spent > Total; }
    double spent() const { return m_spent; }

    // `pen` as drawn along `path` under `t`: solid when its dashes would be too many.
    QPen dashed(QPen pen, const QPainterPath& path, const QTransform& t);
    // The points `path` may flatten to (Qt splits a curve into at most 512 lines).
    static double flatPoints(const QPainterPath& path);
    // `path` with its curves replaced by their control polygons.
    static QPainterPath coarsened(const QPainterPath& path);
    // Whether a path of these device bounds reaches so far past the picture
    // that stroking it whole costs far more than what shows.
    static bool farBeyond(const QRectF& device, const QRectF& picture);
    // `path` under `t`, flattened, with what lies outside `view` cut away:
    // in device pixels.
    static QPainterPath within(const QPainterPath& path, const QTransform& t, const QRectF& view);
    // Work for filling `deviceArea` picture pixels of a picture of `picture` pixels.
    static double areaCost(const QRectF& deviceArea, const QRectF& picture);

private:
    double m_spent = 0;
};

} // namespace zorva::codecs
