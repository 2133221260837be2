#include "decoders/metafile/player.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>

namespace zorva::codecs::metafile {

void Player::restore(int32_t n)
{
    if (popSaved(n))
        applyClip();
}

void Player::select(const Object& o)
{
    switch (o.kind) {
    case Object::PenKind: m_s.pen = o.pen; break;
    case Object::BrushKind: m_s.brush = o.brush; break;
    case Object::FontKind: m_s.font = o.font; break;
    case Object::RegionKind: clipRegion(o.region, U_RGN_COPY, true); break;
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
    if (finite(full()))
        clipTo(full().map(p), mode);
}

void Player::flattenPath()
{
    QPainterPath flat;
    for (const QPolygonF& poly : m_path.toSubpathPolygons())
        flat.addPolygon(poly);
    m_path = flat;
}

void Player::widenPath()
{
    if (m_s.pen.style == U_PS_NULL)
        return;
    QPainterPathStroker st;
    st.setWidth(std::max(1.0, m_s.pen.width));
    m_path = st.createStroke(m_path);
}

void Player::clipRegion(const QPainterPath& logical, int mode, bool logicalUnits)
{
    if (!finite(full()))
        return;
    clipTo(logicalUnits ? full().map(logical) : logical, mode);
}

void Player::offsetClip(double dx, double dy)
{
    if (!m_s.clip)
        return;
    const QLineF d = full().map(QLineF(0, 0, dx, dy));
    m_s.clip->translate(d.dx(), d.dy());
    m_s.clipId = ++m_clips;
    applyClip();
}

void Player::noClip()
{
    m_s.clip.reset();
    m_s.clipId = 0;
    applyClip();
}

void Player::moveTo(QPointF p)
{
    m_s.cur = p;
    if (m_inPath)
        m_path.moveTo(p);
}

void Player::lineTo(QPointF p)
{
    if (m_inPath) {
        ensureStart();
        m_path.lineTo(p);
    } else {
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
    if (fromCurrent) {
        path.moveTo(m_s.cur);
    } else {
        path.moveTo(pts[0]);
        i = 1;
    }
    if (bezier) {
        for (; i + 3 <= pts.size(); i += 3)
            path.cubicTo(pts[i], pts[i + 1], pts[i + 2]);
    } else {
        for (; i < pts.size(); ++i)
            path.lineTo(pts[i]);
    }
    if (fromCurrent)
        m_s.cur = path.currentPosition();
    if (closed)
        path.closeSubpath();
    if (m_inPath) {
        if (!fromCurrent) {
            m_path.addPath(path);
            return;
        }
        // Continues the figure being built.
        ensureStart();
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
    draw(path, closed, true);
}

void Player::polyPolygon(const std::vector<QPolygonF>& polys, bool closed)
{
    QPainterPath path;
    for (const QPolygonF& p : polys) {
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
    if (r.width() <= 0 || r.height() <= 0)
        return;
    const QPointF c = r.center();
    auto angle = [&](QPointF p) {
        return std::atan2(-(p.y() - c.y()) / (r.height() / 2), (p.x() - c.x()) / (r.width() / 2)) * 180 / M_PI;
    };
    const double a0 = angle(start), a1 = angle(end);
    double sweep = a1 - a0;
    if (m_s.arcDir == U_AD_COUNTERCLOCKWISE) {   // as seen
        while (sweep <= 0)
            sweep += 360;
    } else {
        while (sweep >= 0)
            sweep -= 360;
    }
    if (std::fabs(a1 - a0) < 1e-9)
        sweep = m_s.arcDir == U_AD_COUNTERCLOCKWISE ? 360 : -360;
    QPainterPath path;
    if (kind == Pie) {
        path.moveTo(c);
        path.arcTo(r, a0, sweep);
        path.closeSubpath();
    } else {
        path.arcMoveTo(r, a0);
        if (kind == ArcTo) {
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
    draw(path, kind == Chord || kind == Pie, true);
}

void Player::pixel(QPointF at, QColor c)
{
    if (!m_p) {
        measure(QRectF(at, QSizeF(1, 1)));
        return;
    }
    const QTransform t = full();
    if (!finite(t))
        return;
    const QPointF d = t.map(at);
    m_p->setTransform(QTransform());
    m_p->fillRect(QRectF(std::floor(d.x()), std::floor(d.y()), 1, 1), c);
}

void Player::patBlt(QRectF r, uint32_t rop)
{
    QPainterPath path;
    path.addRect(r.normalized());
    switch (rop) {
    case U_BLACKNESS: fillWith(path, QBrush(Qt::black)); break;
    case U_WHITENESS: fillWith(path, QBrush(Qt::white)); break;
    case U_NOOP: break;
    default:
        if (m_s.brush.style != U_BS_NULL)
            fillWith(path, qtBrush(m_s.brush));
    }
}

void Player::fillRegion(const QPainterPath& logical, const Brush& b)
{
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
    st.setWidth(std::max({1.0, std::fabs(w), std::fabs(h)}) * 2);
    fillRegion(st.createStroke(logical).intersected(logical), b);
}

void Player::gradientRect(QRectF r, QColor a, QColor b, bool vertical)
{
    QLinearGradient g(r.topLeft(), vertical ? r.bottomLeft() : r.topRight());
    g.setColorAt(0, a);
    g.setColorAt(1, b);
    QPainterPath path;
    path.addRect(r.normalized());
    fillWith(path, QBrush(g));
}

void Player::gradientTriangle(const QPolygonF& tri, const QColor c[3])
{
    // The three corners' mean: cheap, and close for the small triangles writers make.
    QColor mean(int((c[0].red() + c[1].red() + c[2].red()) / 3), int((c[0].green() + c[1].green() + c[2].green()) / 3),
                int((c[0].blue() + c[1].blue() + c[2].blue()) / 3));
    QPainterPath path;
    path.addPolygon(tri);
    path.closeSubpath();
    fillWith(path, QBrush(mean));
}

void Player::ensureStart()
{
    if (m_path.elementCount() == 0)
        m_path.moveTo(m_s.cur);
}

QPainterPath Player::mapped(const QRectF& logical) const
{
    QPainterPath p;
    p.addRect(logical.normalized());
    return full().map(p);
}

void Player::measure(const QRectF& logical)
{
    const QRectF r = full().mapRect(logical);
    m_measured = m_measured.isNull() ? r : m_measured.united(r);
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
    all.addRect(QRectF(QPointF(-1, -1), m_picture + QSizeF(2, 2)));
    QPainterPath cur = m_s.clip ? *m_s.clip : all;
    // Booleans of many edges cost more than they show: the larger
    // operand goes in as its bounds.
    QPainterPath with = picturePath;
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
    default: return;
    }
    m_s.clipId = ++m_clips;
    applyClip();
}

void Player::applyClip()
{
    if (!m_p || m_s.clipId == m_appliedClip)
        return;
    m_appliedClip = m_s.clipId;
    if (m_s.clip)
        m_budget.spend(2.0 * m_s.clip->elementCount());
    m_p->setTransform(QTransform());
    if (m_s.clip)
        m_p->setClipPath(*m_s.clip);
    else
        m_p->setClipping(false);
}

void Player::prepare(const QTransform& t)
{
    m_p->setTransform(t);
    m_p->setBackgroundMode(m_s.opaqueBk ? Qt::OpaqueMode : Qt::TransparentMode);
    m_p->setBackground(m_s.bkColor);
    switch (m_s.rop2) {
    case U_R2_BLACK: m_p->setCompositionMode(QPainter::CompositionMode_SourceOver); break;   // see draw()
    case U_R2_XORPEN: m_p->setCompositionMode(QPainter::RasterOp_SourceXorDestination); break;
    case U_R2_MASKPEN: m_p->setCompositionMode(QPainter::RasterOp_SourceAndDestination); break;
    case U_R2_MERGEPEN: m_p->setCompositionMode(QPainter::RasterOp_SourceOrDestination); break;
    default: m_p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
}

void Player::fillWith(const QPainterPath& path, const QBrush& b)
{
    const QTransform t = full();
    if (!finite(t))
        return;
    if (!m_p) {
        measure(path.boundingRect());
        return;
    }
    if (m_s.rop2 == U_R2_NOP)
        return;
    m_budget.spend(path.elementCount() + Budget::areaCost(t.mapRect(path.boundingRect()), pictureRect()));
    prepare(t);
    m_p->fillPath(Budget::flatPoints(path) > Budget::FlatPoints ? Budget::coarsened(path) : path, b);
}

void Player::draw(const QPainterPath& given, bool fill, bool stroke)
{
    const QTransform t = full();
    if (!finite(t) || given.isEmpty())
        return;
    // Far too many points once flattened: drawn by its control points.
    const QPainterPath path = Budget::flatPoints(given) > Budget::FlatPoints ? Budget::coarsened(given) : given;
    if (!m_p) {
        measure(path.boundingRect());
        return;
    }
    if (m_s.rop2 == U_R2_NOP)
        return;
    m_budget.spend(path.elementCount() + (fill ? Budget::areaCost(t.mapRect(path.boundingRect()), pictureRect()) : 0));
    prepare(t);
    if (fill && m_s.brush.style != U_BS_NULL) {
        QBrush b = qtBrush(m_s.brush);
        if (m_s.rop2 == U_R2_BLACK || m_s.rop2 == U_R2_WHITE)
            b = QBrush(m_s.rop2 == U_R2_BLACK ? Qt::black : Qt::white);
        m_p->fillPath(path, b);
    }
    if (stroke && m_s.pen.style != U_PS_NULL) {
        QPen q = m_budget.dashed(qtPen(m_s.pen, t, m_s.miterLimit, m_picture), path, t);
        if (m_s.rop2 == U_R2_BLACK || m_s.rop2 == U_R2_WHITE)
            q.setColor(m_s.rop2 == U_R2_BLACK ? Qt::black : Qt::white);
        if (Budget::farBeyond(t.mapRect(path.boundingRect()), pictureRect()))
            strokeWithin(path, t, q);
        else
            m_p->strokePath(path, q);
    }
}

void Player::strokeWithin(const QPainterPath& path, const QTransform& t, QPen q)
{
    if (!q.isCosmetic())
        q.setWidthF(q.widthF() * std::sqrt(std::fabs(t.determinant())));
    q.setStyle(Qt::SolidLine);
    const double margin = q.widthF() * std::max(1.0, q.miterLimit()) + 2;
    const QPainterPath near = Budget::within(path, t, pictureRect().adjusted(-margin, -margin, margin, margin));
    m_budget.spend(near.elementCount());
    m_p->setTransform(QTransform());
    m_p->strokePath(near, q);
    m_p->setTransform(t);
}

void Player::text(QPointF ref, const QString& str, const std::vector<double>& dx, int options, std::optional<QRectF> rect)
{
    const QTransform t = full();
    if (!finite(t))
        return;
    if (m_s.textAlign & U_TA_UPDATECP)
        ref = m_s.cur;
    if (!m_p) {
        measure(QRectF(ref, QSizeF(0, 0)));
        return;
    }
    if (m_s.rop2 == U_R2_NOP)
        return;
    // Text is drawn upright in picture pixels, whichever way the logical axes run.
    const double sx = std::hypot(t.m11(), t.m12()), sy = std::hypot(t.m21(), t.m22());
    const Font& f = m_s.font;
    const double cap = 4.0 * (m_picture.width() + m_picture.height());
    double px = f.height ? std::fabs(double(f.height)) * sy : 16 * sy;
    px = std::clamp(px, 0.5, cap);
    QFont font(f.face.isEmpty() ? QStringLiteral("Arial") : f.face);
    font.setPointSizeF(px * 72.0 / 96.0);
    font.setWeight(QFont::Weight(std::clamp(f.weight ? f.weight : 400, 100, 900)));
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    font.setStrikeOut(f.strikeOut);
    font.setHintingPreference(QFont::PreferNoHinting);
    if (f.height > 0) {
        // A positive height is the cell's, ascent and descent together.
        const QFontMetricsF m(font, m_p->device());
        const double cell = m.ascent() + m.descent();
        if (cell > 0)
            font.setPointSizeF(std::clamp(px * px / cell, 0.5, cap) * 72.0 / 96.0);
    }
    if (f.width) {
        const QFontMetricsF m(font, m_p->device());
        const double avg = m.averageCharWidth();
        if (avg > 0)
            font.setStretch(std::clamp(int(std::lround(100 * std::fabs(double(f.width)) * sx / avg)), 1, 4000));
    }
    const QFontMetricsF m(font, m_p->device());
    // Where each character goes along the line, in picture pixels.
    std::vector<double> at;
    double width = 0;
    const bool spaced = !dx.empty();
    if (spaced) {
        at.reserve(size_t(str.size()));
        for (qsizetype i = 0; i < str.size(); ++i) {
            at.push_back(width);
            width += i < qsizetype(dx.size()) ? dx[size_t(i)] * sx : 0;
        }
    } else {
        width = m.horizontalAdvance(str);
    }
    // The horizontal bits (U_TA_CENTER holds U_TA_RIGHT's) and the vertical.
    const int h = m_s.textAlign & U_TA_CENTER, v = m_s.textAlign & U_TA_BASELINE;
    const double left = h == U_TA_CENTER ? -width / 2
        : h == U_TA_RIGHT                ? -width
                                         : 0;
    const double base = v == U_TA_BASELINE ? 0
        : v == U_TA_BOTTOM                 ? -m.descent()
                                           : m.ascent();
    const QPointF origin = t.map(ref);
    if (rect && (options & (U_ETO_OPAQUE | U_ETO_CLIPPED))) {
        QPainterPath r;
        r.addRect(rect->normalized());
        if (options & U_ETO_OPAQUE) {
            m_p->setTransform(t);
            m_p->setCompositionMode(QPainter::CompositionMode_SourceOver);
            m_p->fillPath(r, m_s.bkColor);
        }
        if (options & U_ETO_CLIPPED) {
            m_p->save();
            m_p->setTransform(t);
            m_p->setClipPath(r, m_s.clip ? Qt::IntersectClip : Qt::ReplaceClip);
        }
    }
    QTransform line;
    line.translate(origin.x(), origin.y());
    // Escapement turns the line counter-clockwise as seen.
    line.rotate(-f.escapement / 10.0);
    m_p->setTransform(line);
    m_p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (m_s.opaqueBk && !str.isEmpty())
        m_p->fillRect(QRectF(left, base - m.ascent(), width, m.ascent() + m.descent()), m_s.bkColor);
    m_p->setFont(font);
    m_p->setPen(m_s.textColor);
    if (spaced) {
        for (qsizetype i = 0; i < str.size(); ++i) {
            qsizetype n = 1;
            if (str[i].isHighSurrogate() && i + 1 < str.size() && str[i + 1].isLowSurrogate())
                n = 2;
            if (!str[i].isSpace())
                m_p->drawText(QPointF(left + at[size_t(i)], base), str.mid(i, n));
            i += n - 1;
        }
    } else {
        m_p->drawText(QPointF(left, base), str);
    }
    if (rect && (options & U_ETO_CLIPPED))
        m_p->restore();
    if (m_s.textAlign & U_TA_UPDATECP)
        m_s.cur = QPointF(ref.x() + (sx > 0 ? width / sx : 0), ref.y());
}

void Player::bitmap(QRectF dest, const QImage& img, QRectF src, uint32_t rop, double opacity)
{
    if (img.isNull() || src.width() <= 0 || src.height() <= 0 || dest.width() == 0 || dest.height() == 0)
        return;
    src = src.intersected(QRectF(0, 0, img.width(), img.height()));
    if (src.isEmpty())
        return;
    const QTransform t = full();
    if (!finite(t))
        return;
    if (!m_p) {
        measure(dest.normalized());
        return;
    }
    // The source rectangle's pixels onto the destination, mirrored where its sizes are negative.
    const double kx = dest.width() / src.width(), ky = dest.height() / src.height();
    const QTransform place = QTransform(kx, 0, 0, ky, dest.x() - src.x() * kx, dest.y() - src.y() * ky) * t;
    if (!finite(place))
        return;
    m_p->setTransform(place);
    m_p->setOpacity(std::clamp(opacity, 0.0, 1.0));
    const bool shrinking = std::fabs(place.m11()) < 1 || std::fabs(place.m22()) < 1;
    m_p->setRenderHint(QPainter::SmoothPixmapTransform, shrinking || m_s.stretchMode == U_STRETCH_HALFTONE);
    switch (rop) {
    case U_SRCAND: m_p->setCompositionMode(QPainter::RasterOp_SourceAndDestination); break;
    case U_SRCPAINT: m_p->setCompositionMode(QPainter::RasterOp_SourceOrDestination); break;
    case U_SRCINVERT: m_p->setCompositionMode(QPainter::RasterOp_SourceXorDestination); break;
    case U_NOTSRCCOPY: m_p->setCompositionMode(QPainter::RasterOp_NotSource); break;
    default: m_p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    m_p->drawImage(src.topLeft(), img, src);
    m_p->setOpacity(1);
    m_p->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

QSizeF pixelsOf(const Player& pl, QRectF r)
{
    const QRectF m = pl.full().mapRect(r.normalized());
    return m.size();
}

} // namespace zorva::codecs::metafile
