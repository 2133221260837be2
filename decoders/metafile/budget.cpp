/*
 * Implements the checks that keep a single drawing call bounded. dashed() either charges a pen's
 * dashes to the running total or draws the pen solid. flatPoints and coarsened bound how far a
 * path's curves flatten. farBeyond and within cut a stroke that reaches far past the picture down
 * to its surroundings, and areaCost prices a fill by the picture pixels it covers. Only dashed()
 * reads or adds to m_spent; the other members keep no state.
 */
#include "decoders/metafile/budget.h"

#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace zorva::codecs {

namespace {

// The length under `t` of a path's control polygon: never less than its own.
double deviceLength(const QPainterPath& path, const QTransform& t)
{
    double len = 0;
    QPointF last;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        const QPointF p = t.map(QPointF(e.x, e.y));
        // A move starts a new subpath without drawing, so the jump to it adds no length.
        if (!e.isMoveTo())
            len += std::hypot(p.x() - last.x(), p.y() - last.y());
        last = p;
    }
    return len;
}

} // namespace

QPen Budget::dashed(QPen pen, const QPainterPath& path, const QTransform& t)
{
    if (pen.style() == Qt::SolidLine || pen.style() == Qt::NoPen)
        return pen;
    double pattern = 0;
    for (qreal d : pen.dashPattern())
        pattern += d;
    // Dashes are in widths of the pen: a cosmetic pen's in pixels.
    const double width = std::max(pen.widthF(), 1.0);
    // sqrt|det| is the transform's mean scale: a pattern {4, 2} with width 2 under a scale of 3
    // repeats every 6 × 2 × 3 = 36 device pixels, so a 3600-pixel path costs 100 dashes.
    pattern *= pen.isCosmetic() ? width : width * std::sqrt(std::fabs(t.determinant()));
    // An empty or zero pattern gives infinitely many dashes, which fails the cap below and draws
    // solid.
    const double dashes = pattern > 0 ? deviceLength(path, t) / pattern : INFINITY;
    // Written as a negated `<=` so that a NaN count also falls to a solid pen.
    if (!(dashes <= DashesPerStroke) || m_spent + dashes > Total) {
        pen.setStyle(Qt::SolidLine);
        return pen;
    }
    spend(dashes);
    return pen;
}

double Budget::flatPoints(const QPainterPath& path)
{
    double n = 0;
    for (int i = 0; i < path.elementCount(); ++i)
        n += path.elementAt(i).type == QPainterPath::CurveToElement ? 512 : 1;
    return n;
}

QPainterPath Budget::coarsened(const QPainterPath& path)
{
    QPainterPath out;
    out.setFillRule(path.fillRule());
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo())
            out.moveTo(e.x, e.y);
        else
            out.lineTo(e.x, e.y);
    }
    return out;
}

bool Budget::farBeyond(const QRectF& device, const QRectF& picture)
{
    // For an 800×600 picture the reach is 64 × 1400 + 4096 = 93,696 pixels; wider or taller device
    // bounds count as far beyond. The negated form also counts NaN bounds as far beyond.
    const double reach = 64 * (picture.width() + picture.height()) + 4096;
    return !(device.width() < reach && device.height() < reach);
}

QPainterPath Budget::within(const QPainterPath& path, const QTransform& t, const QRectF& view)
{
    QPainterPath out;
    for (const QPolygonF& poly : path.toSubpathPolygons(t)) {
        bool open = false;   // the last piece ends where the next begins
        for (qsizetype i = 1; i < poly.size(); ++i) {
            // The segment cut to the view (Liang and Barsky).
            const QPointF a = poly[i - 1], d = poly[i] - a;
            double t0 = 0, t1 = 1;
            const double p[4] = {-d.x(), d.x(), -d.y(), d.y()};
            const double q[4] = {a.x() - view.left(), view.right() - a.x(), a.y() - view.top(), view.bottom() - a.y()};
            // A segment with a non-finite end or direction is dropped as unseen.
            bool seen = std::isfinite(a.x()) && std::isfinite(a.y()) && std::isfinite(d.x()) && std::isfinite(d.y());
            for (int k = 0; k < 4 && seen; ++k) {
                // A segment parallel to this edge is seen only if it lies on the inner side.
                if (p[k] == 0) {
                    seen = q[k] >= 0;
                } else {
                    // r is where the segment crosses this edge's line: an entering edge raises t0,
                    // a leaving edge lowers t1, and the segment survives while t0 <= t1.
                    const double r = q[k] / p[k];
                    if (p[k] < 0)
                        t0 = std::max(t0, r);
                    else
                        t1 = std::min(t1, r);
                    seen = t0 <= t1;
                }
            }
            if (!seen) {
                open = false;
                continue;
            }
            // A new subpath starts when the previous piece was cut short or this one begins inside
            // the segment, so pieces on either side of a cut are never joined.
            if (!open || t0 > 0)
                out.moveTo(a + d * t0);
            out.lineTo(a + d * t1);
            // Only a piece that reaches its segment's end continues into the next segment.
            open = t1 >= 1;
        }
    }
    return out;
}

double Budget::areaCost(const QRectF& deviceArea, const QRectF& picture)
{
    const QRectF seen = deviceArea.intersected(picture);
    // One unit for each 500 picture pixels covered plus one for the call: a 1000×500 visible area
    // costs 1001, and an area off the picture costs 1.
    return 1 + (seen.isValid() ? seen.width() * seen.height() / 500 : 0);
}

} // namespace zorva::codecs
