/*
 * Gives two implementations of the metafile drawing calls, both driven by a State and a
 * logical-to-device transform. PaintCanvas draws through the QPainter m_p, charges each call to
 * m_budget, and coarsens or cuts work that would cost too much. MeasureCanvas draws nothing and
 * only unites each call's device bounds into m_measured. The PaintCanvas painter is shared by all
 * calls, so each call sets its own transform and composition mode, and prepare() applies the
 * state's background, antialiasing and raster operation. clip() remembers the last clip id it
 * applied so that an unchanged clip is not set again.
 */
#include "decoders/metafile/canvas.h"

#include <QFont>
#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace zorva::codecs::metafile {

// ---- painted ----------------------------------------------------------------

void PaintCanvas::pixel(const State&, const QTransform& t, QPointF at, QColor c)
{
    if (!finite(t))
        return;
    const QPointF d = t.map(at);
    // Under the identity transform the 1×1 rectangle at the floored mapped point is exactly one
    // device pixel.
    m_p->setTransform(QTransform());
    m_p->fillRect(QRectF(std::floor(d.x()), std::floor(d.y()), 1, 1), c);
}

void PaintCanvas::fill(const State& s, const QTransform& t, const QPainterPath& path, const QBrush& b)
{
    // A no-op raster operation draws nothing and is charged nothing.
    if (s.rop2 == U_R2_NOP)
        return;
    m_budget.spend(path.elementCount() + Budget::areaCost(t.mapRect(path.boundingRect()), pictureRect()));
    // A path that would flatten to more than FlatPoints is filled by its control polygon instead.
    const QPainterPath& shown = Budget::flatPoints(path) > Budget::FlatPoints ? Budget::coarsened(path) : path;
    if (s.rop2 == U_R2_NOT || s.rop2 == U_R2_XORPEN) {
        // What nothing was drawn on yet is the white page to invert.
        m_p->setTransform(t);
        // DestinationOver lands only on pixels still transparent, so the inversion that follows
        // has white to act on there and leaves earlier drawing as it is.
        m_p->setCompositionMode(QPainter::CompositionMode_DestinationOver);
        m_p->fillPath(shown, Qt::white);
    }
    prepare(s, t);
    m_p->fillPath(shown, b);
}

void PaintCanvas::draw(const State& s, const QTransform& t, const QPainterPath& path, bool fill, bool stroke)
{
    if (s.rop2 == U_R2_NOP)
        return;
    // The area is charged only when the shape is filled; dashes are charged separately by
    // dashed().
    m_budget.spend(path.elementCount() + (fill ? Budget::areaCost(t.mapRect(path.boundingRect()), pictureRect()) : 0));
    prepare(s, t);
    if (fill && s.brush.style != U_BS_NULL) {
        QBrush b = qtBrush(s.brush);
        // BLACK and WHITE ignore the brush's colour; prepare() leaves both on plain SourceOver.
        if (s.rop2 == U_R2_BLACK || s.rop2 == U_R2_WHITE)
            b = QBrush(s.rop2 == U_R2_BLACK ? Qt::black : Qt::white);
        m_p->fillPath(path, b);
    }
    if (stroke && s.pen.style != U_PS_NULL) {
        QPen q = m_budget.dashed(qtPen(s.pen, t, s.miterLimit, m_picture), path, t);
        if (s.rop2 == U_R2_BLACK || s.rop2 == U_R2_WHITE)
            q.setColor(s.rop2 == U_R2_BLACK ? Qt::black : Qt::white);
        // A stroke reaching far past the picture is drawn only in the part near it.
        if (Budget::farBeyond(t.mapRect(path.boundingRect()), pictureRect()))
            strokeWithin(path, t, q);
        else
            m_p->strokePath(path, q);
    }
}

