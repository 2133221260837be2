/*
 * Turns drawing calls into canvas calls, with the current device-context state `m_s` passed along
 * each time. Shapes are built as QPainterPaths in logical units: inside a path bracket (beginPath
 * to endPath, fillPath or clipPath) they are collected in `m_path`, otherwise they go at once
 * through draw or fillWith, which map them by full() and skip the call when that mapping is not
 * finite. The clip is kept in picture pixels in `m_s.clip`; each change takes a fresh `clipId`
 * from `m_clips` and is pushed to the canvas by applyClip. Boolean operations and flattening are
 * bounded by Budget limits, which coarsen geometry rather than refuse it.
 */
#include "decoders/metafile/player.h"
#include "decoders/metafile/symbols.h"

#include <QLinearGradient>
#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>

namespace zorva::codecs::metafile {

void Player::restore(int32_t n)
{
    // The clip is re-sent only when popSaved returns true, since the state it brings back may hold
    // another clip.
    if (popSaved(n))
        applyClip();
}

void Player::select(const Object& o)
{
    // Pens, brushes, fonts and palettes are copied into the state; a palette stays the shared
    // pointer. A region is not kept as a selection: it replaces the clip at once.
    switch (o.kind) {
    case Object::PenKind: m_s.pen = o.pen; break;
    case Object::BrushKind: m_s.brush = o.brush; break;
    case Object::FontKind: m_s.font = o.font; break;
    case Object::RegionKind: clipRegion(o.region, U_RGN_COPY, true); break;
    case Object::PaletteKind: m_s.palette = o.palette; break;
    default: break;
    }
}

void Player::paintRegion(const QPainterPath& logical, const Brush& b, std::optional<QSizeF> frame)
{
    if (frame)
        frameRegion(logical, b, frame->width(), frame->height());
    else
        fillRegion(logical, b);
}

// Starting a path drops any figures left from an earlier one.
void Player::beginPath()
{
    m_path = QPainterPath();
    m_inPath = true;
}

void Player::abortPath()
{
    m_path = QPainterPath();
    m_inPath = false;
}

void Player::closeFigure()
{
    if (m_inPath)
        m_path.closeSubpath();
}

void Player::fillPath(bool fill, bool stroke)
{
    // The path is ended and emptied before drawing, and it takes the fill mode current now, not
    // the one at beginPath.
    m_inPath = false;
    QPainterPath p = m_path;
    m_path = QPainterPath();
    p.setFillRule(m_s.fill);
    draw(p, fill, stroke);
}

void Player::clipPath(int mode)
{
    m_inPath = false;
    QPainterPath p = m_path;
    m_path = QPainterPath();
    p.setFillRule(m_s.fill);
    // With a mapping that is not finite, the path is still consumed but the clip is left as it
    // was.
    if (finite(full()))
        clipTo(full().map(p), mode);
}

void Player::flattenPath()
{
    // Each figure becomes a polygon of line segments. The polygons are not closed here, and the
    // fill rule is reset, which fillPath and clipPath set again anyway.
    QPainterPath flat;
    for (const QPolygonF& poly : m_path.toSubpathPolygons())
        flat.addPolygon(poly);
    m_path = flat;
}

void Player::widenPath()
{
    // A null pen leaves the path unwidened.
    if (m_s.pen.style == U_PS_NULL)
        return;
    QPainterPathStroker st;
    // At least one logical unit wide, so a zero-width pen still widens the path. The result is the
    // stroke's outline, to be filled later.
    st.setWidth(std::max(1.0, m_s.pen.width));
    m_path = st.createStroke(m_path);
}

void Player::clipRegion(const QPainterPath& logical, int mode, bool logicalUnits)
{
    // This check applies even when the path is already in picture pixels.
    if (!finite(full()))
        return;
    clipTo(logicalUnits ? full().map(logical) : logical, mode);
}

void Player::offsetClip(double dx, double dy)
{
    // With no clip the whole picture is visible, and moving it changes nothing.
    if (!m_s.clip)
        return;
    // Mapping a line from the origin and taking its difference drops the translation. For example,
    // a scale of 2 with an offset of 100 maps (0,0) to (100,100) and (5,0) to (110,100), giving a
    // shift of 10.
    const QLineF d = full().map(QLineF(0, 0, dx, dy));
    m_s.clip->translate(d.dx(), d.dy());
    m_s.clipId = ++m_clips;
    applyClip();
}

void Player::noClip()
{
    m_s.clip.reset();
    // Id 0 marks the state as unclipped.
    m_s.clipId = 0;
    applyClip();
}

void Player::moveTo(QPointF p)
{
    m_s.cur = p;
    // Inside a path, this also starts a new figure.
    if (m_inPath)
        m_path.moveTo(p);
}

void Player::lineTo(QPointF p)
{
    if (m_inPath) {
        ensureStart();
        m_path.lineTo(p);
    } else {
        // Outside a path, the segment from the current position is stroked and never filled.
        QPainterPath path(m_s.cur);
        path.lineTo(p);
        draw(path, false, true);
    }
    m_s.cur = p;
}

void Player::poly(const QPolygonF& pts, bool closed, bool fromCurrent, bool bezier)
{
    if (pts.isEmpty())
        return;
    QPainterPath path;
    qsizetype i = 0;
    // When `fromCurrent` is set, every entry of `pts` follows the current position; otherwise the
    // first entry is the start.
    if (fromCurrent) {
        path.moveTo(m_s.cur);
    } else {
        path.moveTo(pts[0]);
        i = 1;
    }
    if (bezier) {
        // Béziers take points in threes, and extra points are dropped. For example, seven points
        // not from the current position give a start and two curves.
        for (; i + 3 <= pts.size(); i += 3)
            path.cubicTo(pts[i], pts[i + 1], pts[i + 2]);
    } else {
        for (; i < pts.size(); ++i)
            path.lineTo(pts[i]);
    }
    // Only the "to" forms move the current position.
    if (fromCurrent)
        m_s.cur = path.currentPosition();
    if (closed)
        path.closeSubpath();
    if (m_inPath) {
        // A figure with its own start is added as a separate figure.
        if (!fromCurrent) {
            m_path.addPath(path);
            return;
        }
        // Continues the figure being built.
        ensureStart();
        // Element 0 is the move to the current position and is skipped, so the points join the
        // open figure. A curve with fewer than three elements left is dropped.
        for (int e = 1; e < path.elementCount(); ++e) {
            const QPainterPath::Element el = path.elementAt(e);
            if (el.type == QPainterPath::LineToElement) {
                m_path.lineTo(el.x, el.y);
            } else if (el.type == QPainterPath::CurveToElement && e + 2 < path.elementCount()) {
                const QPainterPath::Element c2 = path.elementAt(e + 1), to = path.elementAt(e + 2);
                m_path.cubicTo(QPointF(el.x, el.y), QPointF(c2.x, c2.y), QPointF(to.x, to.y));
                e += 2;
            }
        }
        return;
    }
    path.setFillRule(m_s.fill);
    // Outside a path, only closed figures are filled.
    draw(path, closed, true);
}

void Player::polyPolygon(const std::vector<QPolygonF>& polys, bool closed)
{
    QPainterPath path;
    for (const QPolygonF& p : polys) {
        // Empty polygons are skipped. Each of the others is its own figure, and the current
        // position is untouched.
        if (p.isEmpty())
            continue;
        path.moveTo(p[0]);
        for (qsizetype i = 1; i < p.size(); ++i)
            path.lineTo(p[i]);
        if (closed)
            path.closeSubpath();
    }
    if (m_inPath) {
        m_path.addPath(path);
        return;
    }
    path.setFillRule(m_s.fill);
    draw(path, closed, true);
}

void Player::rectangle(QRectF r, double rx, double ry)
{
    r = r.normalized();
    QPainterPath path;
    if (rx > 0 && ry > 0)
        path.addRoundedRect(r, std::min(rx, r.width()) / 2, std::min(ry, r.height()) / 2);
    else
        path.addRect(r);
    shape(path);
}

void Player::ellipse(QRectF r)
{
    QPainterPath path;
    path.addEllipse(r.normalized());
    shape(path);
}

void Player::arc(QRectF r, QPointF start, QPointF end, ArcKind kind)
{
    r = r.normalized();
    // A degenerate box draws nothing and leaves the current position, even for ArcTo.
    if (r.width() <= 0 || r.height() <= 0)
        return;
    const QPointF c = r.center();
    auto angle = [&](QPointF p) {
        // The angle is counterclockwise as seen on screen (y is negated), taken after scaling by
        // the half-axes.
        return std::atan2(-(p.y() - c.y()) / (r.height() / 2), (p.x() - c.x()) / (r.width() / 2)) * 180 / M_PI;
    };
    const double a0 = angle(start), a1 = angle(end);
    double sweep = a1 - a0;
    // Counterclockwise sweeps end up in (0, 360] and clockwise ones in [-360, 0). For example,
    // a0=90 and a1=0 counterclockwise gives -90, then 270.
    if (m_s.arcDir == U_AD_COUNTERCLOCKWISE) {   // as seen
        while (sweep <= 0)
            sweep += 360;
    } else {
        while (sweep >= 0)
            sweep -= 360;
    }
    // Start and end on the same radial line mean a full turn, even when rounding leaves a tiny
    // difference.
    if (std::fabs(a1 - a0) < 1e-9)
        sweep = m_s.arcDir == U_AD_COUNTERCLOCKWISE ? 360 : -360;
    QPainterPath path;
    if (kind == Pie) {
        // A pie runs from the centre to the arc and back; a chord closes the arc straight to its
        // start.
        path.moveTo(c);
        path.arcTo(r, a0, sweep);
        path.closeSubpath();
    } else {
        path.arcMoveTo(r, a0);
        if (kind == ArcTo) {
            // ArcTo first draws a line from the current position to the arc's start, and
            // afterwards leaves the current position at the arc's end.
            QPainterPath line(m_s.cur);
            line.lineTo(path.currentPosition());
            path = line;
        }
        path.arcTo(r, a0, sweep);
        if (kind == Chord)
            path.closeSubpath();
    }
    if (kind == ArcTo)
        m_s.cur = path.currentPosition();
    if (m_inPath) {
        if (kind == ArcTo)
            ensureStart();
        m_path.addPath(path);
        return;
    }
    // Only chords and pies are filled.
    draw(path, kind == Chord || kind == Pie, true);
}

// The mapping goes to the canvas unchecked for finiteness.
void Player::pixel(QPointF at, QColor c) { m_canvas.pixel(m_s, full(), at, c); }

void Player::patBlt(QRectF r, uint32_t rop)
{
    QPainterPath path;
    path.addRect(r.normalized());
    // BLACKNESS and WHITENESS ignore the brush, and NOOP paints nothing.
    switch (rop) {
    case U_BLACKNESS: fillWith(path, QBrush(Qt::black)); break;
    case U_WHITENESS: fillWith(path, QBrush(Qt::white)); break;
    case U_NOOP: break;
    case U_DSTINVERT:
    case U_PATINVERT: {
        // The binary raster mode is swapped for this call and put back, so the record leaves the
        // state's mix mode as it was. Under NOT, the white fill only inverts what is beneath.
        const int keep = m_s.rop2;
        m_s.rop2 = rop == U_DSTINVERT ? U_R2_NOT : U_R2_XORPEN;
        if (rop == U_DSTINVERT)
            fillWith(path, QBrush(Qt::white));
        else if (m_s.brush.style != U_BS_NULL)
            fillWith(path, qtBrush(m_s.brush));
        m_s.rop2 = keep;
        break;
    }
    default:
        // Any other operation paints as a plain brush fill; a null brush paints nothing.
        if (m_s.brush.style != U_BS_NULL)
            fillWith(path, qtBrush(m_s.brush));
    }
}

void Player::fillRegion(const QPainterPath& logical, const Brush& b)
{
    // The canvas reads the brush from the state as well, so the region's brush stands in for the
    // selected one during the fill.
    Brush keep = m_s.brush;
    m_s.brush = b;
    fillWith(logical, qtBrush(m_s.brush));
    m_s.brush = keep;
}

void Player::frameRegion(const QPainterPath& logical, const Brush& b, double w, double h)
{
    // Too many pieces to outline in a boolean: filled whole.
    if (logical.elementCount() > Budget::BooleanEdges) {
        fillRegion(logical, b);
        return;
    }
    QPainterPathStroker st;
    // A stroke twice the larger frame size is centred on the outline. Keeping only the part inside
    // the region leaves a band as thick as that size. For example, w=2 and h=3 give a width of 6
    // and a band 3 thick.
    st.setWidth(std::max({1.0, std::fabs(w), std::fabs(h)}) * 2);
    fillRegion(st.createStroke(logical).intersected(logical), b);
}

void Player::gradientRect(QRectF r, QColor a, QColor b, bool vertical)
{
    // The path is normalized but the gradient's ends are not, so a rectangle given right to left
    // runs its colours right to left.
    QLinearGradient g(r.topLeft(), vertical ? r.bottomLeft() : r.topRight());
    g.setColorAt(0, a);
    g.setColorAt(1, b);
    QPainterPath path;
    path.addRect(r.normalized());
    fillWith(path, QBrush(g));
}

void Player::gradientTriangle(const QPolygonF& tri, const QColor c[3])
{
    const QTransform t = full();
    if (finite(t))
        m_canvas.shaded(m_s, t, tri, c);
}

void Player::ensureStart()
{
    // A figure added to an empty path starts at the current position.
    if (m_path.elementCount() == 0)
        m_path.moveTo(m_s.cur);
}

QPainterPath Player::mapped(const QRectF& logical) const
{
    QPainterPath p;
    // Built as a path rather than a rectangle, so a rotating mapping keeps its shape.
    p.addRect(logical.normalized());
    return full().map(p);
}

void Player::shape(const QPainterPath& path)
{
    if (m_inPath) {
        m_path.addPath(path);
        return;
    }
    draw(path, true, true);
}

void Player::clipTo(const QPainterPath& picturePath, int mode)
{
    QPainterPath all;
    // Having no clip counts as the whole picture plus a one-pixel margin, so AND, DIFF and XOR
    // have something to work on.
    all.addRect(QRectF(QPointF(-1, -1), m_picture + QSizeF(2, 2)));
    QPainterPath cur = m_s.clip ? *m_s.clip : all;
    // Booleans of many edges cost more than they show: the larger
    // operand goes in as its bounds.
    QPainterPath with = picturePath;
    // Above the budget, the operand with more elements becomes its bounding rectangle. For
    // example, 900 against 200 elements with a limit of 1000 leaves the 900 as four edges. COPY
    // needs no boolean and is left exact.
    if (mode != U_RGN_COPY && cur.elementCount() + with.elementCount() > Budget::BooleanEdges) {
        QPainterPath& larger = cur.elementCount() > with.elementCount() ? cur : with;
        const QRectF bounds = larger.boundingRect();
        larger = QPainterPath();
        larger.addRect(bounds);
    }
    m_budget.spend(10.0 * (cur.elementCount() + with.elementCount()));
    switch (mode) {
    case U_RGN_AND: m_s.clip = cur.intersected(with); break;
    case U_RGN_OR: m_s.clip = cur.united(with); break;
    case U_RGN_XOR: m_s.clip = cur.united(with).subtracted(cur.intersected(with)); break;
    case U_RGN_DIFF: m_s.clip = cur.subtracted(with); break;
    case U_RGN_COPY: m_s.clip = with; break;
    // An unknown mode leaves the clip and its id unchanged.
    default: return;
    }
    m_s.clipId = ++m_clips;
    applyClip();
}

void Player::applyClip() { m_canvas.clip(m_s); }

// Fills only: no pen is drawn.
void Player::fillWith(const QPainterPath& path, const QBrush& b)
{
    const QTransform t = full();
    if (finite(t))
        m_canvas.fill(m_s, t, path, b);
}

void Player::draw(const QPainterPath& given, bool fill, bool stroke)
{
    const QTransform t = full();
    // Empty paths draw nothing.
    if (!finite(t) || given.isEmpty())
        return;
    // Far too many points once flattened: drawn by its control points.
    const QPainterPath path = Budget::flatPoints(given) > Budget::FlatPoints ? Budget::coarsened(given) : given;
    m_canvas.draw(m_s, t, path, fill, stroke);
}

void Player::text(QPointF ref, const QString& str, const std::vector<double>& dx, int options, std::optional<QRectF> rect)
{
    const QTransform t = full();
    if (!finite(t))
        return;
    // With update-current-position alignment, the text starts at the current position, whatever
    // `ref` says.
    if (m_s.textAlign & U_TA_UPDATECP)
        ref = m_s.cur;
    std::optional<QPointF> next;
    if (m_s.font.symbols) {
        // Its codes as the characters they show, in a face that has them.
        State shown = m_s;
        shown.font.face = QStringLiteral("DejaVu Sans");
        shown.font.symbols = false;
        std::vector<double> spaced = dx;
        const QString chars = symbolText(m_s.font.face, str, &spaced);
        next = m_canvas.text(shown, t, ref, chars, spaced, options, rect);
    } else {
        next = m_canvas.text(m_s, t, ref, str, dx, options, rect);
    }
    // The current position moves only when the canvas returns an end point.
    if (next)
        m_s.cur = *next;
}

void Player::bitmap(QRectF dest, const QImage& img, QRectF src, uint32_t rop, double opacity)
{
    // Zero source sizes and zero destination sizes draw nothing; negative destination sizes pass
    // through to mirror the image.
    if (img.isNull() || src.width() <= 0 || src.height() <= 0 || dest.width() == 0 || dest.height() == 0)
        return;
    // A source running off the image is cut to it. For example, x from -5 to 15 on a 10-pixel-wide
    // image becomes 0 to 10.
    src = src.intersected(QRectF(0, 0, img.width(), img.height()));
    if (src.isEmpty())
        return;
    const QTransform t = full();
    if (finite(t))
        m_canvas.bitmap(m_s, t, dest, img, src, rop, opacity);
}

QSizeF pixelsOf(const Player& pl, QRectF r)
{
    // This is the size of the mapped rectangle's bounding box, so it is never negative, and under
    // rotation it exceeds the rectangle's own sides.
    const QRectF m = pl.full().mapRect(r.normalized());
    return m.size();
}

} // namespace zorva::codecs::metafile
