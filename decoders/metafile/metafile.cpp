// Windows metafiles (WMF) and enhanced metafiles (EMF), played record by
// record onto a QPainter over the picture at the size asked for, keeping the
// drawing state as GDI keeps it: saved states, the object table, mapping,
// the world transform, paths and clipping. Every record is read through
// checks against its own length (and libUEMF's for enhanced ones) before
// anything in it is used.
#include "decoders/metafile/metafile.h"
#include "decoders/metafile/budget.h"
#include "decoders/protocol/emfheader.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRegion>
#include <QString>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include <uemf.h>
#include <uemf_safe.h>
#include <uwmf.h>

namespace zorva::codecs {

namespace {

// ---- reading ---------------------------------------------------------------

// One record's bytes. A read outside them gives 0 and marks the record bad.
struct Rec {
    const uint8_t* p = nullptr;
    size_t n = 0;
    mutable bool bad = false;

    bool has(size_t at, size_t len) const
    {
        if (at <= n && len <= n - at)
            return true;
        bad = true;
        return false;
    }
    uint8_t u8(size_t at) const { return has(at, 1) ? p[at] : 0; }
    uint16_t u16(size_t at) const { return has(at, 2) ? uint16_t(p[at] | p[at + 1] << 8) : 0; }
    int16_t i16(size_t at) const { return int16_t(u16(at)); }
    uint32_t u32(size_t at) const
    {
        return has(at, 4) ? uint32_t(p[at]) | uint32_t(p[at + 1]) << 8 | uint32_t(p[at + 2]) << 16 | uint32_t(p[at + 3]) << 24 : 0;
    }
    int32_t i32(size_t at) const { return int32_t(u32(at)); }
    float f32(size_t at) const
    {
        const uint32_t v = u32(at);
        float f;
        std::memcpy(&f, &v, 4);
        return f;
    }
    Bytes bytes() const { return {p, n}; }
};

QColor colorref(uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

// Windows-1252, the code page of 8-bit metafile text on the systems that write it.
QString fromAnsi(const uint8_t* s, size_t n)
{
    static const char16_t high[32] = {0x20AC, 0x81, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                      0x2039, 0x0152, 0x8D, 0x017D, 0x8F, 0x90, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D, 0x017E, 0x0178};
    QString out;
    out.reserve(qsizetype(n));
    for (size_t i = 0; i < n; ++i)
        out += s[i] >= 0x80 && s[i] < 0xA0 ? QChar(high[s[i] - 0x80]) : QChar(s[i]);
    return out;
}

bool finite(const QTransform& t)
{
    for (double v : {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()})
        if (!std::isfinite(v) || std::fabs(v) > 1e12)
            return false;
    return std::fabs(t.determinant()) > 1e-30;
}

// ---- the drawing state -----------------------------------------------------

// ModifyWorldTransform's mode that sets the transform, which libUEMF leaves unnamed.
constexpr uint32_t MwtSet = 4;

struct Pen {
    int style = U_PS_SOLID;     // the style's low bits
    int cap = 0, join = 0;      // GDI's end cap and join bits
    double width = 0;           // logical units; 0 is one device pixel
    bool cosmetic = true;
    QColor color = Qt::black;
    QList<qreal> user;          // user dashes, logical units
};

struct Brush {
    int style = U_BS_SOLID;
    QColor color = Qt::white;
    int hatch = 0;
    QImage pattern;
};

struct Font {
    int height = 0, width = 0, escapement = 0, weight = 400;
    bool italic = false, underline = false, strikeOut = false;
    int charset = 0;
    QString face = QStringLiteral("Arial");
};

struct Object {
    enum Kind {
        None,
        PenKind,
        BrushKind,
        FontKind,
        RegionKind,
        Other
    } kind
        = None;
    Pen pen;
    Brush brush;
    Font font;
    QPainterPath region;   // logical units (metafile regions)
};

struct State {
    Pen pen;
    Brush brush;
    Font font;
    QColor textColor = Qt::black, bkColor = Qt::white;
    bool opaqueBk = true;
    int textAlign = 0;
    Qt::FillRule fill = Qt::OddEvenFill;
    int rop2 = U_R2_COPYPEN;
    int mapMode = U_MM_TEXT;
    int arcDir = U_AD_COUNTERCLOCKWISE;
    int stretchMode = U_STRETCH_ANDSCANS;
    double miterLimit = 10;
    QPointF winOrg{0, 0}, winExt{1, 1}, vpOrg{0, 0}, vpExt{1, 1};
    QTransform world;
    QPointF cur;
    std::optional<QPainterPath> clip;   // in picture pixels
    uint64_t clipId = 0;                // which clip that is: 0 none
};

// `i`: a stock object's index, U_STOCK_OBJECT set.
Brush stockBrush(uint32_t i)
{
    Brush b;
    switch (i) {
    case U_WHITE_BRUSH: b.color = Qt::white; break;
    case U_LTGRAY_BRUSH: b.color = QColor(192, 192, 192); break;
    case U_GRAY_BRUSH: b.color = QColor(128, 128, 128); break;
    case U_DKGRAY_BRUSH: b.color = QColor(64, 64, 64); break;
    case U_BLACK_BRUSH: b.color = Qt::black; break;
    default: b.style = U_BS_NULL; break;
    }
    return b;
}

// ---- the player ------------------------------------------------------------

class Player {
public:
    // `painter` null: nothing is drawn, the extent of what would be is measured.
    Player(QPainter* painter, QSizeF picture) : m_p(painter), m_picture(picture) {}

    State& s() { return m_s; }
    Budget& budget() { return m_budget; }
    QRectF measured() const { return m_measured; }
    bool drewAnything() const { return !m_measured.isNull(); }

    // Logical units to picture pixels, given how the picture's own frame is
    // reached: for an enhanced metafile its device, for a Windows metafile
    // its window, which fills the picture.
    void setDevice(const QTransform& t) { m_device = t; }
    void setWindowFillsPicture(bool on) { m_windowFills = on; }

    QTransform page() const
    {
        double sx = 1, sy = 1;
        QPointF vpOrg = m_s.vpOrg;
        if (m_windowFills) {
            sx = m_picture.width() / m_s.winExt.x();
            sy = m_picture.height() / m_s.winExt.y();
            vpOrg = {0, 0};
            if (m_s.mapMode == U_MM_ISOTROPIC) {
                const double k = std::min(std::fabs(sx), std::fabs(sy));
                sx = std::copysign(k, sx);
                sy = std::copysign(k, sy);
            }
        } else {
            const double mm = 1.0 / m_pxPerMmX, mmY = 1.0 / m_pxPerMmY;
            switch (m_s.mapMode) {
            case U_MM_LOMETRIC: sx = 0.1 / mm, sy = -0.1 / mmY; break;
            case U_MM_HIMETRIC: sx = 0.01 / mm, sy = -0.01 / mmY; break;
            case U_MM_LOENGLISH: sx = 0.254 / mm, sy = -0.254 / mmY; break;
            case U_MM_HIENGLISH: sx = 0.0254 / mm, sy = -0.0254 / mmY; break;
            case U_MM_TWIPS: sx = 25.4 / 1440 / mm, sy = -25.4 / 1440 / mmY; break;
            case U_MM_ISOTROPIC:
            case U_MM_ANISOTROPIC:
                sx = m_s.vpExt.x() / m_s.winExt.x();
                sy = m_s.vpExt.y() / m_s.winExt.y();
                if (m_s.mapMode == U_MM_ISOTROPIC) {
                    const double k = std::min(std::fabs(sx), std::fabs(sy));
                    sx = std::copysign(k, sx);
                    sy = std::copysign(k, sy);
                }
                break;
            default: break;
            }
        }
        return QTransform(sx, 0, 0, sy, vpOrg.x() - m_s.winOrg.x() * sx, vpOrg.y() - m_s.winOrg.y() * sy);
    }
    void setDevicePixelsPerMm(double x, double y)
    {
        m_pxPerMmX = x > 0 && std::isfinite(x) ? x : 96 / 25.4;
        m_pxPerMmY = y > 0 && std::isfinite(y) ? y : 96 / 25.4;
    }
    QTransform full() const { return m_s.world * page() * m_device; }

    // -- state --
    void save()
    {
        if (m_saved.size() < 4096)
            m_saved.push_back(m_s);
    }
    void restore(int32_t n)
    {
        // Negative: that many back; positive: the n-th saved state.
        size_t to;
        if (n < 0) {
            if (uint64_t(-int64_t(n)) > m_saved.size())
                return;
            to = m_saved.size() - size_t(-int64_t(n));
        } else {
            if (n == 0 || uint64_t(n) > m_saved.size())
                return;
            to = size_t(n) - 1;
        }
        m_s = m_saved[to];
        m_saved.resize(to);
        applyClip();
    }
    void setWindowOrg(double x, double y) { m_s.winOrg = {x, y}; }
    void setWindowExt(double x, double y)
    {
        if (x != 0 && y != 0)
            m_s.winExt = {x, y};
    }
    void setViewportOrg(double x, double y) { m_s.vpOrg = {x, y}; }
    void setViewportExt(double x, double y)
    {
        if (x != 0 && y != 0)
            m_s.vpExt = {x, y};
    }
    void setWorld(const QTransform& t)
    {
        if (finite(t))
            m_s.world = t;
    }

    // -- objects --
    Object* object(uint32_t i) { return i < m_objects.size() && m_objects[i].kind != Object::None ? &m_objects[i] : nullptr; }
    void put(uint32_t i, Object o)
    {
        if (i >= (1u << 16))
            return;
        if (i >= m_objects.size())
            m_objects.resize(i + 1);
        m_objects[i] = std::move(o);
    }
    // Windows metafiles: a new object takes the lowest free place (none
    // lies below m_free).
    void add(Object o)
    {
        while (m_free < m_objects.size() && m_objects[m_free].kind != Object::None)
            ++m_free;
        put(uint32_t(m_free), std::move(o));
    }
    void remove(uint32_t i)
    {
        if (i < m_objects.size()) {
            m_objects[i] = Object{};
            m_free = std::min<size_t>(m_free, i);
        }
    }
    void select(const Object& o)
    {
        switch (o.kind) {
        case Object::PenKind: m_s.pen = o.pen; break;
        case Object::BrushKind: m_s.brush = o.brush; break;
        case Object::FontKind: m_s.font = o.font; break;
        case Object::RegionKind: clipRegion(o.region, U_RGN_COPY, true); break;
        default: break;
        }
    }
    // `i`: a stock object's index, U_STOCK_OBJECT set.
    void selectStock(uint32_t i)
    {
        if (i <= U_NULL_BRUSH) {
            m_s.brush = stockBrush(i);
        } else if (i >= U_WHITE_PEN && i <= U_NULL_PEN) {
            Pen p;
            p.style = i == U_NULL_PEN ? U_PS_NULL : U_PS_SOLID;
            p.color = i == U_WHITE_PEN ? Qt::white : Qt::black;
            m_s.pen = p;
        } else if (i >= U_OEM_FIXED_FONT && i <= U_DEFAULT_GUI_FONT && i != U_DEFAULT_PALETTE) {
            m_s.font = Font{};
            if (i == U_OEM_FIXED_FONT || i == U_ANSI_FIXED_FONT || i == U_SYSTEM_FIXED_FONT)
                m_s.font.face = QStringLiteral("Courier New");
        }
    }

    // -- paths --
    void beginPath()
    {
        m_path = QPainterPath();
        m_inPath = true;
    }
    void endPath() { m_inPath = false; }
    void abortPath()
    {
        m_path = QPainterPath();
        m_inPath = false;
    }
    void closeFigure()
    {
        if (m_inPath)
            m_path.closeSubpath();
    }
    void fillPath(bool fill, bool stroke)
    {
        m_inPath = false;
        QPainterPath p = m_path;
        m_path = QPainterPath();
        p.setFillRule(m_s.fill);
        draw(p, fill, stroke);
    }
    void clipPath(int mode)
    {
        m_inPath = false;
        QPainterPath p = m_path;
        m_path = QPainterPath();
        p.setFillRule(m_s.fill);
        if (finite(full()))
            clipTo(full().map(p), mode);
    }
    void flattenPath()
    {
        QPainterPath flat;
        for (const QPolygonF& poly : m_path.toSubpathPolygons())
            flat.addPolygon(poly);
        m_path = flat;
    }
    void widenPath()
    {
        if (m_s.pen.style == U_PS_NULL)
            return;
        QPainterPathStroker st;
        st.setWidth(std::max(1.0, m_s.pen.width));
        m_path = st.createStroke(m_path);
    }

    // -- clipping, in picture pixels --
    void intersectClip(const QRectF& logical) { clipTo(mapped(logical), U_RGN_AND); }
    void excludeClip(const QRectF& logical) { clipTo(mapped(logical), U_RGN_DIFF); }
    void clipDevice(const QPainterPath& device, int mode) { clipTo(m_device.map(device), mode); }
    void clipRegion(const QPainterPath& logical, int mode, bool logicalUnits)
    {
        if (!finite(full()))
            return;
        clipTo(logicalUnits ? full().map(logical) : logical, mode);
    }
    void offsetClip(double dx, double dy)
    {
        if (!m_s.clip)
            return;
        const QLineF d = full().map(QLineF(0, 0, dx, dy));
        m_s.clip->translate(d.dx(), d.dy());
        m_s.clipId = ++m_clips;
        applyClip();
    }
    void noClip()
    {
        m_s.clip.reset();
        m_s.clipId = 0;
        applyClip();
    }

    // -- drawing, in logical units --
    void moveTo(QPointF p)
    {
        m_s.cur = p;
        if (m_inPath)
            m_path.moveTo(p);
    }
    void lineTo(QPointF p)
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
    void poly(const QPolygonF& pts, bool closed, bool fromCurrent, bool bezier)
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
    void polyPolygon(const std::vector<QPolygonF>& polys, bool closed)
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
    // Rectangles and ellipses take their corners in any order.
    void rectangle(QRectF r, double rx = 0, double ry = 0)
    {
        r = r.normalized();
        QPainterPath path;
        if (rx > 0 && ry > 0)
            path.addRoundedRect(r, std::min(rx, r.width()) / 2, std::min(ry, r.height()) / 2);
        else
            path.addRect(r);
        shape(path);
    }
    void ellipse(QRectF r)
    {
        QPainterPath path;
        path.addEllipse(r.normalized());
        shape(path);
    }
    enum ArcKind {
        ArcOnly,
        ArcTo,
        Chord,
        Pie
    };
    void arc(QRectF r, QPointF start, QPointF end, ArcKind kind)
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
    void pixel(QPointF at, QColor c)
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
    // A rectangle filled with the brush (or a fixed colour) by a raster
    // operation that takes no bitmap.
    void patBlt(QRectF r, uint32_t rop)
    {
        QPainterPath path;
        path.addRect(r.normalized());
        switch (rop) {
        case U_BLACKNESS: fillWith(path, QBrush(Qt::black)); break;
        case U_WHITENESS: fillWith(path, QBrush(Qt::white)); break;
        case U_NOOP: break;
        default:
            if (m_s.brush.style != U_BS_NULL)
                fillWith(path, brush());
        }
    }
    void fillRegion(const QPainterPath& logical, const Brush& b)
    {
        Brush keep = m_s.brush;
        m_s.brush = b;
        fillWith(logical, brush());
        m_s.brush = keep;
    }
    void frameRegion(const QPainterPath& logical, const Brush& b, double w, double h)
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
    void gradientRect(QRectF r, QColor a, QColor b, bool vertical)
    {
        QLinearGradient g(r.topLeft(), vertical ? r.bottomLeft() : r.topRight());
        g.setColorAt(0, a);
        g.setColorAt(1, b);
        QPainterPath path;
        path.addRect(r.normalized());
        fillWith(path, QBrush(g));
    }
    void gradientTriangle(const QPolygonF& tri, const QColor c[3])
    {
        // The three corners' mean: cheap, and close for the small triangles writers make.
        QColor mean(int((c[0].red() + c[1].red() + c[2].red()) / 3), int((c[0].green() + c[1].green() + c[2].green()) / 3),
                    int((c[0].blue() + c[1].blue() + c[2].blue()) / 3));
        QPainterPath path;
        path.addPolygon(tri);
        path.closeSubpath();
        fillWith(path, QBrush(mean));
    }

    void text(QPointF ref, const QString& str, const std::vector<double>& dx, int options, std::optional<QRectF> rect);
    // A bitmap into `dest` (logical; negative sizes mirror it), from `src` in
    // its pixels counted from its top.
    void bitmap(QRectF dest, const QImage& img, QRectF src, uint32_t rop, double opacity = 1);

private:
    void ensureStart()
    {
        if (m_path.elementCount() == 0)
            m_path.moveTo(m_s.cur);
    }
    QPainterPath mapped(const QRectF& logical) const
    {
        QPainterPath p;
        p.addRect(logical.normalized());
        return full().map(p);
    }
    void measure(const QRectF& logical)
    {
        const QRectF r = full().mapRect(logical);
        m_measured = m_measured.isNull() ? r : m_measured.united(r);
    }
    void shape(const QPainterPath& path)
    {
        if (m_inPath) {
            m_path.addPath(path);
            return;
        }
        draw(path, true, true);
    }

    void clipTo(const QPainterPath& picturePath, int mode)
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
    // Sets the painter's clip when it is not the one set already (a restored
    // state mostly brings back the clip it left).
    void applyClip()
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

    QBrush brush() const
    {
        const Brush& b = m_s.brush;
        switch (b.style) {
        case U_BS_NULL: return Qt::NoBrush;
        case U_BS_HATCHED: {
            // U_HS_HORIZONTAL to U_HS_DIAGCROSS.
            static const Qt::BrushStyle hatch[] = {Qt::HorPattern, Qt::VerPattern, Qt::FDiagPattern,
                                                   Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
            return QBrush(b.color, b.hatch >= U_HS_HORIZONTAL && b.hatch <= U_HS_DIAGCROSS ? hatch[b.hatch] : Qt::SolidPattern);
        }
        case U_BS_PATTERN:
        case U_BS_DIBPATTERN:
        case U_BS_DIBPATTERNPT:
            if (!b.pattern.isNull())
                return QBrush(b.pattern);
            return QBrush(b.color);
        default: return QBrush(b.color);
        }
    }
    // The pen in logical units under `t`.
    QPen pen(const QTransform& t) const
    {
        const Pen& p = m_s.pen;
        if (p.style == U_PS_NULL)
            return Qt::NoPen;
        const double scale = std::sqrt(std::fabs(t.determinant()));
        // A line is never thinner than a pixel.
        const bool hairline = p.cosmetic || p.width * scale < 1.0;
        QPen q(p.color);
        q.setCosmetic(hairline);
        q.setWidthF(hairline ? 1.0 : std::min(p.width, 8.0 * (m_picture.width() + m_picture.height()) / scale));
        const double w = hairline ? 1.0 : q.widthF();
        switch (p.cap) {
        case U_PS_ENDCAP_SQUARE: q.setCapStyle(Qt::SquareCap); break;
        case U_PS_ENDCAP_FLAT: q.setCapStyle(Qt::FlatCap); break;
        default: q.setCapStyle(Qt::RoundCap);
        }
        switch (p.join) {
        case U_PS_JOIN_BEVEL: q.setJoinStyle(Qt::BevelJoin); break;
        case U_PS_JOIN_MITER:
            q.setJoinStyle(Qt::MiterJoin);
            q.setMiterLimit(std::clamp(m_s.miterLimit, 1.0, 100.0));
            break;
        default: q.setJoinStyle(Qt::RoundJoin);
        }
        // Dashes: a hairline's in device pixels, a wide pen's in its widths.
        QList<qreal> dashes;
        switch (p.style) {
        case U_PS_DASH: dashes = hairline ? QList<qreal>{18, 6} : QList<qreal>{3, 1}; break;
        case U_PS_DOT: dashes = hairline ? QList<qreal>{3, 3} : QList<qreal>{1, 1}; break;
        case U_PS_DASHDOT: dashes = hairline ? QList<qreal>{9, 6, 3, 6} : QList<qreal>{3, 1, 1, 1}; break;
        case U_PS_DASHDOTDOT: dashes = hairline ? QList<qreal>{9, 3, 3, 3, 3, 3} : QList<qreal>{3, 1, 1, 1, 1, 1}; break;
        case U_PS_ALTERNATE: dashes = {1, 1}; break;
        case U_PS_USERSTYLE: {
            // Logical lengths, in units of the drawn width.
            const double unit = hairline ? 1.0 / std::max(scale, 1e-9) : w;
            double total = 0;
            for (qreal d : p.user) {
                dashes << std::max(d / unit, 0.0);
                total += dashes.back();
            }
            if (dashes.size() % 2)
                dashes += dashes;
            // Too fine to see, or to draw in reasonable time: solid.
            if (total * (hairline ? 1.0 : w * scale) < 2)
                dashes.clear();
            break;
        }
        default: break;
        }
        if (!dashes.isEmpty()) {
            if (q.capStyle() != Qt::FlatCap && !hairline && p.style != U_PS_USERSTYLE)
                q.setCapStyle(Qt::FlatCap);
            q.setDashPattern(dashes);
        }
        return q;
    }
    void prepare(const QTransform& t)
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
    void fillWith(const QPainterPath& path, const QBrush& b)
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
    void draw(const QPainterPath& given, bool fill, bool stroke)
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
            QBrush b = brush();
            if (m_s.rop2 == U_R2_BLACK || m_s.rop2 == U_R2_WHITE)
                b = QBrush(m_s.rop2 == U_R2_BLACK ? Qt::black : Qt::white);
            m_p->fillPath(path, b);
        }
        if (stroke && m_s.pen.style != U_PS_NULL) {
            QPen q = m_budget.dashed(pen(t), path, t);
            if (m_s.rop2 == U_R2_BLACK || m_s.rop2 == U_R2_WHITE)
                q.setColor(m_s.rop2 == U_R2_BLACK ? Qt::black : Qt::white);
            if (Budget::farBeyond(t.mapRect(path.boundingRect()), pictureRect()))
                strokeWithin(path, t, q);
            else
                m_p->strokePath(path, q);
        }
    }

    QRectF pictureRect() const { return QRectF(QPointF(0, 0), m_picture); }
    // A stroke reaching far past the picture: only what lies near it, in
    // picture pixels, solid (what is cut away would move the dashes).
    void strokeWithin(const QPainterPath& path, const QTransform& t, QPen q)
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

    QPainter* m_p;
    QSizeF m_picture;
    QTransform m_device;
    bool m_windowFills = false;
    double m_pxPerMmX = 96 / 25.4, m_pxPerMmY = 96 / 25.4;
    State m_s;
    std::vector<State> m_saved;
    std::vector<Object> m_objects;
    size_t m_free = 0;
    QPainterPath m_path;
    bool m_inPath = false;
    QRectF m_measured;
    Budget m_budget;
    uint64_t m_clips = 0, m_appliedClip = 0;
};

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

// A bitmap in a record as a picture no larger than needed for `dest`.
struct Dib {
    QImage image;
    uint32_t width = 0, height = 0;   // its own size; the image may be smaller
    bool topDown = false;
};

// What to decode a bitmap of `own` pixels at where `need` are shown: never
// more than its own, never much more than shown.
uint32_t fitTo(double need, int64_t own)
{
    const double cap = double(std::clamp<int64_t>(own, 1, 1 << 16));
    return std::isfinite(need) ? uint32_t(std::clamp(std::ceil(need) * 2, 1.0, cap)) : uint32_t(cap);
}

Dib readDib(const Rec& r, size_t bmiAt, size_t bitsAt, size_t bitsLen, QSizeF needed, bool alpha)
{
    Dib out;
    if (!r.has(bmiAt, 16))
        return out;
    const uint32_t header = r.u32(bmiAt);
    const uint32_t compression = header >= U_SIZE_BITMAPINFOHEADER ? r.u32(bmiAt + 16) : U_BI_RGB;
    // JPEG and PNG inside a bitmap header.
    if (compression == U_BI_JPEG || compression == U_BI_PNG) {
        if (!bitsAt || !r.has(bitsAt, bitsLen))
            return out;
        const Bytes inner{r.p + bitsAt, bitsLen};
        const Info info = compression == U_BI_JPEG ? probeJpeg(inner) : probePng(inner);
        if (info.fault != Fault::None)
            return out;
        const uint32_t w = fitTo(needed.width(), info.width), h = fitTo(needed.height(), info.height);
        Image img = compression == U_BI_JPEG ? decodeJpeg(inner, w, h) : decodePng(inner, w, h);
        if (img.fault != Fault::None)
            return out;
        out.width = info.width;
        out.height = info.height;
        out.topDown = true;
        out.image = QImage(int(img.width), int(img.height), QImage::Format_ARGB32_Premultiplied);
        if (out.image.isNull())
            return out;
        for (uint32_t y = 0; y < img.height; ++y)
            std::memcpy(out.image.scanLine(int(y)), &img.pixels[size_t(y) * img.width], size_t(img.width) * 4);
        return out;
    }
    // Shrunk when it is much larger than where it goes.
    const bool core = header == U_SIZE_BITMAPCOREHEADER;
    const int64_t ownW = core ? r.u16(bmiAt + 4) : std::llabs(int64_t(r.i32(bmiAt + 4)));
    const int64_t ownH = core ? r.u16(bmiAt + 6) : std::llabs(int64_t(r.i32(bmiAt + 8)));
    const uint32_t tw = fitTo(needed.width(), ownW), th = fitTo(needed.height(), ownH);
    const Rec limited{r.p, bitsAt && bitsLen && r.has(bitsAt, bitsLen) ? bitsAt + bitsLen : r.n};
    const EmbeddedDib d = decodeEmbeddedDib(limited.bytes(), bmiAt, bitsAt, tw, th, alpha);
    if (d.image.fault != Fault::None || !d.image.width || !d.image.height)
        return out;
    out.width = d.width;
    out.height = d.height;
    out.topDown = d.topDown;
    out.image = QImage(int(d.image.width), int(d.image.height), QImage::Format_ARGB32_Premultiplied);
    if (out.image.isNull())
        return out;
    for (uint32_t y = 0; y < d.image.height; ++y)
        std::memcpy(out.image.scanLine(int(y)), &d.image.pixels[size_t(y) * d.image.width], size_t(d.image.width) * 4);
    return out;
}

// `src` in the bitmap's own pixels, y counted from its top (or, with
// `fromBottom` and a bottom-up bitmap, from its bottom), into the decoded image's.
QRectF sourceIn(const Dib& d, QRectF src, bool fromBottom)
{
    if (fromBottom && !d.topDown)
        src.moveTop(double(d.height) - src.y() - src.height());
    const double kx = double(d.image.width()) / d.width, ky = double(d.image.height()) / d.height;
    return QRectF(src.x() * kx, src.y() * ky, src.width() * kx, src.height() * ky);
}

// The size in picture pixels of a logical rectangle.
QSizeF pixelsOf(const Player& pl, QRectF r)
{
    const QRectF m = pl.full().mapRect(r.normalized());
    return m.size();
}

// ---- enhanced metafiles ----------------------------------------------------

QPolygonF points(const Rec& r, size_t at, uint32_t count, bool small)
{
    QPolygonF out;
    const size_t each = small ? 4 : 8;
    if (!r.has(at, size_t(count) * each))
        return out;
    out.reserve(qsizetype(count));
    for (uint32_t i = 0; i < count; ++i) {
        const size_t o = at + size_t(i) * each;
        out << (small ? QPointF(r.i16(o), r.i16(o + 2)) : QPointF(r.i32(o), r.i32(o + 4)));
    }
    return out;
}

QRectF rectl(const Rec& r, size_t at)
{
    return QRectF(QPointF(r.i32(at), r.i32(at + 4)), QPointF(r.i32(at + 8), r.i32(at + 12)));
}

// Rectangles (right and bottom edges outside them) joined as a region:
// pieces that cross each other are cheap there, in halves, and costly as a
// path's boolean.
QPainterPath joined(const std::vector<QRectF>& rects)
{
    auto at = [](double v) { return int(std::clamp(v, -1e9, 1e9)); };
    std::vector<QRegion> parts;
    parts.reserve(rects.size());
    for (const QRectF& f : rects)
        parts.emplace_back(QRect(QPoint(at(f.left()), at(f.top())), QPoint(at(f.right()) - 1, at(f.bottom()) - 1)));
    for (size_t step = 1; step < parts.size(); step *= 2)
        for (size_t i = 0; i + step < parts.size(); i += 2 * step)
            parts[i] = parts[i].united(parts[i + step]);
    QPainterPath p;
    if (!parts.empty())
        p.addRegion(parts.front());
    return p;
}

// Region data: a header, then rectangles.
QPainterPath regionRects(const Rec& r, size_t at, size_t len)
{
    QPainterPath p;
    if (!r.has(at, len) || len < 32)
        return p;
    const uint32_t count = r.u32(at + 8);
    if (uint64_t(count) * 16 > len - 32)
        return p;
    // Thousands of pieces cost more to join than they show: their bounds.
    if (count > 4096) {
        p.addRect(rectl(r, at + 16).normalized());
        return p;
    }
    std::vector<QRectF> rects;
    rects.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
        rects.push_back(rectl(r, at + 32 + size_t(i) * 16).normalized());
    return joined(rects);
}

// `extended`: an ExtCreatePen pen, cosmetic unless it says geometric;
// otherwise one whose width 0 alone makes it cosmetic.
Pen makePen(uint32_t style, double width, uint32_t color, bool extended)
{
    Pen p;
    p.style = int(style & U_PS_STYLE_MASK);
    p.cap = int(style & U_PS_ENDCAP_MASK);
    p.join = int(style & U_PS_JOIN_MASK);
    p.width = width;
    p.cosmetic = width <= 0 || (extended && !(style & U_PS_GEOMETRIC));
    p.color = colorref(color);
    return p;
}

// How much of a record libUEMF's check reads before it weighs the reads
// against the record's size: a region record's data header, a text record's
// offDx. A shorter record is not handed to it: at the end of the file it
// would read past the buffer. (libUEMF is not instrumented, so the fuzzer
// cannot see its reads.)
size_t uemfReadsAtLeast(uint32_t type, const Rec& rec)
{
    switch (type) {
    case U_EMR_FILLRGN: return U_SIZE_EMRFILLRGN + U_SIZE_RGNDATAHEADER;
    case U_EMR_FRAMERGN: return U_SIZE_EMRFRAMERGN + U_SIZE_RGNDATAHEADER;
    case U_EMR_INVERTRGN:
    case U_EMR_PAINTRGN: return U_SIZE_EMRINVERTRGN + U_SIZE_RGNDATAHEADER;
    case U_EMR_EXTSELECTCLIPRGN: return U_SIZE_EMREXTSELECTCLIPRGN + U_SIZE_RGNDATAHEADER;
    case U_EMR_EXTTEXTOUTA:
    case U_EMR_EXTTEXTOUTW:
        return U_SIZE_EMREXTTEXTOUTA + (rec.u32(52) & U_ETO_NO_RECT ? 0 : sizeof(U_RECTL)) + sizeof(U_OFFDX);
    default: return 0;
    }
}

// Plays every record; false if the file is damaged in a way that shows it
// cannot be drawn (records running past the end, no end).
bool playEmf(Bytes b, Player& pl)
{
    size_t at = 0;
    while (at + 8 <= b.size) {
        const Rec r{b.data + at, std::min<size_t>(b.size - at, 0xFFFFFFFFu)};
        const uint32_t type = r.u32(0), size = r.u32(4);
        if (size < 8 || size % 4 || size > b.size - at)
            return false;
        const Rec rec{b.data + at, size};
        at += size;
        if (type == U_EMR_EOF)
            return true;
        // A type no writer ever wrote is not a record: the file is damaged.
        if (type < U_EMR_MIN || type > U_EMR_MAX)
            return false;
        if (type == U_EMR_HEADER && at != size)
            continue;   // a second header
        // Past its budget the picture is returned as drawn so far.
        if (pl.budget().exhausted())
            continue;
        // A clip reset by an empty region is whole in its fixed part, which
        // is read here through its own checks.
        const bool clipReset = type == U_EMR_EXTSELECTCLIPRGN && size >= U_SIZE_EMREXTSELECTCLIPRGN && rec.u32(8) == 0;
        if (size < uemfReadsAtLeast(type, rec) && !clipReset)
            continue;
        // libUEMF's own checks of every count and offset the record holds.
        if (!clipReset && !U_emf_record_safe(reinterpret_cast<const char*>(rec.p))) {
            if (type == U_EMR_HEADER)
                return false;
            continue;
        }
        State& s = pl.s();
        auto pt = [&](size_t o) { return QPointF(rec.i32(o), rec.i32(o + 4)); };
        switch (type) {
        case U_EMR_HEADER: {
            // The description must lie in the header, as its count says.
            const uint32_t chars = rec.u32(60), offset = rec.u32(64);
            if (chars && (offset > size || chars > (size - offset) / 2))
                return false;
            break;
        }
        case U_EMR_POLYBEZIER:
        case U_EMR_POLYGON:
        case U_EMR_POLYLINE:
        case U_EMR_POLYBEZIERTO:
        case U_EMR_POLYLINETO:
        case U_EMR_POLYBEZIER16:
        case U_EMR_POLYGON16:
        case U_EMR_POLYLINE16:
        case U_EMR_POLYBEZIERTO16:
        case U_EMR_POLYLINETO16: {
            const bool small = type >= U_EMR_POLYBEZIER16;
            const bool closed = type == U_EMR_POLYGON || type == U_EMR_POLYGON16;
            const bool fromCurrent = type == U_EMR_POLYBEZIERTO || type == U_EMR_POLYLINETO || type == U_EMR_POLYBEZIERTO16
                || type == U_EMR_POLYLINETO16;
            const bool bezier = type == U_EMR_POLYBEZIER || type == U_EMR_POLYBEZIERTO || type == U_EMR_POLYBEZIER16
                || type == U_EMR_POLYBEZIERTO16;
            const QPolygonF p = points(rec, 28, rec.u32(24), small);
            pl.poly(p, closed, fromCurrent, bezier);
            break;
        }
        case U_EMR_POLYPOLYLINE:
        case U_EMR_POLYPOLYGON:
        case U_EMR_POLYPOLYLINE16:
        case U_EMR_POLYPOLYGON16: {
            const bool small = type >= U_EMR_POLYPOLYLINE16;
            const uint32_t n = rec.u32(24), total = rec.u32(28);
            if (uint64_t(n) * 4 > size)
                break;
            std::vector<QPolygonF> polys;
            size_t p = 32 + size_t(n) * 4;
            uint64_t sum = 0;
            for (uint32_t i = 0; i < n; ++i) {
                const uint32_t c = rec.u32(32 + size_t(i) * 4);
                sum += c;
                if (sum > total)
                    break;
                polys.push_back(points(rec, p, c, small));
                p += size_t(c) * (small ? 4 : 8);
            }
            if (!rec.bad)
                pl.polyPolygon(polys, type == U_EMR_POLYPOLYGON || type == U_EMR_POLYPOLYGON16);
            break;
        }
        case U_EMR_POLYDRAW:
        case U_EMR_POLYDRAW16: {
            const bool small = type == U_EMR_POLYDRAW16;
            const uint32_t n = rec.u32(24);
            const QPolygonF p = points(rec, 28, n, small);
            const size_t types = 28 + size_t(n) * (small ? 4 : 8);
            if (p.size() != qsizetype(n) || !rec.has(types, n))
                break;
            for (uint32_t i = 0; i < n; ++i) {
                const uint8_t t = rec.u8(types + i);
                const qsizetype k = qsizetype(i);
                const uint8_t kind = t & (U_PT_LINETO | U_PT_BEZIERTO);
                if (kind == U_PT_BEZIERTO && i + 2 < n) {   // three points of a curve
                    pl.poly(QPolygonF{p[k], p[k + 1], p[k + 2]}, false, true, true);
                    i += 2;
                } else if (kind == U_PT_LINETO) {
                    pl.lineTo(p[k]);
                } else {
                    pl.moveTo(p[k]);
                }
                if (t & U_PT_CLOSEFIGURE)
                    pl.closeFigure();
            }
            break;
        }
        case U_EMR_SETWINDOWEXTEX: pl.setWindowExt(rec.i32(8), rec.i32(12)); break;
        case U_EMR_SETWINDOWORGEX: pl.setWindowOrg(rec.i32(8), rec.i32(12)); break;
        case U_EMR_SETVIEWPORTEXTEX: pl.setViewportExt(rec.i32(8), rec.i32(12)); break;
        case U_EMR_SETVIEWPORTORGEX: pl.setViewportOrg(rec.i32(8), rec.i32(12)); break;
        case U_EMR_SETPIXELV: pl.pixel(pt(8), colorref(rec.u32(16))); break;
        case U_EMR_SETMAPMODE: s.mapMode = int(rec.u32(8)); break;
        case U_EMR_SETBKMODE: s.opaqueBk = rec.u32(8) == U_OPAQUE; break;
        case U_EMR_SETPOLYFILLMODE: s.fill = rec.u32(8) == U_WINDING ? Qt::WindingFill : Qt::OddEvenFill; break;
        case U_EMR_SETROP2: s.rop2 = int(rec.u32(8)); break;
        case U_EMR_SETSTRETCHBLTMODE: s.stretchMode = int(rec.u32(8)); break;
        case U_EMR_SETTEXTALIGN: s.textAlign = int(rec.u32(8)); break;
        case U_EMR_SETTEXTCOLOR: s.textColor = colorref(rec.u32(8)); break;
        case U_EMR_SETBKCOLOR: s.bkColor = colorref(rec.u32(8)); break;
        case U_EMR_OFFSETCLIPRGN: pl.offsetClip(rec.i32(8), rec.i32(12)); break;
        case U_EMR_MOVETOEX: pl.moveTo(pt(8)); break;
        case U_EMR_EXCLUDECLIPRECT: pl.excludeClip(rectl(rec, 8)); break;
        case U_EMR_INTERSECTCLIPRECT: pl.intersectClip(rectl(rec, 8)); break;
        case U_EMR_SCALEVIEWPORTEXTEX:
        case U_EMR_SCALEWINDOWEXTEX: {
            const int32_t xn = rec.i32(8), xd = rec.i32(12), yn = rec.i32(16), yd = rec.i32(20);
            if (xd && yd) {
                QPointF& e = type == U_EMR_SCALEVIEWPORTEXTEX ? s.vpExt : s.winExt;
                const QPointF scaled(e.x() * xn / xd, e.y() * yn / yd);
                if (scaled.x() != 0 && scaled.y() != 0)
                    e = scaled;
            }
            break;
        }
        case U_EMR_SAVEDC: pl.save(); break;
        case U_EMR_RESTOREDC: pl.restore(rec.i32(8)); break;
        case U_EMR_SETWORLDTRANSFORM:
        case U_EMR_MODIFYWORLDTRANSFORM: {
            const QTransform x(rec.f32(8), rec.f32(12), rec.f32(16), rec.f32(20), rec.f32(24), rec.f32(28));
            if (type == U_EMR_SETWORLDTRANSFORM) {
                pl.setWorld(x);
                break;
            }
            switch (rec.u32(32)) {
            case U_MWT_IDENTITY: pl.setWorld(QTransform()); break;
            case U_MWT_LEFTMULTIPLY: pl.setWorld(x * s.world); break;
            case U_MWT_RIGHTMULTIPLY: pl.setWorld(s.world * x); break;
            case MwtSet: pl.setWorld(x); break;
            default: break;
            }
            break;
        }
        case U_EMR_SELECTOBJECT: {
            const uint32_t i = rec.u32(8);
            if (i & U_STOCK_OBJECT)
                pl.selectStock(i);
            else if (const Object* o = pl.object(i))
                pl.select(*o);
            break;
        }
        case U_EMR_CREATEPEN: {
            Object o;
            o.kind = Object::PenKind;
            o.pen = makePen(rec.u32(12), rec.i32(16), rec.u32(24), false);
            pl.put(rec.u32(8), o);
            break;
        }
        case U_EMR_EXTCREATEPEN: {
            Object o;
            o.kind = Object::PenKind;
            const uint32_t style = rec.u32(28);
            o.pen = makePen(style, rec.u32(32), rec.u32(40), true);
            if (rec.u32(36) == U_BS_NULL)
                o.pen.style = U_PS_NULL;
            if ((style & U_PS_STYLE_MASK) == U_PS_USERSTYLE) {
                const uint32_t n = std::min<uint32_t>(rec.u32(48), 64);
                for (uint32_t i = 0; i < n && rec.has(52 + size_t(i) * 4, 4); ++i)
                    o.pen.user << double(rec.u32(52 + size_t(i) * 4));
            }
            pl.put(rec.u32(8), o);
            break;
        }
        case U_EMR_CREATEBRUSHINDIRECT: {
            Object o;
            o.kind = Object::BrushKind;
            o.brush.style = int(rec.u32(12));
            o.brush.color = colorref(rec.u32(16));
            o.brush.hatch = int(rec.u32(20));
            pl.put(rec.u32(8), o);
            break;
        }
        case U_EMR_CREATEMONOBRUSH:
        case U_EMR_CREATEDIBPATTERNBRUSHPT: {
            Object o;
            o.kind = Object::BrushKind;
            o.brush.style = U_BS_DIBPATTERN;
            o.brush.color = QColor(128, 128, 128);
            const Dib d = readDib(rec, rec.u32(16), rec.u32(24), rec.u32(28), QSizeF(64, 64), false);
            if (d.width <= 256 && d.height <= 256)
                o.brush.pattern = d.image;
            pl.put(rec.u32(8), o);
            break;
        }
        case U_EMR_DELETEOBJECT: pl.remove(rec.u32(8)); break;
        case U_EMR_CREATEPALETTE: {   // holds its place
            Object o;
            o.kind = Object::Other;
            pl.put(rec.u32(8), o);
            break;
        }
        case U_EMR_ANGLEARC: {
            const QPointF c = pt(8);
            const double radius = rec.u32(16), a0 = rec.f32(20), sweep = rec.f32(24);
            if (!std::isfinite(a0) || !std::isfinite(sweep) || radius > 1e9)
                break;
            const QRectF box(c.x() - radius, c.y() - radius, 2 * radius, 2 * radius);
            QPainterPath p(s.cur);
            p.arcTo(box, a0, std::clamp(sweep, -3600.0, 3600.0));
            const QList<QPolygonF> line = p.toSubpathPolygons();
            if (!line.isEmpty())
                pl.poly(line.first().mid(1), false, true, false);
            break;
        }
        case U_EMR_ELLIPSE: pl.ellipse(rectl(rec, 8)); break;
        case U_EMR_RECTANGLE: pl.rectangle(rectl(rec, 8)); break;
        case U_EMR_ROUNDRECT: pl.rectangle(rectl(rec, 8), rec.i32(24), rec.i32(28)); break;
        case U_EMR_ARC:
        case U_EMR_CHORD:
        case U_EMR_PIE:
        case U_EMR_ARCTO:
            pl.arc(rectl(rec, 8), pt(24), pt(32),
                   type == U_EMR_ARC         ? Player::ArcOnly
                       : type == U_EMR_CHORD ? Player::Chord
                       : type == U_EMR_PIE   ? Player::Pie
                                             : Player::ArcTo);
            break;
        case U_EMR_LINETO: pl.lineTo(pt(8)); break;
        case U_EMR_SETARCDIRECTION:
            s.arcDir = int(rec.u32(8)) == U_AD_CLOCKWISE ? U_AD_CLOCKWISE : U_AD_COUNTERCLOCKWISE;
            break;
        case U_EMR_SETMITERLIMIT: {
            const uint32_t v = rec.u32(8);
            float f;
            std::memcpy(&f, &v, 4);
            // Written as a float by some, as a whole number by others.
            s.miterLimit = v < 0x10000 ? double(v) : (std::isfinite(f) ? double(f) : 10.0);
            break;
        }
        case U_EMR_BEGINPATH: pl.beginPath(); break;
        case U_EMR_ENDPATH: pl.endPath(); break;
        case U_EMR_CLOSEFIGURE: pl.closeFigure(); break;
        case U_EMR_FILLPATH: pl.fillPath(true, false); break;
        case U_EMR_STROKEANDFILLPATH: pl.fillPath(true, true); break;
        case U_EMR_STROKEPATH: pl.fillPath(false, true); break;
        case U_EMR_FLATTENPATH: pl.flattenPath(); break;
        case U_EMR_WIDENPATH: pl.widenPath(); break;
        case U_EMR_SELECTCLIPPATH: pl.clipPath(int(rec.u32(8))); break;
        case U_EMR_ABORTPATH: pl.abortPath(); break;
        case U_EMR_FILLRGN:
        case U_EMR_FRAMERGN:
        case U_EMR_PAINTRGN: {
            const size_t data = type == U_EMR_PAINTRGN ? 28
                : type == U_EMR_FILLRGN                ? 32
                                                       : 40;
            const QPainterPath region = regionRects(rec, data, rec.u32(24));
            Brush brush = s.brush;
            if (type != U_EMR_PAINTRGN) {
                const uint32_t i = rec.u32(28);
                if (i & U_STOCK_OBJECT)
                    brush = stockBrush(i);
                else if (const Object* o = pl.object(i); o && o->kind == Object::BrushKind)
                    brush = o->brush;
            }
            // Region rectangles are in device units.
            const QTransform back = pl.full().inverted();
            if (type == U_EMR_FRAMERGN)
                pl.frameRegion(back.map(region), brush, rec.i32(32) * 1.0, rec.i32(36) * 1.0);
            else
                pl.fillRegion(back.map(region), brush);
            break;
        }
        case U_EMR_EXTSELECTCLIPRGN: {
            const uint32_t len = rec.u32(8), mode = rec.u32(12);
            if (mode == U_RGN_COPY && len == 0)
                pl.noClip();
            else
                pl.clipDevice(regionRects(rec, 16, len), int(mode));
            break;
        }
        case U_EMR_BITBLT:
        case U_EMR_STRETCHBLT:
        case U_EMR_ALPHABLEND:
        case U_EMR_TRANSPARENTBLT: {
            const QRectF dest(rec.i32(24), rec.i32(28), rec.i32(32), rec.i32(36));
            const uint32_t rop = rec.u32(40);
            const uint32_t offBmi = rec.u32(84), cbBmi = rec.u32(88), offBits = rec.u32(92), cbBits = rec.u32(96);
            if (!cbBmi || !offBmi) {
                pl.patBlt(dest, rop);
                break;
            }
            double cx = dest.width(), cy = dest.height();
            if (type != U_EMR_BITBLT) {
                cx = rec.i32(100);
                cy = rec.i32(104);
            } else {
                const double m11 = rec.f32(52), m22 = rec.f32(64);
                if (std::isfinite(m11) && std::isfinite(m22) && m11 != 0 && m22 != 0)
                    cx *= m11, cy *= m22;
            }
            // An alpha blend's blend function in place of the operation:
            // the constant alpha in its third byte, the alpha format in its last.
            const bool alpha = type == U_EMR_ALPHABLEND && (rop >> 24 & U_AC_SRC_ALPHA);
            const Dib d = readDib(rec, offBmi, offBits, cbBits, pixelsOf(pl, dest), alpha);
            const QRectF src = sourceIn(d, QRectF(rec.i32(44), rec.i32(48), std::fabs(cx), std::fabs(cy)), false);
            double opacity = 1;
            uint32_t how = rop;
            if (type == U_EMR_ALPHABLEND) {
                opacity = ((rop >> 16) & 0xFF) / 255.0;
                how = U_SRCCOPY;
            } else if (type == U_EMR_TRANSPARENTBLT) {
                how = U_SRCCOPY;
            }
            pl.bitmap(dest, d.image, src, how, opacity);
            break;
        }
        case U_EMR_SETDIBITSTODEVICE:
        case U_EMR_STRETCHDIBITS: {
            const uint32_t offBmi = rec.u32(48), offBits = rec.u32(56), cbBits = rec.u32(60);
            const double xs = rec.i32(32), ys = rec.i32(36), cxs = rec.i32(40), cys = rec.i32(44);
            QRectF dest(rec.i32(24), rec.i32(28), cxs, cys);
            uint32_t rop = U_SRCCOPY;
            if (type == U_EMR_STRETCHDIBITS) {
                dest.setSize(QSizeF(rec.i32(72), rec.i32(76)));
                rop = rec.u32(68);
            }
            if (!rec.u32(52) || !offBmi) {
                pl.patBlt(dest, rop);
                break;
            }
            const Dib d = readDib(rec, offBmi, offBits, cbBits, pixelsOf(pl, dest), false);
            pl.bitmap(dest, d.image, sourceIn(d, QRectF(xs, ys, cxs, cys), true), rop);
            break;
        }
        case U_EMR_EXTCREATEFONTINDIRECTW: {
            Object o;
            o.kind = Object::FontKind;
            Font& f = o.font;
            f.height = rec.i32(12);
            f.width = rec.i32(16);
            f.escapement = rec.i32(20);
            f.weight = rec.i32(28);
            f.italic = rec.u8(32);
            f.underline = rec.u8(33);
            f.strikeOut = rec.u8(34);
            f.charset = rec.u8(35);
            QString face;
            for (size_t i = 0; i < 32 && rec.has(40 + i * 2, 2); ++i) {
                const uint16_t c = rec.u16(40 + i * 2);
                if (!c)
                    break;
                face += QChar(c);
            }
            if (!face.isEmpty())
                f.face = face;
            pl.put(rec.u32(8), o);
            break;
        }
        case U_EMR_EXTTEXTOUTA:
        case U_EMR_EXTTEXTOUTW: {
            const bool wide = type == U_EMR_EXTTEXTOUTW;
            const QPointF ref = pt(36);
            const uint32_t n = rec.u32(44), off = rec.u32(48), options = rec.u32(52), offDx = rec.u32(72);
            if (!rec.has(off, size_t(n) * (wide ? 2 : 1)))
                break;
            QString str;
            if (wide) {
                str.reserve(qsizetype(n));
                for (uint32_t i = 0; i < n; ++i)
                    str += QChar(rec.u16(off + size_t(i) * 2));
            } else {
                str = fromAnsi(rec.p + off, n);
            }
            std::vector<double> dx;
            if (offDx && rec.has(offDx, size_t(n) * 4)) {
                dx.reserve(n);
                for (uint32_t i = 0; i < n; ++i)
                    dx.push_back(rec.i32(offDx + size_t(i) * 4));
            }
            pl.text(ref, str, dx, int(options), rectl(rec, 56));
            break;
        }
        case U_EMR_GRADIENTFILL: {
            const uint32_t nv = rec.u32(24), nt = rec.u32(28), mode = rec.u32(32);
            if (!rec.has(36, size_t(nv) * 16))
                break;
            auto vertex = [&](uint32_t i, QPointF& p, QColor& c) {
                const size_t o = 36 + size_t(i) * 16;
                p = QPointF(rec.i32(o), rec.i32(o + 4));
                c = QColor(rec.u16(o + 8) >> 8, rec.u16(o + 10) >> 8, rec.u16(o + 12) >> 8);
            };
            const size_t g = 36 + size_t(nv) * 16;
            for (uint32_t i = 0; i < nt && i < 100000; ++i) {
                if (mode == U_GRADIENT_FILL_TRIANGLE) {
                    if (!rec.has(g + size_t(i) * 12, 12))
                        break;
                    QPolygonF tri;
                    QColor c[3];
                    for (int k = 0; k < 3; ++k) {
                        const uint32_t v = rec.u32(g + size_t(i) * 12 + size_t(k) * 4);
                        if (v >= nv)
                            break;
                        QPointF p;
                        vertex(v, p, c[k]);
                        tri << p;
                    }
                    if (tri.size() == 3)
                        pl.gradientTriangle(tri, c);
                } else {
                    if (!rec.has(g + size_t(i) * 8, 8))
                        break;
                    const uint32_t a = rec.u32(g + size_t(i) * 8), z = rec.u32(g + size_t(i) * 8 + 4);
                    if (a >= nv || z >= nv)
                        continue;
                    QPointF p0, p1;
                    QColor c0, c1;
                    vertex(a, p0, c0);
                    vertex(z, p1, c1);
                    pl.gradientRect(QRectF(p0, p1), c0, c1, mode == U_GRADIENT_FILL_RECT_V);
                }
            }
            break;
        }
        default: break;
        }
    }
    return false;   // no end record: cut off
}

// ---- Windows metafiles -----------------------------------------------------

// What a placeable metafile begins with.
constexpr uint32_t PlaceableKey = 0x9AC6CDD7u;

struct WmfLayout {
    bool placeable = false;
    QRectF box;          // the placeable header's frame, logical units
    uint16_t inch = 0;
    size_t records = 0;  // where the first record starts
    uint16_t objects = 0;
};

bool readWmfLayout(Bytes b, WmfLayout& l)
{
    const Rec r{b.data, b.size};
    size_t at = 0;
    if (b.size >= U_SIZE_WMRPLACEABLE && r.u32(0) == PlaceableKey) {
        l.placeable = true;
        l.box = QRectF(QPointF(r.i16(6), r.i16(8)), QPointF(r.i16(10), r.i16(12)));
        l.inch = r.u16(14);
        at = U_SIZE_WMRPLACEABLE;
    }
    if (b.size < at + U_SIZE_WMRHEADER)
        return false;
    const uint16_t type = r.u16(at), header = r.u16(at + 2);
    if ((type != U_MEMORYMETAFILE && type != U_DISKMETAFILE) || header != U_SIZE_WMRHEADER / 2)
        return false;
    l.objects = r.u16(at + 10);
    // The header's own count of the file's length is not trusted (writers
    // differ on whether the placeable block is in it): the records are.
    l.records = at + U_SIZE_WMRHEADER;
    return true;
}

// A record's function: its type (U_WMR_*) in the low byte, and above it a
// size hint that goes with the type. One whose hint does not is no record
// this player knows: -1.
int wmrType(uint16_t function)
{
    const int type = function & U_WMR_MASK;
    return U_wmr_values(type) == function ? type : -1;
}

// The records from start to their end; false when one runs past the file or
// no end record comes.
template <typename Fn>
bool eachWmfRecord(Bytes b, size_t at, Fn fn)
{
    while (at + 6 <= b.size) {
        const Rec r{b.data + at, b.size - at};
        const uint64_t size = uint64_t(r.u32(0)) * 2;
        const int type = wmrType(r.u16(4));
        if (size < 6 || size > b.size - at)
            return false;
        if (type == U_WMR_EOF)
            return true;
        fn(Rec{b.data + at, size_t(size)}, type);
        at += size_t(size);
    }
    return false;
}

// A region object: its scans of rectangles.
QPainterPath wmfRegion(const Rec& r)
{
    QPainterPath p;
    // nextInChain, objectType, objectCount, regionSize, scanCount, maxScan, bounds, scans
    const size_t base = 6;
    const uint16_t scans = r.u16(base + 10);
    const QRectF bounds(QPointF(r.i16(base + 14), r.i16(base + 16)), QPointF(r.i16(base + 18), r.i16(base + 20)));
    size_t at = base + 22;
    // Thousands of pieces cost more to join than they show: then the bounds.
    size_t pieces = 0;
    std::vector<QRectF> rects;
    for (uint16_t i = 0; i < scans; ++i) {
        const uint16_t count = r.u16(at);
        const int16_t top = r.i16(at + 2), bottom = r.i16(at + 4);
        if (r.bad || count % 2 || !r.has(at + 6, size_t(count) * 2 + 2))
            break;
        pieces += count / 2;
        if (pieces > 4096)
            break;
        for (uint16_t k = 0; k + 1 < count; k += 2)
            rects.push_back(QRectF(QPointF(r.i16(at + 6 + size_t(k) * 2), top), QPointF(r.i16(at + 8 + size_t(k) * 2), bottom)).normalized());
        at += 6 + size_t(count) * 2 + 2;
    }
    if (pieces <= 4096)
        p = joined(rects);
    if (p.isEmpty() && bounds.isValid())
        p.addRect(bounds);
    return p;
}

void playWmfRecord(Player& pl, const Rec& rec, int type)
{
    State& s = pl.s();
    const size_t P = U_SIZE_METARECORD;   // the parameters
    auto w = [&](size_t i) { return rec.i16(P + i * 2); };
    auto uw = [&](size_t i) { return rec.u16(P + i * 2); };
    auto dw = [&](size_t i) { return rec.u32(P + i * 2); };
    auto box = [&](size_t i) { return QRectF(QPointF(w(i + 3), w(i + 2)), QPointF(w(i + 1), w(i))); };   // bottom, right, top, left
    const size_t words = (rec.n - P) / 2;
    switch (type) {
    case U_WMR_SAVEDC: pl.save(); break;
    case U_WMR_RESTOREDC: pl.restore(w(0)); break;
    case U_WMR_SETBKMODE: s.opaqueBk = uw(0) == U_OPAQUE; break;
    case U_WMR_SETMAPMODE: s.mapMode = uw(0); break;
    case U_WMR_SETROP2: s.rop2 = uw(0); break;
    case U_WMR_SETPOLYFILLMODE: s.fill = uw(0) == U_WINDING ? Qt::WindingFill : Qt::OddEvenFill; break;
    case U_WMR_SETSTRETCHBLTMODE: s.stretchMode = uw(0); break;
    case U_WMR_SETTEXTALIGN: s.textAlign = uw(0); break;
    case U_WMR_SETBKCOLOR: s.bkColor = colorref(dw(0)); break;
    case U_WMR_SETTEXTCOLOR: s.textColor = colorref(dw(0)); break;
    case U_WMR_SETWINDOWORG: pl.setWindowOrg(w(1), w(0)); break;
    case U_WMR_SETWINDOWEXT: pl.setWindowExt(w(1), w(0)); break;
    case U_WMR_OFFSETWINDOWORG: pl.setWindowOrg(s.winOrg.x() + w(1), s.winOrg.y() + w(0)); break;
    case U_WMR_SCALEWINDOWEXT: {   // scale the window's extent: yDenom, yNum, xDenom, xNum
        if (w(0) && w(2))
            pl.setWindowExt(s.winExt.x() * w(3) / w(2), s.winExt.y() * w(1) / w(0));
        break;
    }
    case U_WMR_LINETO: pl.lineTo(QPointF(w(1), w(0))); break;
    case U_WMR_MOVETO: pl.moveTo(QPointF(w(1), w(0))); break;
    case U_WMR_EXCLUDECLIPRECT: pl.excludeClip(box(0)); break;
    case U_WMR_INTERSECTCLIPRECT: pl.intersectClip(box(0)); break;
    case U_WMR_OFFSETCLIPRGN: pl.offsetClip(w(1), w(0)); break;
    case U_WMR_SELECTCLIPREGION: {   // select a clip region
        if (const Object* o = pl.object(uw(0)); o && o->kind == Object::RegionKind)
            pl.clipRegion(o->region, U_RGN_COPY, true);
        else
            pl.noClip();
        break;
    }
    case U_WMR_ELLIPSE: pl.ellipse(box(0)); break;
    case U_WMR_RECTANGLE: pl.rectangle(box(0)); break;
    case U_WMR_ROUNDRECT: pl.rectangle(box(2), w(1), w(0)); break;
    case U_WMR_ARC:
    case U_WMR_PIE:
    case U_WMR_CHORD: {
        const QPointF end(w(1), w(0)), start(w(3), w(2));
        const int keep = s.arcDir;
        s.arcDir = U_AD_COUNTERCLOCKWISE;
        const auto kind = type == U_WMR_ARC ? Player::ArcOnly
            : type == U_WMR_PIE             ? Player::Pie
                                            : Player::Chord;
        pl.arc(box(4), start, end, kind);
        s.arcDir = keep;
        break;
    }
    case U_WMR_SETPIXEL: pl.pixel(QPointF(w(3), w(2)), colorref(dw(0))); break;
    case U_WMR_POLYGON:
    case U_WMR_POLYLINE: {
        const uint16_t n = uw(0);
        pl.poly(points(rec, P + 2, n, true), type == U_WMR_POLYGON, false, false);
        break;
    }
    case U_WMR_POLYPOLYGON: {
        const uint16_t n = uw(0);
        std::vector<QPolygonF> polys;
        size_t at = P + 2 + size_t(n) * 2;
        for (uint16_t i = 0; i < n && !rec.bad; ++i) {
            const uint16_t c = uw(1 + i);
            polys.push_back(points(rec, at, c, true));
            at += size_t(c) * 4;
        }
        if (!rec.bad)
            pl.polyPolygon(polys, true);
        break;
    }
    case U_WMR_PATBLT: pl.patBlt(QRectF(w(5), w(4), w(3), w(2)), dw(0)); break;
    case U_WMR_CREATEPENINDIRECT: {
        Object o;
        o.kind = Object::PenKind;
        const uint16_t style = uw(0);
        o.pen = makePen(style, w(1), dw(3), false);
        pl.add(o);
        break;
    }
    case U_WMR_CREATEBRUSHINDIRECT: {
        Object o;
        o.kind = Object::BrushKind;
        o.brush.style = uw(0);
        o.brush.color = colorref(dw(1));
        o.brush.hatch = uw(3);
        pl.add(o);
        break;
    }
    case U_WMR_DIBCREATEPATTERNBRUSH: {   // a pattern brush from a bitmap
        Object o;
        o.kind = Object::BrushKind;
        o.brush.style = U_BS_DIBPATTERN;
        o.brush.color = QColor(128, 128, 128);
        if (uw(0) != U_BS_PATTERN) {
            const Dib d = readDib(rec, P + 4, 0, 0, QSizeF(64, 64), false);
            if (d.width <= 256 && d.height <= 256)
                o.brush.pattern = d.image;
        }
        pl.add(o);
        break;
    }
    case U_WMR_CREATEFONTINDIRECT: {
        Object o;
        o.kind = Object::FontKind;
        Font& f = o.font;
        f.height = w(0);
        f.width = w(1);
        f.escapement = w(2);
        f.weight = w(4);
        f.italic = rec.u8(P + 10);
        f.underline = rec.u8(P + 11);
        f.strikeOut = rec.u8(P + 12);
        f.charset = rec.u8(P + 13);
        size_t len = 0;
        while (len < 32 && P + 18 + len < rec.n && rec.p[P + 18 + len])
            ++len;
        if (len)
            f.face = fromAnsi(rec.p + P + 18, len);
        pl.add(o);
        break;
    }
    case U_WMR_CREATEREGION: {
        Object o;
        o.kind = Object::RegionKind;
        o.region = wmfRegion(rec);
        pl.add(o);
        break;
    }
    case U_WMR_CREATEPALETTE:
    case U_WMR_CREATEPATTERNBRUSH: {   // palettes and old pattern brushes hold a place
        Object o;
        o.kind = type == U_WMR_CREATEPATTERNBRUSH ? Object::BrushKind : Object::Other;
        o.brush.color = QColor(128, 128, 128);
        pl.add(o);
        break;
    }
    case U_WMR_SELECTOBJECT: {
        if (const Object* o = pl.object(uw(0)))
            pl.select(*o);
        break;
    }
    case U_WMR_DELETEOBJECT: pl.remove(uw(0)); break;
    case U_WMR_FILLREGION:
    case U_WMR_PAINTREGION:
    case U_WMR_FRAMEREGION: {   // fill, paint, frame a region
        const Object* region = pl.object(uw(0));
        if (!region || region->kind != Object::RegionKind)
            break;
        Brush b = s.brush;
        if (type != U_WMR_PAINTREGION) {
            const Object* o = pl.object(uw(1));
            if (!o || o->kind != Object::BrushKind)
                break;
            b = o->brush;
        }
        if (type == U_WMR_FRAMEREGION)
            pl.frameRegion(region->region, b, w(3), w(2));
        else
            pl.fillRegion(region->region, b);
        break;
    }
    case U_WMR_TEXTOUT: {   // TextOut: count, text, y, x
        const uint16_t n = uw(0);
        const size_t padded = (size_t(n) + 1) & ~size_t(1);
        if (!rec.has(P + 2, padded + 4))
            break;
        const QString str = fromAnsi(rec.p + P + 2, n);
        const size_t after = P + 2 + padded;
        pl.text(QPointF(rec.i16(after + 2), rec.i16(after)), str, {}, 0, std::nullopt);
        break;
    }
    case U_WMR_EXTTEXTOUT: {   // ExtTextOut: y, x, count, options, [rect], text, [dx]
        const QPointF ref(w(1), w(0));
        const uint16_t n = uw(2), options = uw(3);
        size_t at = P + 8;
        std::optional<QRectF> rect;
        if (options & (U_ETO_OPAQUE | U_ETO_CLIPPED)) {
            rect = QRectF(QPointF(rec.i16(at), rec.i16(at + 2)), QPointF(rec.i16(at + 4), rec.i16(at + 6)));
            at += 8;
        }
        if (!rec.has(at, n))
            break;
        const QString str = fromAnsi(rec.p + at, n);
        at += (size_t(n) + 1) & ~size_t(1);
        std::vector<double> dx;
        if (n && rec.n >= at + size_t(n) * 2) {
            for (uint16_t i = 0; i < n; ++i)
                dx.push_back(rec.i16(at + size_t(i) * 2));
        }
        pl.text(ref, str, dx, options, rect);
        break;
    }
    case U_WMR_STRETCHDIB: {   // StretchDIB: rop, usage, srcH, srcW, ySrc, xSrc, destH, destW, yDest, xDest, bitmap
        const QRectF dest(w(10), w(9), w(8), w(7));
        const QRectF src(w(6), w(5), w(4), w(3));
        const Dib d = readDib(rec, P + 22, 0, 0, pixelsOf(pl, dest), false);
        pl.bitmap(dest, d.image, sourceIn(d, src, true), dw(0));
        break;
    }
    case U_WMR_DIBSTRETCHBLT:
    case U_WMR_DIBBITBLT: {   // DIB stretch and bit blits, with or without a bitmap
        const bool stretch = type == U_WMR_DIBSTRETCHBLT;
        const size_t params = stretch ? 10 : 8;   // before the bitmap
        if (words < params + 1 || (stretch ? words == 11 : words == 9)) {
            const size_t o = stretch ? 7 : 5;
            pl.patBlt(QRectF(w(o + 3), w(o + 2), w(o + 1), w(o)), dw(0));
            break;
        }
        QRectF dest, src;
        if (stretch) {
            dest = QRectF(w(9), w(8), w(7), w(6));
            src = QRectF(w(5), w(4), w(3), w(2));
        } else {
            dest = QRectF(w(7), w(6), w(5), w(4));
            src = QRectF(w(3), w(2), w(5), w(4));
        }
        const Dib d = readDib(rec, P + params * 2, 0, 0, pixelsOf(pl, dest), false);
        pl.bitmap(dest, d.image, sourceIn(d, src, false), dw(0));
        break;
    }
    case U_WMR_BITBLT:
    case U_WMR_STRETCHBLT: {   // old blits: only those without a bitmap
        const bool stretch = type == U_WMR_STRETCHBLT;
        if (words == (stretch ? 11u : 9u)) {
            const size_t o = stretch ? 7 : 5;
            pl.patBlt(QRectF(w(o + 3), w(o + 2), w(o + 1), w(o)), dw(0));
        }
        break;
    }
    case U_WMR_SETDIBTODEV: {   // SetDIBitsToDevice
        const QRectF dest(w(8), w(7), w(6), w(5));
        const QRectF src(w(4), w(3), w(6), w(5));
        const Dib d = readDib(rec, P + 18, 0, 0, pixelsOf(pl, dest), false);
        pl.bitmap(dest, d.image, sourceIn(d, src, true), U_SRCCOPY);
        break;
    }
    default: break;
    }
}

// Plays every record, and tells whether the window's extent was set.
bool playWmf(Bytes b, const WmfLayout& l, Player& pl, bool* sawWindow = nullptr)
{
    return eachWmfRecord(b, l.records, [&](const Rec& r, int type) {
        if (sawWindow && type == U_WMR_SETWINDOWEXT)
            *sawWindow = true;
        // Past its budget the picture is returned as drawn so far.
        if (!pl.budget().exhausted())
            playWmfRecord(pl, r, type);
    });
}

// The frame a Windows metafile is drawn in, in its logical units, and its
// natural size.
bool wmfFrame(Bytes b, WmfLayout& l, QRectF& frame, Info& info)
{
    if (!readWmfLayout(b, l))
        return false;
    double wHi, hHi;
    if (l.placeable) {
        if (!l.inch || l.box.width() == 0 || l.box.height() == 0)
            return false;
        if (!eachWmfRecord(b, l.records, [](const Rec&, int) {}))
            return false;
        frame = l.box;
        wHi = std::fabs(l.box.width()) * 2540.0 / l.inch;
        hHi = std::fabs(l.box.height()) * 2540.0 / l.inch;
    } else {
        // A plain metafile's picture is its window, or what its records draw,
        // at 1440 units per inch.
        Player measure(nullptr, QSizeF(1, 1));
        measure.setWindowFillsPicture(true);
        bool sawWindow = false;
        if (!playWmf(b, l, measure, &sawWindow))
            return false;
        if (sawWindow)
            frame = QRectF(measure.s().winOrg, QSizeF(measure.s().winExt.x(), measure.s().winExt.y()));
        else
            frame = measure.measured();
        if (frame.width() == 0 || frame.height() == 0)
            return false;
        wHi = std::fabs(frame.width()) * 2540.0 / 1440.0;
        hHi = std::fabs(frame.height()) * 2540.0 / 1440.0;
    }
    if (!(wHi >= 1 && hHi >= 1) || wHi > 1e8 || hHi > 1e8)
        return false;
    info.himetricWidth = int32_t(std::lround(wHi));
    info.himetricHeight = int32_t(std::lround(hHi));
    info.width = uint32_t(std::max<long>(1, std::lround(wHi * 96 / 2540)));
    info.height = uint32_t(std::max<long>(1, std::lround(hHi * 96 / 2540)));
    return true;
}

// ---- onto pixels ------------------------------------------------------------

template <typename Play>
Image paint(uint32_t w, uint32_t h, Play play)
{
    Image out;
    if (uint64_t(w) * h * 8 > memoryLimit()) {
        out.fault = Fault::TooLarge;
        return out;
    }
    QImage img(int(w), int(h), QImage::Format_ARGB32_Premultiplied);
    if (img.isNull()) {
        out.fault = Fault::TooLarge;
        return out;
    }
    img.fill(Qt::transparent);
    // 96 per inch: point sizes are pixel sizes times 72 / 96.
    img.setDotsPerMeterX(3780);
    img.setDotsPerMeterY(3780);
    bool ok;
    {
        QPainter p(&img);
        p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        Player pl(&p, QSizeF(w, h));
        ok = play(pl);
    }
    if (!ok) {
        out.fault = Fault::Damaged;
        return out;
    }
    out.width = w;
    out.height = h;
    out.pixels.resize(size_t(w) * h);
    for (uint32_t y = 0; y < h; ++y)
        std::memcpy(&out.pixels[size_t(y) * w], img.constScanLine(int(y)), size_t(w) * 4);
    return out;
}

} // namespace

Info probeWmf(Bytes b)
{
    Info out;
    out.kind = Kind::Wmf;
    WmfLayout l;
    QRectF frame;
    if (!wmfFrame(b, l, frame, out))
        out.fault = Fault::Damaged;
    return out;
}

Image decodeWmf(Bytes b, uint32_t w, uint32_t h)
{
    Info info;
    WmfLayout l;
    QRectF frame;
    if (!wmfFrame(b, l, frame, info)) {
        Image out;
        out.fault = Fault::Damaged;
        return out;
    }
    clampTarget(info.width, info.height, w, h);
    return paint(w, h, [&](Player& pl) {
        pl.setWindowFillsPicture(true);
        pl.setWindowOrg(frame.x(), frame.y());
        pl.setWindowExt(frame.width(), frame.height());
        return playWmf(b, l, pl);
    });
}

Image decodeEmf(Bytes b, uint32_t w, uint32_t h)
{
    const Info info = probeEmf(b);
    wire::EmfHeader head;
    if (info.fault != Fault::None || !wire::readEmfHeader(b.data, b.size, head)) {
        Image out;
        out.fault = info.fault != Fault::None ? info.fault : Fault::Damaged;
        return out;
    }
    clampTarget(info.width, info.height, w, h);
    return paint(w, h, [&](Player& pl) {
        // The frame, in the reference device's pixels, fills the picture.
        const double x0 = head.frame[0] / 100.0 * head.pxPerMmX, y0 = head.frame[1] / 100.0 * head.pxPerMmY;
        const double fw = (head.frame[2] - head.frame[0]) / 100.0 * head.pxPerMmX;
        const double fh = (head.frame[3] - head.frame[1]) / 100.0 * head.pxPerMmY;
        pl.setDevicePixelsPerMm(head.pxPerMmX, head.pxPerMmY);
        pl.setDevice(QTransform::fromTranslate(-x0, -y0) * QTransform::fromScale(w / fw, h / fh));
        return playEmf(b, pl);
    });
}

Info probeWithMetafiles(Bytes b)
{
    switch (sniff(b)) {
    case Kind::Wmf: return probeWmf(b);
    case Kind::Emf: return probeEmf(b);
    default: return probe(b);
    }
}

Image decodeWithMetafiles(Bytes b, Kind kind, uint32_t w, uint32_t h)
{
    switch (kind) {
    case Kind::Wmf: return decodeWmf(b, w, h);
    case Kind::Emf: return decodeEmf(b, w, h);
    default: return decode(b, kind, w, h);
    }
}

} // namespace zorva::codecs