std::optional<QPointF> PaintCanvas::text(const State& s, const QTransform& t, QPointF ref, const QString& str,
                                         const std::vector<double>& dx, int options, std::optional<QRectF> rect)
{
    if (s.rop2 == U_R2_NOP)
        return std::nullopt;
    // Text is drawn upright in picture pixels, whichever way the logical axes run.
    const double sx = std::hypot(t.m11(), t.m12()), sy = std::hypot(t.m21(), t.m22());
    const Font& f = s.font;
    const double cap = 4.0 * (m_picture.width() + m_picture.height());
    // A zero height falls back to 16 logical units; the result is kept between half a pixel and
    // four times the picture's width plus height.
    double px = f.height ? std::fabs(double(f.height)) * sy : 16 * sy;
    px = std::clamp(px, 0.5, cap);
    QFont font(f.face.isEmpty() ? QStringLiteral("Arial") : f.face);
    // Pixels become points at 96 per inch, so 24 pixels become 18 points.
    font.setPointSizeF(px * 72.0 / 96.0);
    font.setWeight(QFont::Weight(std::clamp(f.weight ? f.weight : 400, 100, 900)));
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    font.setStrikeOut(f.strikeOut);
    font.setHintingPreference(QFont::PreferNoHinting);
    // The font is resized so that ascent plus descent equals px: with px 20 and a measured cell of
    // 23, the new size is 20 × 20 / 23 ≈ 17.4 pixels. A negative height is used as the em size
    // unchanged.
    if (f.height > 0) {
        // A positive height is the cell's, ascent and descent together.
        const QFontMetricsF m(font, m_p->device());
        const double cell = m.ascent() + m.descent();
        if (cell > 0)
            font.setPointSizeF(std::clamp(px * px / cell, 0.5, cap) * 72.0 / 96.0);
    }
    // The width is matched by stretching: 10 logical units at sx 1 against an average glyph width
    // of 8 gives 125%.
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
    // Character extra and justification apply to text that brings no advances.
    const bool extra = dx.empty() && (s.charExtra != 0 || (s.breakCount > 0 && s.breakExtra != 0));
    const bool spaced = !dx.empty() || extra;
    if (extra) {
        // breakExtra is shared among the breaks and added at each space: 12 over 3 breaks adds 4
        // per space.
        const double perBreak = s.breakCount > 0 ? s.breakExtra / s.breakCount : 0;
        at.reserve(size_t(str.size()));
        for (qsizetype i = 0; i < str.size(); ++i) {
            at.push_back(width);
            // A surrogate pair is measured as one glyph; the extra entry keeps `at` at one
            // position per UTF-16 unit, so the drawing loop can index it by i.
            const bool pair = str[i].isHighSurrogate() && i + 1 < str.size() && str[i + 1].isLowSurrogate();
            width += m.horizontalAdvance(str.mid(i, pair ? 2 : 1)) + (s.charExtra + (str[i] == u' ' ? perBreak : 0)) * sx;
            if (pair)
                at.push_back(width), ++i;
        }
    } else if (spaced) {
        at.reserve(size_t(str.size()));
        for (qsizetype i = 0; i < str.size(); ++i) {
            at.push_back(width);
            // Characters past the end of dx add no advance.
            width += i < qsizetype(dx.size()) ? dx[size_t(i)] * sx : 0;
        }
    } else {
        width = m.horizontalAdvance(str);
    }
    // The horizontal bits (U_TA_CENTER holds U_TA_RIGHT's) and the vertical.
    const int h = s.textAlign & U_TA_CENTER, v = s.textAlign & U_TA_BASELINE;
    const double left = h == U_TA_CENTER ? -width / 2
        : h == U_TA_RIGHT                ? -width
                                         : 0;
    const double base = v == U_TA_BASELINE ? 0
        : v == U_TA_BOTTOM                 ? -m.descent()
                                           : m.ascent();
    const QPointF origin = t.map(ref);
    // The rectangle is in logical units; clipping intersects the state's clip when there is one,
    // and the save is paired with the restore after drawing.
    if (rect && (options & (U_ETO_OPAQUE | U_ETO_CLIPPED))) {
        QPainterPath r;
        r.addRect(rect->normalized());
        if (options & U_ETO_OPAQUE) {
            m_p->setTransform(t);
            m_p->setCompositionMode(QPainter::CompositionMode_SourceOver);
            m_p->fillPath(r, s.bkColor);
        }
        if (options & U_ETO_CLIPPED) {
            m_p->save();
            m_p->setTransform(t);
            m_p->setClipPath(r, s.clip ? Qt::IntersectClip : Qt::ReplaceClip);
        }
    }
    QTransform line;
    // The line has the reference point's device position and only a rotation, so glyphs keep their
    // pixel size whatever the logical scale.
    line.translate(origin.x(), origin.y());
    // Escapement turns the line counter-clockwise as seen.
    line.rotate(-f.escapement / 10.0);
    m_p->setTransform(line);
    m_p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    // The painter's own background mode is the last shape's: the cell's
    // background is drawn here, by the mode in force now.
    m_p->setBackgroundMode(Qt::TransparentMode);
    if (s.opaqueBk && !str.isEmpty())
        m_p->fillRect(QRectF(left, base - m.ascent(), width, m.ascent() + m.descent()), s.bkColor);
    m_p->setFont(font);
    m_p->setPen(s.textColor);
    if (spaced) {
        for (qsizetype i = 0; i < str.size(); ++i) {
            qsizetype n = 1;
            if (str[i].isHighSurrogate() && i + 1 < str.size() && str[i + 1].isLowSurrogate())
                n = 2;
            // Spaces are not drawn; only their advance, already in `at`, matters.
            if (!str[i].isSpace())
                m_p->drawText(QPointF(left + at[size_t(i)], base), str.mid(i, n));
            // Skips the low surrogate drawn together with its pair.
            i += n - 1;
        }
    } else {
        m_p->drawText(QPointF(left, base), str);
    }
    if (rect && (options & U_ETO_CLIPPED))
        m_p->restore();
    if (!(s.textAlign & U_TA_UPDATECP))
        return std::nullopt;
    // The current position moves by the line's width converted back to logical units; a zero scale
    // leaves it in place.
    return QPointF(ref.x() + (sx > 0 ? width / sx : 0), ref.y());
}

void PaintCanvas::bitmap(const State& s, const QTransform& t, QRectF dest, const QImage& img, QRectF src, uint32_t rop,
                         double opacity)
{
    // The source rectangle's pixels onto the destination, mirrored where its sizes are negative.
    const double kx = dest.width() / src.width(), ky = dest.height() / src.height();
    // Maps source pixel coordinates to the logical destination and then through t to the device.
    const QTransform place = QTransform(kx, 0, 0, ky, dest.x() - src.x() * kx, dest.y() - src.y() * ky) * t;
    if (!finite(place))
        return;
    m_p->setTransform(place);
    m_p->setOpacity(std::clamp(opacity, 0.0, 1.0));
    // Smoothing is used when either axis shrinks or the state asks for halftone stretching.
    const bool shrinking = std::fabs(place.m11()) < 1 || std::fabs(place.m22()) < 1;
    m_p->setRenderHint(QPainter::SmoothPixmapTransform, shrinking || s.stretchMode == U_STRETCH_HALFTONE);
    // Raster operations not listed here are drawn as a plain copy.
    switch (rop) {
    case U_SRCAND: m_p->setCompositionMode(QPainter::RasterOp_SourceAndDestination); break;
    case U_SRCPAINT: m_p->setCompositionMode(QPainter::RasterOp_SourceOrDestination); break;
    case U_SRCINVERT: m_p->setCompositionMode(QPainter::RasterOp_SourceXorDestination); break;
    case U_NOTSRCCOPY: m_p->setCompositionMode(QPainter::RasterOp_NotSource); break;
    default: m_p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    m_p->drawImage(src.topLeft(), img, src);
    // Opacity and composition are reset so later calls start from plain drawing.
    m_p->setOpacity(1);
    m_p->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void PaintCanvas::shaded(const State& s, const QTransform& t, const QPolygonF& tri, const QColor c[3])
{
    if (s.rop2 == U_R2_NOP || tri.size() != 3)
        return;
    const QPolygonF d = t.map(tri);
    const QRectF seen = d.boundingRect().intersected(pictureRect());
    QPainterPath path;
    path.addPolygon(tri);
    path.closeSubpath();
    // Each pixel's colour is worked out here, besides filling it.
    m_budget.spend(8 + 10 * Budget::areaCost(d.boundingRect(), pictureRect()));
    // Twice the signed area of the device triangle, the denominator of its barycentric weights.
    const double det = (d[1].y() - d[2].y()) * (d[0].x() - d[2].x()) + (d[2].x() - d[1].x()) * (d[0].y() - d[2].y());
    prepare(s, t);
    // A triangle of a pixel or two shows one colour: its corners' mean.
    if (seen.width() * seen.height() <= 4 || std::fabs(det) < 1e-9) {
        if (!seen.isEmpty() || std::fabs(det) < 1e-9)
            m_p->fillPath(path, QColor((c[0].red() + c[1].red() + c[2].red()) / 3, (c[0].green() + c[1].green() + c[2].green()) / 3, (c[0].blue() + c[1].blue() + c[2].blue()) / 3));
        return;
    }
    // The shading over the triangle's bounds in picture pixels, a pixel
    // wider all round for the smoothed edges; outside the triangle it keeps
    // the colour of its nearest side.
    const QRect box = seen.toAlignedRect().adjusted(-1, -1, 1, 1);
    QImage img(box.size(), QImage::Format_RGB32);
    if (img.isNull())
        return;
    // The corners' weights change by a fixed step from pixel to pixel.
    const double dx0 = (d[1].y() - d[2].y()) / det, dy0 = (d[2].x() - d[1].x()) / det;
    const double dx1 = (d[2].y() - d[0].y()) / det, dy1 = (d[0].x() - d[2].x()) / det;
    const double r[3] = {double(c[0].red()), double(c[1].red()), double(c[2].red())};
    const double g[3] = {double(c[0].green()), double(c[1].green()), double(c[2].green())};
    const double bl[3] = {double(c[0].blue()), double(c[1].blue()), double(c[2].blue())};
    for (int y = 0; y < img.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        const double px = box.x() + 0.5 - d[2].x(), py = box.y() + y + 0.5 - d[2].y();
        // The weights of corners 0 and 1 at the centre of the row's first pixel, measured from
        // corner 2; corner 2's weight is the remainder.
        double l0 = dx0 * px + dy0 * py, l1 = dx1 * px + dy1 * py;
        for (int x = 0; x < img.width(); ++x, l0 += dx0, l1 += dx1) {
            double w0 = l0, w1 = l1, w2 = 1 - l0 - l1;
            // Weights always sum to 1, so after negatives are clamped at least one stays positive
            // and the division is sound: (1.2, -0.2, 0) becomes (1, 0, 0).
            if (w0 < 0 || w1 < 0 || w2 < 0) {
                w0 = std::max(w0, 0.0), w1 = std::max(w1, 0.0), w2 = std::max(w2, 0.0);
                const double k = 1 / (w0 + w1 + w2);
                w0 *= k, w1 *= k, w2 *= k;
            }
            row[x] = qRgb(int(r[0] * w0 + r[1] * w1 + r[2] * w2 + 0.5), int(g[0] * w0 + g[1] * w1 + g[2] * w2 + 0.5),
                          int(bl[0] * w0 + bl[1] * w1 + bl[2] * w2 + 0.5));
        }
    }
    QBrush b(img);
    // The brush is laid in logical units: its pixels back to where they lie in the picture.
    b.setTransform(QTransform::fromTranslate(box.x(), box.y()) * t.inverted());
    m_p->fillPath(path, b);
}

void PaintCanvas::clip(const State& s)
{
    // An unchanged clip id skips both the charge and resetting the painter's clip.
    if (s.clipId == m_appliedClip)
        return;
    m_appliedClip = s.clipId;
    if (s.clip)
        m_budget.spend(2.0 * s.clip->elementCount());
    // The clip path is applied under the identity transform, so it is read as device coordinates.
    m_p->setTransform(QTransform());
    if (s.clip)
        m_p->setClipPath(*s.clip);
    else
        m_p->setClipping(false);
}

void PaintCanvas::prepare(const State& s, const QTransform& t)
{
    m_p->setTransform(t);
    m_p->setBackgroundMode(s.opaqueBk ? Qt::OpaqueMode : Qt::TransparentMode);
    m_p->setBackground(s.bkColor);
    // A raster operation combines whole pixels, as GDI's do: an edge
    // pixel two shapes share would be combined twice, and strips XORed
    // on and off again would leave lines between them.
    m_p->setRenderHint(QPainter::Antialiasing, s.rop2 != U_R2_XORPEN && s.rop2 != U_R2_MASKPEN && s.rop2 != U_R2_MERGEPEN);
    switch (s.rop2) {
    case U_R2_BLACK: m_p->setCompositionMode(QPainter::CompositionMode_SourceOver); break;   // see draw()
    case U_R2_XORPEN: m_p->setCompositionMode(QPainter::RasterOp_SourceXorDestination); break;
    case U_R2_NOT: m_p->setCompositionMode(QPainter::RasterOp_NotDestination); break;
    case U_R2_MASKPEN: m_p->setCompositionMode(QPainter::RasterOp_SourceAndDestination); break;
    case U_R2_MERGEPEN: m_p->setCompositionMode(QPainter::RasterOp_SourceOrDestination); break;
    default: m_p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
}

void PaintCanvas::strokeWithin(const QPainterPath& path, const QTransform& t, QPen q)
{
    // The path is stroked in device space under the identity transform, so a pen sized in logical
    // units is scaled by the transform's mean scale.
    if (!q.isCosmetic())
        q.setWidthF(q.widthF() * std::sqrt(std::fabs(t.determinant())));
    q.setStyle(Qt::SolidLine);
    // The view is widened by the stroke's reach so that widths and miter joins near the edge are
    // still drawn whole: width 4 with a miter limit of 10 gives 42 pixels.
    const double margin = q.widthF() * std::max(1.0, q.miterLimit()) + 2;
    const QPainterPath near = Budget::within(path, t, pictureRect().adjusted(-margin, -margin, margin, margin));
    m_budget.spend(near.elementCount());
    m_p->setTransform(QTransform());
    m_p->strokePath(near, q);
    // Puts t back for whatever the caller draws next.
    m_p->setTransform(t);
}

// ---- measured ---------------------------------------------------------------

void MeasureCanvas::shaded(const State&, const QTransform& t, const QPolygonF& tri, const QColor*)
{
    add(t, tri.boundingRect());
}

void MeasureCanvas::add(const QTransform& t, const QRectF& logical)
{
    const QRectF r = t.mapRect(logical);
    // The first shape measured starts the bounds, and each later one widens them.
    m_measured = m_measured.isNull() ? r : m_measured.united(r);
}

void MeasureCanvas::pixel(const State&, const QTransform& t, QPointF at, QColor) { add(t, QRectF(at, QSizeF(1, 1))); }

void MeasureCanvas::fill(const State&, const QTransform& t, const QPainterPath& path, const QBrush&) { add(t, path.boundingRect()); }

void MeasureCanvas::draw(const State&, const QTransform& t, const QPainterPath& path, bool, bool) { add(t, path.boundingRect()); }

std::optional<QPointF> MeasureCanvas::text(const State&, const QTransform& t, QPointF ref, const QString&, const std::vector<double>&,
                                           int, std::optional<QRectF>)
{
    // Text adds only its reference point, with no size for its glyphs.
    add(t, QRectF(ref, QSizeF(0, 0)));
    return std::nullopt;
}

void MeasureCanvas::bitmap(const State&, const QTransform& t, QRectF dest, const QImage&, QRectF, uint32_t, double)
{
    // Normalised so that a mirrored destination with negative sizes still gives valid bounds.
    add(t, dest.normalized());
}

} // namespace zorva::codecs::metafile
