/*
 * Plays the EMF+ records carried in an enhanced metafile's comments onto a QPainter, turning GDI+
 * drawing, objects and graphics state into Qt calls. EmfPlus::play walks one comment's records,
 * skips all but the header until an EMF+ header is seen, saves the painter once and hands each
 * record to Impl::record, passing the trace the first reason that note gathered while the record
 * ran. Object records fill a 64-slot table, first gathering any object spread over several
 * records, and drawing records look brushes, pens, paths, regions, images, fonts and formats up in
 * it by id. Impl's State holds the world transform, page unit and scale, a container's base
 * transform and the clip in picture pixels, and Save or BeginContainer push it onto a stack keyed
 * by index. Drawing maps world units through the world, page, base and device transforms in turn
 * and charges the shared Budget, and play stops the comment once that budget is spent.
 */
#include "decoders/metafile/emfplus.h"
#include "decoders/metafile/budget.h"
#include "decoders/metafile/records.h"

#include <QBrush>
#include <QFont>
#include <QGlyphRun>
#include <QImage>
#include <QLinearGradient>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRadialGradient>
#include <QRawFont>
#include <QString>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <variant>

#include <upmf.h>

namespace zorva::codecs::metafile {

namespace {

// ---- reading ---------------------------------------------------------------

// A record's or an object's bytes, read as the GDI records are; f32 as
// double, as the drawing computes.
struct Span : Rec {
    // Rec::f32's value is widened here, so every coordinate, width and angle read through a Span
    // is carried as a double from the start.
    double f32(size_t at) const { return Rec::f32(at); }
    // An offset past the end gives an empty Span rather than a pointer beyond the bytes, so every
    // later has check on the result fails and the read is refused.
    Span from(size_t at) const { return at <= n ? Span{{p + at, n - at}} : Span{}; }
    // The length is clipped to what remains: with n = 10, part(6, 8) holds the 4 bytes from offset
    // 6, and part(11, 1) is empty.
    Span part(size_t at, size_t len) const { return at <= n ? Span{{p + at, std::min(len, n - at)}} : Span{}; }
};

// Record flags.
enum : uint16_t {
    // Some bits carry two names, and the record type that reads the flags decides which one
    // applies: 0x8000 is ColourGiven for fill records and Continued for object records, and 0x2000
    // is Appended for transform records and Closed for lines and closed curves.
    ColourGiven = 0x8000,   // the brush is an ARGB colour, not an object
    Continued = 0x8000,     // an object continued in the next record
    Compressed = 0x4000,    // 16-bit coordinates
    Appended = 0x2000,      // a transform applied after the world transform
    Closed = 0x2000,        // lines closed; a closed curve filled by winding
    RunLengths = 0x1000,    // path point types run-length encoded
    Relative = 0x0800,      // points relative to the one before
};

// The values count from 0 in this order; perUnit switches on them, and the page-transform and
// image records treat anything above UnitMillimetre as out of range.
enum Unit : uint32_t {
    UnitWorld,
    UnitDisplay,
    UnitPixel,
    UnitPoint,
    UnitInch,
    UnitDocument,
    UnitMillimetre
};

// Coordinates a drawing can use: finite, and not so far out that the
// transforms overflow.
bool usable(double v) { return std::isfinite(v) && std::fabs(v) < 1e9; }
// A point is usable only when both of its coordinates are.
bool usable(const QPointF& p) { return usable(p.x()) && usable(p.y()); }
// Width and height are checked with the same bound as the position, so a huge rectangle is refused
// even when its corner is near the origin.
bool usable(const QRectF& r) { return usable(r.x()) && usable(r.y()) && usable(r.width()) && usable(r.height()); }

// Entries above 1e12 are refused so that composing with the page and device transforms stays
// finite, and a determinant of 1e-30 or less is refused because under, textSetup and inWorld
// invert or divide by this transform's scale.
bool finite(const QTransform& t)
{
    for (double v : {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()})
        if (!std::isfinite(v) || std::fabs(v) > 1e12)
            return false;
    return std::fabs(t.determinant()) > 1e-30;
}

// QColor::fromRgba reads the word as 0xAARRGGBB, so the alpha is the top byte.
QColor argb(uint32_t v) { return QColor::fromRgba(v); }

// A point with 7 or 15 bits (EmfPlusInteger7, EmfPlusInteger15).
bool relativeInt(const Span& s, size_t& at, double& v)
{
    // With the first byte's top bit clear, its low seven bits are a signed value: 0x7F has bit
    // 0x40 set, so 127 - 128 gives -1. With it set, those seven bits and the next byte form
    // fifteen signed bits: 0x80 0x05 gives 5, and 0xC0 0x00 gives 0x4000 - 0x8000 = -16384. `at`
    // moves past the one or two bytes only on success.
    if (!s.has(at, 1))
        return false;
    const uint8_t b = s.u8(at);
    if (b & 0x80) {
        if (!s.has(at, 2))
            return false;
        int x = (b & 0x7F) << 8 | s.u8(at + 1);
        if (x & 0x4000)
            x -= 0x8000;
        v = x;
        at += 2;
    } else {
        int x = b & 0x7F;
        if (x & 0x40)
            x -= 0x80;
        v = x;
        at += 1;
    }
    return true;
}

// `count` points at `at`, stored as `flags` say; nothing when they run past
// the bytes or are not usable. `end` gets where they end.
std::optional<QPolygonF> points(const Span& s, size_t at, uint32_t count, uint16_t flags, size_t* end = nullptr)
{
    QPolygonF out;
    // Each relative point is an offset from the point before, the first from the origin. Every
    // coordinate takes at least one byte, so count * 2 bytes is only the least the points can
    // need; relativeInt checks each read beyond that.
    if (flags & Relative) {
        if (!s.has(at, size_t(count) * 2))
            return {};
        out.reserve(qsizetype(count));
        QPointF last(0, 0);
        size_t o = at;
        for (uint32_t i = 0; i < count; ++i) {
            double dx, dy;
            if (!relativeInt(s, o, dx) || !relativeInt(s, o, dy))
                return {};
            last += QPointF(dx, dy);
            out << last;
        }
        if (end)
            *end = o;
        return out;
    }
    // Compressed points are two 16-bit integers, 4 bytes a point; otherwise two 32-bit floats, 8
    // bytes a point, checked against usable one by one.
    const bool small = flags & Compressed;
    const size_t each = small ? 4 : 8;
    if (!s.has(at, size_t(count) * each))
        return {};
    out.reserve(qsizetype(count));
    for (uint32_t i = 0; i < count; ++i) {
        const size_t o = at + size_t(i) * each;
        const QPointF p = small ? QPointF(s.i16(o), s.i16(o + 2)) : QPointF(s.f32(o), s.f32(o + 4));
        // A single unusable point refuses the whole set, so no drawing gets a partial outline.
        if (!usable(p))
            return {};
        out << p;
    }
    if (end)
        *end = at + size_t(count) * each;
    return out;
}

// The rectangle is stored as x, y, width and height, as 16-bit integers when small is set and as
// floats otherwise; its width or height may be negative, and callers that need positive sides
// normalize it.
std::optional<QRectF> rectAt(const Span& s, size_t at, bool small)
{
    if (!s.has(at, small ? 8 : 16))
        return {};
    const QRectF r = small ? QRectF(s.i16(at), s.i16(at + 2), s.i16(at + 4), s.i16(at + 6))
                           : QRectF(s.f32(at), s.f32(at + 4), s.f32(at + 8), s.f32(at + 12));
    if (!usable(r))
        return {};
    return r;
}

// Six floats in the order m11, m12, m21, m22, dx, dy, which is QTransform's own argument order; a
// singular or oversized matrix gives nothing.
std::optional<QTransform> matrixAt(const Span& s, size_t at)
{
    if (!s.has(at, 24))
        return {};
    const QTransform t(s.f32(at), s.f32(at + 4), s.f32(at + 8), s.f32(at + 12), s.f32(at + 16), s.f32(at + 20));
    if (!finite(t))
        return {};
    return t;
}

// ---- objects ---------------------------------------------------------------

struct Brush {
    // A brush starts as solid black. hatch is set only for hatch brushes, whose 8 by 8 tile
    // under() pins to picture pixels and the rendering origin rather than letting it scale with
    // the world.
    QBrush brush = QBrush(Qt::black);
    bool hatch = false;   // its pattern lies on device pixels, not on the world
};

struct Pen {
    Brush brush;
    // The width is in the Pen's own unit; inWorld turns it into world units when the pen is drawn.
    double width = 1;
    // UnitWorld means the width scales with the world, page and container transforms like the
    // geometry.
    uint32_t unit = UnitWorld;
    Qt::PenCapStyle cap = Qt::FlatCap;
    Qt::PenJoinStyle join = Qt::MiterJoin;
    // Qt's miter limit is in half widths of the pen; qpen clamps it to 1 through 100 before use.
    double miter = 10;
    // Qt reads dash entries as multiples of the pen's width and needs an even count of them, which
    // readPen keeps.
    QList<qreal> dashes;   // in widths; none: solid
    double dashOffset = 0;
};

// In world units, or (as the clip) in picture pixels. Inverted: everything
// but the path, so that an infinite region and a complement need no bounds.
struct Region {
    // An empty path that is not inverted is the empty region, which is what a default Region
    // holds.
    QPainterPath path;
    bool inverted = false;
    // Only an inverted empty path means everything, so an empty region and an infinite one both
    // have an empty path and differ only by inverted.
    bool infinite() const { return inverted && path.isEmpty(); }
};

struct Picture {
    // A Picture holds either pixels, for a bitmap read in full when defined, or packed bytes with
    // the size probe gave; imageOf turns the packed bytes into decoded at most once and then frees
    // them.
    QImage pixels;                 // an uncompressed bitmap, read at once
    std::vector<uint8_t> packed;   // PNG, JPEG, GIF and the like, decoded when first drawn
    // The image's own size in pixels, known even before the packed bytes are decoded; drawImage
    // and the texture brush scale by it.
    uint32_t width = 0, height = 0;
    QImage decoded;
    // Set when decoding left nothing, so a picture that failed once is not decoded again at every
    // draw.
    bool failed = false;
};

struct Font {
    // The em size in the font's unit; define keeps a font only when this is finite, positive and
    // below 1e9.
    double em = 12;
    uint32_t unit = UnitPoint;
    // Style bits, as qfont reads them: 1 bold, 2 italic, 4 underline, 8 strike-out.
    uint32_t style = 0;
    QString family;
};

struct Format {
    // Read from a string-format object's bytes at offsets 4, 12 and 16. drawString takes flags bit
    // 0x1000 to turn word wrap off and 0x4000 to turn clipping off; align and lineAlign choose 0
    // near, 1 centre, 2 far.
    uint32_t flags = 0, align = 0, lineAlign = 0;
};

// It marks a slot as defined with nothing to read, so a lookup of any other type in that slot
// finds nothing.
struct Attributes {};

using Object = std::variant<std::monostate, Brush, Pen, QPainterPath, Region, Picture, Font, Format, Attributes>;

// GDI+'s hatch styles as 8 x 8 pixel patterns, one byte a row (the leftmost
// pixel in the top bit); those not here are drawn half and half.
uint8_t hatchRow(uint32_t style, int y)
{
    // One row per style number from 0 up, eight bytes a row indexed by y; hatchImage tests bit
    // 0x80 >> x of each byte, so the top bit is the leftmost pixel.
    static const uint8_t rows[][8] = {
        {0xFF, 0, 0, 0, 0, 0, 0, 0},                                 // horizontal
        {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},             // vertical
        {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},             // forward diagonal
        {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},             // backward diagonal
        {0xFF, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},             // cross
        {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},             // diagonal cross
        {0x80, 0, 0, 0, 0x08, 0, 0, 0},                               // 5 %
        {0x80, 0, 0x08, 0, 0x80, 0, 0x08, 0},                         // 10 %
        {0x88, 0, 0x22, 0, 0x88, 0, 0x22, 0},                         // 20 %
        {0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22},             // 25 %
        {0xAA, 0x44, 0xAA, 0x11, 0xAA, 0x44, 0xAA, 0x11},             // 30 %
        {0xAA, 0x55, 0xAA, 0x51, 0xAA, 0x55, 0xAA, 0x15},             // 40 %
        {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55},             // 50 %
        {0xEE, 0x55, 0xBB, 0x55, 0xEE, 0x55, 0xBB, 0x55},             // 60 %
        {0xEE, 0x77, 0xBB, 0xDD, 0xEE, 0x77, 0xBB, 0xDD},             // 70 %
        {0xEE, 0xBB, 0xEE, 0xBB, 0xEE, 0xBB, 0xEE, 0xBB},             // 75 %
        {0xF7, 0xFF, 0x7F, 0xFF, 0xF7, 0xFF, 0x7F, 0xFF},             // 80 %
        {0xFE, 0xFF, 0xFF, 0xFF, 0xEF, 0xFF, 0xFF, 0xFF},             // 90 %
        {0x88, 0x44, 0x22, 0x11, 0x88, 0x44, 0x22, 0x11},             // light downward diagonal
        {0x11, 0x22, 0x44, 0x88, 0x11, 0x22, 0x44, 0x88},             // light upward diagonal
        {0xCC, 0x66, 0x33, 0x99, 0xCC, 0x66, 0x33, 0x99},             // dark downward diagonal
        {0x33, 0x66, 0xCC, 0x99, 0x33, 0x66, 0xCC, 0x99},             // dark upward diagonal
        {0xC1, 0xE0, 0x70, 0x38, 0x1C, 0x0E, 0x07, 0x83},             // wide downward diagonal
        {0x83, 0x07, 0x0E, 0x1C, 0x38, 0x70, 0xE0, 0xC1},             // wide upward diagonal
        {0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88},             // light vertical
        {0xFF, 0, 0, 0, 0xFF, 0, 0, 0},                               // light horizontal
        {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA},             // narrow vertical
        {0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0},                         // narrow horizontal
        {0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC},             // dark vertical
        {0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0},                         // dark horizontal
    };
    // Three styles past the table are built from y alone; any other style beyond the table falls
    // back to row 12. y is always 0 to 7, as hatchImage passes it.
    switch (style) {
    case 48: return y % 4 ? 0x88 : 0xFF;              // small grid
    case 49: return (y / 2) % 2 ? 0x33 : 0xCC;        // small checker board
    case 50: return y < 4 ? 0xF0 : 0x0F;              // large checker board
    default: return style < std::size(rows) ? rows[style][y] : rows[12][y];
    }
}

// Builds the 8 by 8 tile that a QBrush repeats: a set bit gives the foreground colour and a clear
// one the background. Both are premultiplied before being stored, because the image's format holds
// premultiplied pixels.
QImage hatchImage(uint32_t style, QColor fore, QColor back)
{
    QImage img(8, 8, QImage::Format_ARGB32_Premultiplied);
    const QRgb f = qPremultiply(fore.rgba()), b = qPremultiply(back.rgba());
    for (int y = 0; y < 8; ++y) {
        const uint8_t row = hatchRow(style, y);
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < 8; ++x)
            line[x] = row & (0x80 >> x) ? f : b;
    }
    return img;
}

// GDI+'s wrap modes: 0 repeats the gradient, 1 to 3 reflect it, and any other value pads it with
// the end colours.
QGradient::Spread spreadOf(int32_t wrap)
{
    switch (wrap) {
    case 0: return QGradient::RepeatSpread;
    case 1:
    case 2:
    case 3: return QGradient::ReflectSpread;
    default: return QGradient::PadSpread;
    }
}

// Text laid out in one record; longer costs more than a picture may.
constexpr uint32_t MostCharacters = 65536;

// What one comment's records would cost is not known beforehand: an object
// continued over records is gathered up to this size.
size_t objectCap() { return std::min<size_t>(memoryLimit(), size_t(64) << 20); }

// What to decode a picture of `own` pixels at where `need` are shown: never
// more than its own, never much more than shown.
uint32_t fitTo(double need, uint32_t own)
{
    // The decode size on one axis is twice the shown size, rounded up, clamped to 1 and to the
    // image's own size, which is itself taken as at most 65536. With need 300.2 and own 1000: ceil
    // gives 301, doubled 602, kept as 602. With need 800 it would be 1600, cut to 1000. A NaN or
    // infinite need takes the whole own size, and an own size of 0 gives 1.
    const double cap = double(std::clamp<uint32_t>(own, 1, 1 << 16));
    return std::isfinite(need) ? uint32_t(std::clamp(std::ceil(need) * 2, 1.0, cap)) : uint32_t(cap);
}

QImage toQImage(const Image& img)
{
    // Each row copies width * 4 bytes from the decoded pixels, laid out row after row. If Qt
    // cannot allocate the image, the null QImage returns at once and imageOf takes it as a failed
    // decode.
    QImage out(int(img.width), int(img.height), QImage::Format_ARGB32_Premultiplied);
    if (out.isNull())
        return out;
    for (uint32_t y = 0; y < img.height; ++y)
        std::memcpy(out.scanLine(int(y)), &img.pixels[size_t(y) * img.width], size_t(img.width) * 4);
    return out;
}

// The cardinal spline through `pts` (GDI+'s curves), `segments` of it from
// point `first`.
QPainterPath cardinal(const QPolygonF& pts, double tension, bool closed, qsizetype first, qsizetype segments)
{
    // Fewer than two points give an empty path. Indices wrap when closed, so -1 is the last point,
    // and are clamped to the ends when open, so the first and last segments reuse their end point
    // as a missing neighbour.
    QPainterPath path;
    const qsizetype n = pts.size();
    if (n < 2)
        return path;
    auto at = [&](qsizetype i) {
        if (closed)
            return pts[((i % n) + n) % n];
        return pts[std::clamp<qsizetype>(i, 0, n - 1)];
    };
    // Each control point lies a third of the tension along the chord of its neighbours; tension is
    // clamped to 0 through 100, and a NaN or infinite one takes 0.5. With tension 0 both control
    // points sit on the ends, so the curve is a polygon.
    const double k = (std::isfinite(tension) ? std::clamp(tension, 0.0, 100.0) : 0.5) / 3;
    // The caller keeps `first` and `first + segments` in range: closed curves start at 0 with one
    // segment a point, so the last returns to the first, and DRAWCURVE checks offset + segments is
    // below the count.
    path.moveTo(pts[first]);
    for (qsizetype i = first; i < first + segments; ++i) {
        const QPointF p0 = at(i - 1), p1 = at(i), p2 = at(i + 1), p3 = at(i + 2);
        path.cubicTo(p1 + (p2 - p0) * k, p2 - (p3 - p1) * k, p2);
    }
    if (closed)
        path.closeSubpath();
    return path;
}

// GDI+ measures an ellipse's angles as seen, clockwise; Qt's along its
// circle, counter-clockwise.
double ellipseAngle(const QRectF& r, double degrees)
{
    // atan2(sin a * w, cos a * h) is the parametric angle whose point on the ellipse is seen at
    // angle a from its centre. For a 200 by 100 rectangle at 45 degrees it is atan2(141.4, 70.7),
    // about 63.43 degrees, returned as -63.43 for Qt's counter-clockwise angles. A circle gives
    // back -degrees.
    const double a = degrees * M_PI / 180;
    const double t = std::atan2(std::sin(a) * r.width(), std::cos(a) * r.height()) * 180 / M_PI;
    // Whole turns kept.
    return -(t + 360 * std::round((degrees - t) / 360));
}

// The paths of `a` and `b` combined: 1 and, 2 or, 3 xor, 4 a but not b,
// 5 b but not a.
Region combined(Region a, Region b, int op, Budget& budget)
{
    // Both operands are copies, so flipping inverted here does not change the caller's regions; op
    // 4 and 5 become an intersection with one side complemented.
    if (op == 4) {
        b.inverted = !b.inverted;
        op = 1;
    } else if (op == 5) {
        a.inverted = !a.inverted;
        op = 1;
    }
    // Booleans of many edges cost more than they show: the larger operand
    // goes in as its bounds.
    if (a.path.elementCount() + b.path.elementCount() > Budget::BooleanEdges) {
        // With more edges in total than Budget::BooleanEdges, the operand with more elements, b on
        // a tie, becomes its bounding rectangle, so the result can cover more than an exact one
        // would. Each element left is then charged 10 to the budget.
        QPainterPath& larger = a.path.elementCount() > b.path.elementCount() ? a.path : b.path;
        const QRectF bounds = larger.boundingRect();
        larger = QPainterPath();
        larger.addRect(bounds);
    }
    budget.spend(10.0 * (a.path.elementCount() + b.path.elementCount()));
    // Inverted operands stand for complements, which have no path, so each case rewrites the
    // operation on the plain paths. Two complements intersected are the complement of the union; A
    // or not-B is the complement of B minus A; an xor is inverted when exactly one side is; op 0
    // or any unknown op gives b.
    switch (op) {
    case 1:
        if (!a.inverted && !b.inverted)
            return {a.path.intersected(b.path), false};
        if (a.inverted && !b.inverted)
            return {b.path.subtracted(a.path), false};
        if (!a.inverted)
            return {a.path.subtracted(b.path), false};
        return {a.path.united(b.path), true};
    case 2:
        if (!a.inverted && !b.inverted)
            return {a.path.united(b.path), false};
        if (a.inverted && !b.inverted)
            return {a.path.subtracted(b.path), true};
        if (!a.inverted)
            return {b.path.subtracted(a.path), true};
        return {a.path.intersected(b.path), true};
    case 3: return {a.path.united(b.path).subtracted(a.path.intersected(b.path)), a.inverted != b.inverted};
    default: return b;
    }
}

// One level of saved state (Save, BeginContainer).
struct State {
    // State is copied whole by push and restored whole by pop, so every field here follows Save,
    // Restore and the containers.
    QTransform world;
    // Maps a container's world, after its page transform, into the enclosing coordinates; it is
    // the identity outside any container, so full() reduces to world, page and device.
    QTransform base;   // a container's own: its world and page to device units
    uint32_t pageUnit = UnitDisplay;
    double pageScale = 1;
    // Both start as inverted empty regions, meaning infinite. outer is the clip in force when the
    // current container opened; setClip intersects with it and ResetClip returns to it.
    Region clip{{}, true}, outer{{}, true};   // picture pixels; outer: the container's
    // A new value for every clip change; ready compares it with what it last applied so that an
    // unchanged clip is not set on the painter again.
    uint64_t clipId = 0;
    bool antialias = false, copy = false;
    // The rendering origin in picture pixels; under() shifts hatch tiles by it.
    QPointF origin;
};

} // namespace

// ---- the player -------------------------------------------------------------

struct EmfPlus::Impl {
    Impl(QPainter* painter, const QTransform& dev, QSizeF pic, Budget& b) : p(painter), device(dev), picture(pic), budget(b) {}

    QPainter* p;
    QTransform device;
    QSizeF picture;
    Budget& budget;
    // Taken from the EMF+ header when both lie between 1 and 99999; perUnit measures points,
    // inches, documents and millimetres by them.
    double dpiX = 96, dpiY = 96;   // the EMF+ header's
    // The header's first flag bit; when set, a display unit is one pixel, otherwise a hundredth of
    // an inch.
    bool video = true;
    // headed is set by the EMF+ header and never cleared. getDC holds whether the latest EMF+
    // record played was GetDC, which is what hidesGdi reads.
    bool headed = false, getDC = false;
    // Indexed by the id in a record's flags; each slot holds one object, or nothing when it is
    // std::monostate.
    std::array<Object, 64> objects;
    // The object being gathered from continued records: its id, its flags without the continued
    // bit, the total size the first part declared, and the bytes so far.
    struct Pending {
        int id = -1;
        uint16_t flags = 0;
        size_t total = 0;
        std::vector<uint8_t> data;
    } pending;
    State s;
    // Each saved State is paired with the index its Save or BeginContainer gave, which Restore or
    // EndContainer looks up.
    std::vector<std::pair<uint32_t, State>> saved;
    // clips numbers the clip changes. applied is the clipId last set on the painter; ~0 matches no
    // clipId, so the next ready always sets the clip.
    uint64_t clips = 0, applied = ~uint64_t(0);
    const char* why = nullptr;   // the record's, for the trace: why it drew nothing

    // Only the first reason a record gives is kept; play clears why before each record and hands
    // it to the trace afterwards.
    void note(const char* reason)
    {
        if (!why)
            why = reason;
    }

    // -- mapping --
    double perUnit(uint32_t unit, bool vertical) const
    {
        const double dpi = vertical ? dpiY : dpiX;
        switch (unit) {
        case UnitDisplay: return video ? 1 : dpi / 100;
        case UnitPoint: return dpi / 72;
        case UnitInch: return dpi;
        case UnitDocument: return dpi / 300;
        case UnitMillimetre: return dpi / 25.4;
        default: return 1;
        }
    }
    // The page transform scales each axis by its own pixels per unit, times the page scale from
    // SetPageTransform.
    QTransform page() const
    {
        return QTransform::fromScale(s.pageScale * perUnit(s.pageUnit, false), s.pageScale * perUnit(s.pageUnit, true));
    }
    // World units to picture pixels.
    QTransform full() const { return s.world * page() * s.base * device; }
    // A size given in `unit` in world units (pens and fonts: the world
    // transform still applies to them).
    double inWorld(double v, uint32_t unit) const
    {
        // A size in pixels per its unit, divided by the page's mean scale k. Page in millimetres
        // at 96 dpi and scale 1: k = 3.78, so a 2-point pen is 2 * 1.333 / 3.78 = 0.705 world
        // units, and the page transform brings it back to 2.667 pixels. The vertical dpi is used
        // for both axes.
        if (unit == UnitWorld)
            return v;
        const double k = std::sqrt(std::fabs(page().determinant()));
        return k > 0 ? v * perUnit(unit, true) / k : v;
    }
    QRectF pictureRect() const { return QRectF(QPointF(0, 0), picture); }
    // The picture grown by one pixel on each side, standing in for the infinite plane whenever the
    // complement of a region must become a path.
    QPainterPath everywhere() const
    {
        QPainterPath all;
        all.addRect(QRectF(QPointF(-1, -1), picture + QSizeF(2, 2)));
        return all;
    }

    // -- objects --
    template <typename T>
    T* object(uint32_t id)
    {
        // An id past the table or a slot holding another type gives null, which callers take as
        // the object being missing.
        return id < objects.size() ? std::get_if<T>(&objects[id]) : nullptr;
    }
    std::optional<Brush> brushFor(uint16_t flags, uint32_t id)
    {
        // With ColourGiven the brush id field is the ARGB colour itself, and nothing is looked up.
        if (flags & ColourGiven) {
            Brush b;
            b.brush = QBrush(argb(id));
            return b;
        }
        if (const Brush* b = object<Brush>(id))
            return *b;
        note("a brush not in the object table");
        return {};
    }

    std::optional<Brush> readBrush(const Span& s);
    std::optional<Pen> readPen(const Span& s);
    std::optional<QPainterPath> readPath(const Span& s);
    std::optional<Region> readRegionNode(const Span& s, size_t& at, int depth);
    std::optional<Picture> readImage(const Span& s);
    void define(uint32_t type, uint32_t id, const Span& s);
    void objectRecord(uint16_t flags, const Span& d);

    // -- state --
    void setClip(Region deviceRegion, int mode)
    {
        // Mode 0 replaces the clip; modes 1 to 5 combine with the current one. The result is
        // always intersected with the container's outer clip unless that is infinite, so a clip
        // set inside a container never reaches past the container's own.
        Region r = mode == 0 ? deviceRegion : combined(s.clip, deviceRegion, mode, budget);
        if (!s.outer.infinite())
            r = combined(r, s.outer, 1, budget);
        s.clip = r;
        s.clipId = ++clips;
    }
    // A mapped complement is the complement of the mapped path, so inverted carries over
    // unchanged.
    Region toDevice(const Region& world) const { return {full().map(world.path), world.inverted}; }
    void push(uint32_t index)
    {
        // Past 4096 levels a save is dropped; the Restore naming its index then finds nothing and
        // leaves the state as it is.
        if (saved.size() < 4096)
            saved.emplace_back(index, s);
    }
    void pop(uint32_t index)
    {
        // Searches from the top for the index, restores that State and drops it with every level
        // above it; an index not on the stack changes nothing.
        for (size_t i = saved.size(); i-- > 0;) {
            if (saved[i].first == index) {
                s = saved[i].second;
                saved.resize(i);
                return;
            }
        }
    }
    // The state is pushed before any change, so EndContainer with the same index returns to the
    // state before the container even when the base below is refused.
    void openContainer(const QTransform& within, uint32_t index)
    {
        push(index);
        // The new base folds the container's rectangle mapping, the current world, page and old
        // base together, so the container's world starts at the identity with pixel page units,
        // making page() the identity too.
        const QTransform base = within * s.world * page() * s.base;
        if (!finite(base))
            return;
        s.base = base;
        s.world = QTransform();
        s.pageUnit = UnitPixel;
        s.pageScale = 1;
        // The clip in force on entry becomes the outer bound for every clip set inside this
        // container.
        s.outer = s.clip;
    }
    void transformBy(const QTransform& t, uint16_t flags)
    {
        // QTransform composes left to right: world * t applies the world first and t after it,
        // which Appended asks for; otherwise t comes first. A product that finite() refuses leaves
        // the world as it was.
        const QTransform w = flags & Appended ? s.world * t : t * s.world;
        if (finite(w))
            s.world = w;
    }

    // -- drawing --
    bool ready(const QTransform& t)
    {
        // Without a painter nothing is set and false tells the caller to skip drawing; a bad
        // transform does the same.
        if (!p || !finite(t))
            return false;
        if (s.clipId != applied) {
            applied = s.clipId;
            // The clip path is in picture pixels, and QPainter reads a clip path under the current
            // transform, so the identity is set first.
            p->setTransform(QTransform());
            if (s.clip.infinite()) {
                p->setClipping(false);
            } else {
                budget.spend(2.0 * s.clip.path.elementCount());
                p->setClipPath(s.clip.inverted ? everywhere().subtracted(s.clip.path) : s.clip.path);
            }
        }
        p->setTransform(t);
        p->setRenderHint(QPainter::Antialiasing, s.antialias);
        p->setCompositionMode(s.copy ? QPainter::CompositionMode_Source : QPainter::CompositionMode_SourceOver);
        return true;
    }
    // `b` for drawing under `t`: a hatch keeps to device pixels.
    QBrush under(const Brush& b, const QTransform& t) const
    {
        // Non-hatch brushes are in world units and follow the painter transform t.
        if (!b.hatch)
            return b.brush;
        QBrush q = b.brush;
        // A hatch brush's transform undoes t and then shifts by the origin, so once the painter
        // applies t the tile lands on whole picture pixels starting at the rendering origin,
        // whatever the world's scale.
        q.setTransform(QTransform::fromTranslate(s.origin.x(), s.origin.y()) * t.inverted());
        return q;
    }
    void fill(const QPainterPath& given, const Brush& b)
    {
        const QTransform t = full();
        if (!finite(t) || given.isEmpty())
            return;
        // A path whose flattened points exceed Budget::FlatPoints is replaced by Budget::coarsened
        // before drawing and costing.
        const QPainterPath path = Budget::flatPoints(given) > Budget::FlatPoints ? Budget::coarsened(given) : given;
        // The cost is the path's elements plus an area cost of its mapped bounds against the
        // picture, charged before checking there is a painter to draw on.
        budget.spend(path.elementCount() + Budget::areaCost(t.mapRect(path.boundingRect()), pictureRect()));
        if (ready(t))
            p->fillPath(path, under(b, t));
    }
    // Takes a path already in picture pixels, as an inverted region gives, and draws it under the
    // identity. A non-hatch brush gets the full transform appended, so gradients and textures keep
    // their world placement.
    void fillDevice(const QPainterPath& path, const Brush& b)
    {
        budget.spend(path.elementCount() + Budget::areaCost(path.boundingRect(), pictureRect()));
        const QTransform t = full();
        if (!finite(t) || !ready(QTransform()))
            return;
        QBrush q = under(b, QTransform());
        if (!b.hatch)
            q.setTransform(q.transform() * t);
        p->fillPath(path, q);
    }
    QPen qpen(const Pen& pen, const QTransform& t) const
    {
        // scale is the transform's mean scale, the square root of its determinant's size.
        const double scale = std::sqrt(std::fabs(t.determinant()));
        const double w = inWorld(pen.width, pen.unit);
        // A line is never thinner than a pixel.
        const bool hairline = !(w * scale >= 1.0);
        // A hairline is a cosmetic pen of width 1, one pixel whatever the transform. Other widths
        // are capped at 8 * (picture width + height) / scale world units: for a 100 by 100 picture
        // at scale 2, 800 world units, which draw 1600 pixels wide.
        QPen q(under(pen.brush, t), hairline ? 1.0 : std::min(w, 8.0 * (picture.width() + picture.height()) / scale));
        q.setCosmetic(hairline);
        q.setCapStyle(pen.cap);
        q.setJoinStyle(pen.join);
        q.setMiterLimit(std::clamp(pen.miter, 1.0, 100.0));
        if (!pen.dashes.isEmpty()) {
            q.setDashPattern(pen.dashes);
            q.setDashOffset(pen.dashOffset);
        }
        return q;
    }
    // Path is coarsened as in fill; only its elements are charged here, since a stroke's area
    // follows the pen rather than the bounds.
    void stroke(const QPainterPath& given, const Pen& pen)
    {
        const QTransform t = full();
        if (!finite(t) || given.isEmpty())
            return;
        const QPainterPath path = Budget::flatPoints(given) > Budget::FlatPoints ? Budget::coarsened(given) : given;
        budget.spend(path.elementCount());
        if (!p)
            return;
        // budget.dashed receives the Qt pen, the path and the transform and returns the pen the
        // path is stroked with.
        QPen q = budget.dashed(qpen(pen, t), path, t);
        if (!ready(t))
            return;
        // A path whose mapped bounds Budget::farBeyond accepts against the picture is stroked
        // whole under t.
        if (!Budget::farBeyond(t.mapRect(path.boundingRect()), pictureRect())) {
            p->strokePath(path, q);
            return;
        }
        // Reaching far past the picture: only what lies near it, in picture
        // pixels, solid (what is cut away would move the dashes).
        if (!q.isCosmetic())
            q.setWidthF(q.widthF() * std::sqrt(std::fabs(t.determinant())));
        q.setStyle(Qt::SolidLine);
        // The kept band reaches past the picture by width * miter limit plus 2 pixels, so joins
        // just outside still reach the edge: a 3-pixel pen with limit 10 keeps 32 pixels around
        // the picture.
        const double margin = q.widthF() * std::max(1.0, q.miterLimit()) + 2;
        const QPainterPath near = Budget::within(path, t, pictureRect().adjusted(-margin, -margin, margin, margin));
        budget.spend(near.elementCount());
        p->setTransform(QTransform());
        p->strokePath(near, q);
    }
    // Source composition replaces pixels, alpha included, across the whole picture; the clip set
    // by ready still limits it.
    void clear(QColor c)
    {
        budget.spend(Budget::areaCost(pictureRect(), pictureRect()));
        if (!ready(QTransform()))
            return;
        p->setCompositionMode(QPainter::CompositionMode_Source);
        p->fillRect(pictureRect(), c);
    }
    QFont qfont(const Font& f, double px) const
    {
        // A font with no family name takes Arial.
        QFont font(f.family.isEmpty() ? QStringLiteral("Arial") : f.family);
        const int dpi = p->device() ? p->device()->logicalDpiY() : 96;
        // Pixels become points at the device's logical dpi, 96 when there is no device or it
        // reports none: 16 pixels at 96 dpi give 12 points.
        font.setPointSizeF(px * 72.0 / (dpi > 0 ? dpi : 96));
        font.setBold(f.style & 1);
        font.setItalic(f.style & 2);
        font.setUnderline(f.style & 4);
        font.setStrikeOut(f.style & 8);
        // Hinting is turned off so that glyphs keep their shape when the transform scales or turns
        // them.
        font.setHintingPreference(QFont::PreferNoHinting);
        return font;
    }
    // Text is laid out in pixels, the world's transform turning it: `t`
    // scaled down to pixel steps, and the font's size in pixels.
    bool textSetup(const Font& f, const Brush& b, const QTransform& t, double& k)
    {
        // k is t's mean scale; the caller multiplies layout coordinates by k so they match the
        // pixel units that `scaled` expects.
        k = std::sqrt(std::fabs(t.determinant()));
        const double px = inWorld(f.em, f.unit) * k;
        // Text under half a pixel, or of NaN size, is not drawn, and textSetup reports false.
        if (!(px >= 0.5))
            return false;
        // Font sizes are capped at 4 * (picture width + height) pixels.
        const double cap = 4.0 * (picture.width() + picture.height());
        QTransform scaled = QTransform::fromScale(1 / k, 1 / k) * t;
        // Qt caches glyphs at the size the transform's determinant gives:
        // one stretched far one way and squeezed the other would make
        // glyphs of any width. Such text is drawn only turned.
        const double s2 = scaled.m11() * scaled.m11() + scaled.m12() * scaled.m12() + scaled.m21() * scaled.m21()
            + scaled.m22() * scaled.m22();
        // scaled has a determinant of size 1, so its two stretch factors multiply to 1 and s2 is
        // the sum of their squares; this is the larger one. diag(2, 0.5): s2 = 4.25, the root of
        // 4.25 * 4.25 - 4 is 3.75, and (4.25 + 3.75) / 2 = 4 gives stretch 2.
        const double stretch = std::sqrt((s2 + std::sqrt(std::max(0.0, s2 * s2 - 4))) / 2);
        // Stretch above 4, or a stretched size beyond the cap, keeps only the rotation of the
        // first axis and the translation; the text then shows unstretched.
        if (!(stretch <= 4) || !(std::min(px, cap) * stretch <= cap)) {
            const QTransform turn = QTransform().rotateRadians(std::atan2(scaled.m12(), scaled.m11()));
            scaled = turn * QTransform::fromTranslate(scaled.dx(), scaled.dy());
        }
        if (!ready(scaled))
            return false;
        p->setFont(qfont(f, std::min(px, cap)));
        QBrush q = under(b, scaled);
        // The pen space is world units times k, so a non-hatch brush is scaled by k to keep its
        // world placement.
        if (!b.hatch)
            q.setTransform(q.transform() * QTransform::fromScale(k, k));
        // QPainter draws text with its pen, so the brush goes into a pen of width 0.
        p->setPen(QPen(q, 0));
        return true;
    }
    void drawString(const QString& str, QRectF layout, const Font& f, const Brush& b, const Format& fmt)
    {
        const QTransform t = full();
        if (!finite(t) || str.isEmpty())
            return;
        // Charged 20 plus 20 a character before any text is drawn.
        budget.spend(20 + 20.0 * double(str.size()));
        double k;
        if (!p || !textSetup(f, b, t, k))
            return;
        int flags = fmt.align == 1 ? Qt::AlignHCenter : fmt.align == 2 ? Qt::AlignRight
                                                                       : Qt::AlignLeft;
        flags |= fmt.lineAlign == 1 ? Qt::AlignVCenter : fmt.lineAlign == 2 ? Qt::AlignBottom
                                                                            : Qt::AlignTop;
        // A layout rectangle with no width or no height is only an anchor point: the text neither
        // wraps nor clips there.
        const bool point = layout.width() <= 0 || layout.height() <= 0;
        if (!point && !(fmt.flags & 0x1000))
            flags |= Qt::TextWordWrap;
        if (point || (fmt.flags & 0x4000))
            flags |= Qt::TextDontClip;
        // Negative sizes become 0, which gives the point case above.
        const QRectF r(layout.x() * k, layout.y() * k, std::max(0.0, layout.width()) * k, std::max(0.0, layout.height()) * k);
        p->drawText(r, flags, str);
    }
    // glyphs and at come from DRAWDRIVERSTRING, which passes one position per glyph, or only one
    // when options bit 4 is set, and at least one glyph.
    void drawGlyphs(const std::vector<uint16_t>& glyphs, const QPolygonF& at, uint32_t options, const QTransform& extra,
                    const Font& f, const Brush& b)
    {
        // The record's own matrix applies before the world and the rest, so it turns the glyphs
        // within world units.
        const QTransform t = extra * full();
        if (!finite(t) || glyphs.empty())
            return;
        budget.spend(20 + 20.0 * double(glyphs.size()));
        double k;
        if (!p || !textSetup(f, b, t, k))
            return;
        const bool realized = options & 4;
        // Bit 1 marks the values as UTF-16 characters, drawn as text; bit 4 lays them out from the
        // first position, otherwise each character is drawn alone at its own position.
        if (options & 1) {   // characters, not glyph indices
            QString str;
            for (uint16_t g : glyphs)
                str += QChar(g);
            if (realized) {
                p->drawText(at[0] * k, str);
                return;
            }
            for (size_t i = 0; i < glyphs.size(); ++i)
                p->drawText(at[qsizetype(i)] * k, QString(QChar(glyphs[i])));
            return;
        }
        // Glyph indices are the writer's font's: drawn only in that very font.
        const QRawFont raw = QRawFont::fromFont(p->font());
        if (!raw.isValid() || raw.familyName().compare(f.family, Qt::CaseInsensitive) != 0) {
            note("glyph indices of a font not at hand");
            return;
        }
        QList<quint32> indices;
        for (uint16_t g : glyphs)
            indices << g;
        QList<QPointF> positions;
        // From one position, each glyph starts where the advances of those before it end.
        if (realized) {
            QPointF pen = at[0] * k;
            for (const QPointF& adv : raw.advancesForGlyphIndexes(indices)) {
                positions << pen;
                pen += adv;
            }
        } else {
            for (const QPointF& q : at)
                positions << q * k;
        }
        QGlyphRun run;
        run.setRawFont(raw);
        run.setGlyphIndexes(indices);
        run.setPositions(positions);
        p->drawGlyphRun(QPointF(0, 0), run);
    }
    // place maps the image's source pixels into world units, so t maps source pixels to picture
    // pixels.
    void drawImage(Picture& pic, QRectF src, const QTransform& place)
    {
        const QTransform t = place * full();
        if (!finite(t) || !(src.width() > 0) || !(src.height() > 0))
            return;
        const QRectF shown = t.mapRect(src);
        budget.spend(Budget::areaCost(shown, pictureRect()));
        if (!p)
            return;
        // The size asked of the decoder is the whole image's shown size: an image 1000 pixels wide
        // whose half is shown 100 pixels wide needs 200, which fitTo doubles to 400.
        const QImage& img = imageOf(pic, QSizeF(shown.width() * pic.width / src.width(), shown.height() * pic.height / src.height()));
        if (img.isNull())
            return;
        // kx and ky are decoded pixels per source pixel; the source is then cut to the image and
        // taken in decoded pixels.
        const double kx = double(img.width()) / pic.width, ky = double(img.height()) / pic.height;
        src = src.intersected(QRectF(0, 0, pic.width, pic.height));
        if (src.isEmpty())
            return;
        const QRectF from(src.x() * kx, src.y() * ky, src.width() * kx, src.height() * ky);
        // The painter transform first scales decoded pixels back to source pixels, then applies t,
        // so `from` drawn at its own top-left lands where the source rectangle belongs.
        if (!ready(QTransform::fromScale(1 / kx, 1 / ky) * t))
            return;
        p->setRenderHint(QPainter::SmoothPixmapTransform, true);
        p->drawImage(from.topLeft(), img, from);
        // Textures drawn later keep their pixels.
        p->setRenderHint(QPainter::SmoothPixmapTransform, false);
    }
    // The returned reference is one of pic's own images, so it lives as long as pic does.
    const QImage& imageOf(Picture& pic, QSizeF need)
    {
        // A bitmap returns its pixels, a decoded one its decoded image, and a failed one its null
        // decoded image, without decoding again.
        if (!pic.pixels.isNull() || !pic.decoded.isNull() || pic.failed)
            return pic.pixels.isNull() ? pic.decoded : pic.pixels;
        const Bytes packed{pic.packed.data(), pic.packed.size()};
        // The picture is decoded once, at the size its first drawing needs; later drawings reuse
        // that size whatever they need.
        const uint32_t w = fitTo(need.width(), pic.width), h = fitTo(need.height(), pic.height);
        // Charged 100 plus a fiftieth of the decoded pixel count, before decoding.
        budget.spend(100 + double(w) * h / 50);
        const Image img = decode(packed, sniff(packed), w, h);
        if (img.fault == Fault::None && img.width && img.height)
            pic.decoded = toQImage(img);
        pic.failed = pic.decoded.isNull();
        if (pic.failed)
            note("an image its codec could not read");
        // The packed bytes are freed after the attempt, whether it succeeded or not.
        pic.packed = {};
        return pic.decoded;
    }

    void record(uint16_t type, uint16_t flags, const Span& d);
};

// ---- objects, read ----------------------------------------------------------

std::optional<QPainterPath> EmfPlus::Impl::readPath(const Span& s)
{
    // A path object holds its point count at 4, its flags at 8 and its points from 12, then one
    // type byte for each point or the run-length entries.
    if (!s.has(0, 12))
        return {};
    const uint32_t count = s.u32(4);
    const uint16_t flags = s.u16(8);
    // Costlier than the whole picture may be: not read.
    if (double(count) > Budget::Total - budget.spent()) {
        note("a path of more points than the picture may cost");
        return {};
    }
    size_t at = 12;
    const std::optional<QPolygonF> pts = points(s, 12, count, flags, &at);
    if (!pts)
        return {};
    budget.spend(count);
    std::vector<uint8_t> types(count);
    if (flags & RunLengths) {
        for (uint32_t i = 0; i < count;) {
            if (!s.has(at, 2))
                return {};
            const uint16_t v = s.u16(at);
            at += 2;
            // Each 2-byte entry repeats one type over the run in bits 8 to 13; a run of 0 is
            // refused. With bit 15 set the entry's low four bits become 3, the cubic type read
            // below, and a last run longer than the points left is cut short.
            const uint32_t run = (v >> 8) & 0x3F;
            if (!run)
                return {};
            const uint8_t type = v & 0x8000 ? uint8_t((v & 0xF0) | 3) : uint8_t(v & 0xFF);
            for (uint32_t k = 0; k < run && i < count; ++k)
                types[i++] = type;
        }
    } else {
        if (!s.has(at, count))
            return {};
        if (count)
            std::memcpy(types.data(), s.p + at, count);
    }
    QPainterPath path;
    const QPolygonF& p = *pts;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t t = types[i];
        const qsizetype k = qsizetype(i);
        // The first point always starts a figure, as does a point of type 0; type 3 takes this
        // point and the next two as one cubic, and any other type, or a cubic lacking two points
        // after it, is a line.
        if ((t & 0x0F) == 0 || i == 0) {
            path.moveTo(p[k]);
        } else if ((t & 0x0F) == 3 && i + 2 < count) {
            path.cubicTo(p[k], p[k + 1], p[k + 2]);
            i += 2;
        } else {
            path.lineTo(p[k]);
        }
        // After a cubic, i points at its last point, so that point's 0x80 bit is the one that
        // closes the figure.
        if (types[i] & 0x80)
            path.closeSubpath();
    }
    return path;
}

std::optional<Brush> EmfPlus::Impl::readBrush(const Span& s)
{
    // A brush object holds its kind at 4, and its data from 8.
    if (!s.has(0, 12))
        return {};
    Brush b;
    const uint32_t flags = s.u32(8);
    switch (s.u32(4)) {
    // A solid brush is the one ARGB colour at offset 8.
    case 0: b.brush = QBrush(argb(s.u32(8))); return b;
    case 1:
        if (!s.has(8, 12))
            return {};
        // A hatch's style is at 8, its foreground at 12 and its background at 16.
        b.brush = QBrush(hatchImage(s.u32(8), argb(s.u32(12)), argb(s.u32(16))));
        b.hatch = true;
        return b;
    case 2: {   // a texture: an image tiled
        size_t at = 16;
        QTransform t;
        // Flags bit 2 puts a 24-byte transform before the image, which starts at 16.
        if (flags & 2) {
            const auto m = matrixAt(s, at);
            if (!m)
                return {};
            t = *m;
            at += 24;
        }
        std::optional<Picture> pic = readImage(s.from(at));
        if (!pic)
            return {};
        // A texture is decoded up to 2048 pixels a side, or its own size when smaller, as fitTo
        // gives for a need of 1024.
        const QImage& img = imageOf(*pic, QSizeF(1024, 1024));
        if (img.isNull())
            return {};
        b.brush = QBrush(img);
        // The brush transform scales the decoded pixels back to the image's own size and then
        // applies the brush's transform: 4000 pixels decoded at 2048 scale by 1.953.
        b.brush.setTransform(QTransform::fromScale(double(pic->width) / img.width(), double(pic->height) / img.height()) * t);
        return b;
    }
    case 3: {   // a path gradient: drawn radial, from its centre to its boundary's mean colour
        if (!s.has(8, 24))
            return {};
        // Centre colour at 16, centre point at 20 and 24, surrounding colour count at 28, the
        // colours from 32.
        const QColor centreColour = argb(s.u32(16));
        const QPointF centre(s.f32(20), s.f32(24));
        const uint32_t n = s.u32(28);
        if (!usable(centre) || !s.has(32, size_t(n) * 4))
            return {};
        double r = 0, g = 0, bl = 0, a = 0;
        for (uint32_t i = 0; i < n; ++i) {
            const QColor c = argb(s.u32(32 + size_t(i) * 4));
            r += c.redF(), g += c.greenF(), bl += c.blueF(), a += c.alphaF();
        }
        // The edge colour averages every surrounding colour's channels, alpha included; with no
        // surrounding colours the gradient would be one colour, so the centre's is taken.
        const QColor edge = n ? QColor::fromRgbF(float(r / n), float(g / n), float(bl / n), float(a / n)) : centreColour;
        size_t at = 32 + size_t(n) * 4;
        QRectF bounds;
        // Flags bit 1 gives the boundary as a length and a path object; otherwise it is a count
        // and float points. Only its bounding rectangle is used.
        if (flags & 1) {
            const uint32_t len = s.u32(at);
            const std::optional<QPainterPath> boundary = s.has(at + 4, len) ? readPath(s.part(at + 4, len)) : std::nullopt;
            if (!boundary)
                return {};
            bounds = boundary->boundingRect();
            at += 4 + size_t(len);
        } else {
            const uint32_t count = s.u32(at);
            const std::optional<QPolygonF> pts = points(s, at + 4, count, 0);
            if (!pts)
                return {};
            bounds = pts->boundingRect();
            at += 4 + size_t(count) * 8;
        }
        QTransform t;
        // A transform that matrixAt refuses is passed over, and the brush is drawn without it.
        if (flags & 2) {
            if (const auto m = matrixAt(s, at))
                t = *m;
        }
        // A boundary with no width or no height gives a solid brush of the centre colour.
        if (!(bounds.width() > 0) || !(bounds.height() > 0)) {
            b.brush = QBrush(centreColour);
            return b;
        }
        // A circle of radius 1 stretched over the boundary's bounds.
        const QPointF mid = bounds.center();
        const double hw = bounds.width() / 2, hh = bounds.height() / 2;
        // The focal point is the centre in the unit circle's coordinates: bounds (0, 0, 100, 50)
        // with centre (75, 25) have mid (50, 25), hw 50 and hh 25, so the focus is (0.5, 0).
        QRadialGradient grad(QPointF(0, 0), 1, QPointF((centre.x() - mid.x()) / hw, (centre.y() - mid.y()) / hh));
        grad.setColorAt(0, centreColour);
        grad.setColorAt(1, edge);
        b.brush = QBrush(grad);
        // The brush transform stretches the unit circle over the bounds, then applies the brush's
        // own transform.
        b.brush.setTransform(QTransform(hw, 0, 0, hh, mid.x(), mid.y()) * t);
        return b;
    }
    case 4: {   // a linear gradient across its rectangle, turned by its transform
        if (!s.has(8, 40))
            return {};
        // Wrap mode at 12, the rectangle at 16, start and end colours at 32 and 36; the optional
        // transform starts at 48.
        const auto rect = rectAt(s, 16, false);
        if (!rect || rect->width() == 0)
            return {};
        const QColor from = argb(s.u32(32)), to = argb(s.u32(36));
        // The gradient runs along the rectangle's top edge from left to right; only the brush
        // transform can turn it.
        QLinearGradient grad(rect->topLeft(), rect->topRight());
        grad.setSpread(spreadOf(s.i32(12)));
        grad.setColorAt(0, from);
        grad.setColorAt(1, to);
        size_t at = 48;
        QTransform t;
        if (flags & 2) {
            if (const auto m = matrixAt(s, at))
                t = *m;
            // at moves past the 24 bytes even when the matrix was refused, so the blend data is
            // still found.
            at += 24;
        }
        const uint32_t n = s.u32(at);
        // Flags bit 4 or bit 8 asks for blend data: n positions, then n colours with bit 4 or n
        // blend factors without it. Fewer than 2 or more than 4096 entries, or too few bytes, keep
        // the two-colour gradient.
        if ((flags & 0xC) && n >= 2 && n <= 4096 && s.has(at + 4, size_t(n) * 8)) {
            QGradientStops stops;
            for (uint32_t i = 0; i < n; ++i) {
                const double pos = s.f32(at + 4 + size_t(i) * 4), v = s.f32(at + 4 + size_t(n + i) * 4);
                if (!std::isfinite(pos) || !std::isfinite(v))
                    continue;
                QColor c;
                if (flags & 4) {
                    c = argb(s.u32(at + 4 + size_t(n + i) * 4));
                } else {   // blend factors between the two colours
                    const float f = float(std::clamp(v, 0.0, 1.0));
                    c = QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * f, from.greenF() + (to.greenF() - from.greenF()) * f,
                                         from.blueF() + (to.blueF() - from.blueF()) * f, from.alphaF() + (to.alphaF() - from.alphaF()) * f);
                }
                // Positions are clamped to 0 through 1, and the stable sort keeps stops at one
                // position in their written order.
                stops.append({std::clamp(pos, 0.0, 1.0), c});
            }
            std::stable_sort(stops.begin(), stops.end(), [](const QGradientStop& a, const QGradientStop& b) { return a.first < b.first; });
            if (!stops.isEmpty())
                grad.setStops(stops);
        }
        b.brush = QBrush(grad);
        b.brush.setTransform(t);
        return b;
    }
    default: note("a brush of an unknown kind"); return {};
    }
}

std::optional<Pen> EmfPlus::Impl::readPen(const Span& s)
{
    // A pen object holds its flags at 8, its unit at 12 and its width at 16; each optional field
    // after that is there only when its flag bit is set, in flag-bit order.
    if (!s.has(0, 20))
        return {};
    Pen pen;
    const uint32_t flags = s.u32(8);
    pen.unit = s.u32(12);
    pen.width = s.f32(16);
    if (!std::isfinite(pen.width) || pen.width < 0 || pen.width > 1e9)
        return {};
    size_t at = 20;
    auto i32 = [&](int32_t& v) {
        v = s.i32(at);
        at += 4;
    };
    auto f32 = [&](double& v) {
        v = s.f32(at);
        at += 4;
    };
    auto caps = [](int32_t c) {
        switch (c) {
        case 1: return Qt::SquareCap;
        case 2: return Qt::RoundCap;
        case 3: return Qt::RoundCap;   // a triangle: nearest
        default: return Qt::FlatCap;
        }
    };
    if (flags & 0x1)
        at += 24;   // its own transform: seldom written, drawn without
    int32_t start = 0, end = 0, join = 0, style = 0, dashCap = 0;
    if (flags & 0x2)
        i32(start);
    if (flags & 0x4)
        i32(end);
    // Qt has one cap for both ends: round when either is.
    pen.cap = caps(start == 2 || end == 2 ? 2 : start == 1 || end == 1 ? 1
                                                                       : 0);
    if (flags & 0x8)
        i32(join);
    // 1 gives a bevel, 2 a round join, and any other value a miter.
    pen.join = join == 1 ? Qt::BevelJoin : join == 2 ? Qt::RoundJoin
                                                     : Qt::MiterJoin;
    if (flags & 0x10)
        f32(pen.miter);
    if (!std::isfinite(pen.miter))
        pen.miter = 10;
    if (flags & 0x20)
        i32(style);
    if (flags & 0x40)
        i32(dashCap);
    if (flags & 0x80)
        f32(pen.dashOffset);
    if (!std::isfinite(pen.dashOffset))
        pen.dashOffset = 0;
    // Styles 1 to 4 are fixed patterns in pen widths; style 5 is the custom pattern read below,
    // used only when the pattern's total is above 0.
    switch (style) {
    case 1: pen.dashes = {3, 1}; break;
    case 2: pen.dashes = {1, 1}; break;
    case 3: pen.dashes = {3, 1, 1, 1}; break;
    case 4: pen.dashes = {3, 1, 1, 1, 1, 1}; break;
    default: break;
    }
    if (flags & 0x100) {
        const uint32_t n = s.u32(at);
        if (!s.has(at + 4, size_t(n) * 4))
            return {};
        QList<qreal> custom;
        double total = 0;
        // At most 64 entries are read, but `at` moves past all n, so later fields are still found.
        for (uint32_t i = 0; i < n && i < 64; ++i) {
            const double v = s.f32(at + 4 + size_t(i) * 4);
            custom << (std::isfinite(v) ? std::clamp(v, 0.0, 1e6) : 0.0);
            total += custom.back();
        }
        // An odd pattern is repeated once to make the even count Qt needs: {2, 1, 1} becomes {2,
        // 1, 1, 2, 1, 1}.
        if (custom.size() % 2)
            custom += custom;
        if (style == 5 && total > 0)
            pen.dashes = custom;
        at += 4 + size_t(n) * 4;
    }
    if (flags & 0x200)
        at += 4;
    if (flags & 0x400) {
        const uint32_t n = s.u32(at);
        if (!s.has(at + 4, size_t(n) * 4))
            return {};
        at += 4 + size_t(n) * 4;
    }
    // Flag bits 0x800 and 0x1000 each carry a length and that many bytes, passed over without
    // drawing.
    for (uint32_t custom : {0x800u, 0x1000u}) {
        if (flags & custom) {
            const uint32_t len = s.u32(at);
            if (!s.has(at + 4, len))
                return {};
            at += 4 + size_t(len);
        }
    }
    // The pen's brush follows its optional fields; a pen whose brush cannot be read is refused
    // whole.
    const std::optional<Brush> b = s.has(at, 12) ? readBrush(s.from(at)) : std::nullopt;
    if (!b)
        return {};
    pen.brush = *b;
    return pen;
}

std::optional<Region> EmfPlus::Impl::readRegionNode(const Span& s, size_t& at, int depth)
{
    // Nesting deeper than 64 levels, too few bytes for a node type, or a spent budget refuses the
    // node and with it every node above.
    if (depth > 64 || !s.has(at, 4) || budget.exhausted())
        return {};
    const uint32_t type = s.u32(at);
    at += 4;
    switch (type) {
    case U_RNDT_Rect: {
        const auto r = rectAt(s, at, false);
        if (!r)
            return {};
        at += 16;
        Region out;
        // Normalized so that a rectangle of negative width or height still covers its area.
        out.path.addRect(r->normalized());
        return out;
    }
    case U_RNDT_Path: {
        const uint32_t len = s.u32(at);
        if (!s.has(at + 4, len))
            return {};
        // The path is read only within its declared length, and `at` moves past that length even
        // when reading fails.
        const std::optional<QPainterPath> path = readPath(s.part(at + 4, len));
        at += 4 + size_t(len);
        if (!path)
            return {};
        return Region{*path, false};
    }
    case U_RNDT_Empty: return Region{};
    case U_RNDT_Infinite: return Region{{}, true};
    case 1:
    case 2:
    case 3:
    case 4:
    case 5: {
        // A combining node is followed by its left child and then its right, each moving `at` past
        // itself, so the right one starts where the left one ends.
        const std::optional<Region> left = readRegionNode(s, at, depth + 1);
        if (!left)
            return {};
        const std::optional<Region> right = readRegionNode(s, at, depth + 1);
        if (!right)
            return {};
        return combined(*left, *right, int(type), budget);
    }
    default: return {};
    }
}

std::optional<Picture> EmfPlus::Impl::readImage(const Span& s)
{
    // An image object holds its kind at 4: 1 is a bitmap, 2 a metafile, which is reported and not
    // drawn.
    if (!s.has(0, 8))
        return {};
    if (s.u32(4) == 2) {
        note("a metafile image");
        return {};
    }
    if (s.u32(4) != 1 || !s.has(8, 20))
        return {};
    Picture pic;
    // Width at 8, height at 12, stride at 16, pixel format at 20, and at 24 whether the data from
    // 28 is compressed.
    const int32_t width = s.i32(8), height = s.i32(12), stride = s.i32(16);
    const uint32_t format = s.u32(20);
    const Span data = s.from(28);
    if (s.u32(24) == 1) {   // compressed: PNG, JPEG, GIF, TIFF and the like
        const Bytes packed{data.p, data.n};
        const Kind kind = sniff(packed);
        // Compressed data that sniff takes for a WMF or EMF counts as unreadable without probing;
        // the rest keeps only the size probe reports, and the bytes are decoded when first drawn.
        const Info info = kind == Kind::Wmf || kind == Kind::Emf ? Info{Fault::Failed} : probe(packed);
        if (info.fault != Fault::None || !info.width || !info.height) {
            note("an image its codec could not read");
            return {};
        }
        pic.width = info.width;
        pic.height = info.height;
        pic.packed.assign(data.p, data.p + data.n);
        return pic;
    }
    // Each side is at most 65535, and the image's four bytes a pixel must fit under memoryLimit()
    // before anything is allocated.
    if (width <= 0 || height <= 0 || width > 65535 || height > 65535 || uint64_t(width) * uint64_t(height) * 4 > memoryLimit())
        return {};
    // Bits per pixel come from the format's second byte, and bit 16 marks an indexed format, whose
    // palette count is at 4 and colours at 8 from the data's start.
    const uint32_t bits = (format >> 8) & 0xFF;
    size_t at = 0;
    std::vector<QRgb> palette;
    if (format & 0x00010000) {   // indexed: a palette first
        const uint32_t n = data.u32(4);
        if (n > 256 || !data.has(8, size_t(n) * 4))
            return {};
        for (uint32_t i = 0; i < n; ++i)
            palette.push_back(qPremultiply(data.u32(8 + size_t(i) * 4)));
        at = 8 + size_t(n) * 4;
    }
    // A negative stride stores the rows bottom up; each row must hold at least width * bits bits,
    // so 10 pixels of 4 bits need 5 bytes.
    const size_t row = size_t(std::abs(int64_t(stride)));
    if (!bits || row < (size_t(width) * bits + 7) / 8 || !data.has(at, row * size_t(height)))
        return {};
    budget.spend(double(width) * height / 100);
    QImage img(width, height, QImage::Format_ARGB32_Premultiplied);
    if (img.isNull())
        return {};
    for (int y = 0; y < height; ++y) {
        // With a negative stride the picture's row y is read from stored row height - 1 - y.
        const size_t line = at + row * size_t(stride < 0 ? height - 1 - y : y);
        auto* out = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < width; ++x) {
            QRgb c = 0;
            switch (format) {
            case U_PF_1bppIndexed:   // through the palette
            case U_PF_4bppIndexed:
            case U_PF_8bppIndexed: {
                const size_t bit = size_t(x) * bits;
                // Pixel x starts bits * x bits into the row, high bits first: at 4 bits, pixel 3
                // starts at bit 12, in byte 1, shifted by 8 - 4 - 4 = 0, so it is that byte's low
                // four bits. An index past the palette gives a transparent pixel.
                const uint32_t i = (data.u8(line + bit / 8) >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                c = i < palette.size() ? palette[i] : 0;
                break;
            }
            case U_PF_16bppGrayScale: {
                // Only the high byte of each 16-bit grey is kept.
                const int v = data.u16(line + size_t(x) * 2) >> 8;
                c = qRgb(v, v, v);
                break;
            }
            case U_PF_16bppRGB555:
            case U_PF_16bppARGB1555: {
                const uint16_t v = data.u16(line + size_t(x) * 2);
                const int r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
                // Five bits widen to eight by repeating their top bits, so 31 gives 248 | 7 = 255;
                // ARGB1555 takes alpha from bit 15 alone, the other format is opaque.
                c = qRgba(r << 3 | r >> 2, g << 3 | g >> 2, b << 3 | b >> 2, format == U_PF_16bppARGB1555 && !(v & 0x8000) ? 0 : 255);
                c = qPremultiply(c);
                break;
            }
            case U_PF_16bppRGB565: {
                const uint16_t v = data.u16(line + size_t(x) * 2);
                const int r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
                // Green has six bits and widens by its top two: 63 gives 252 | 3 = 255.
                c = qRgb(r << 3 | r >> 2, g << 2 | g >> 4, b << 3 | b >> 2);
                break;
            }
            case U_PF_24bppRGB: {
                const size_t o = line + size_t(x) * 3;
                // The bytes are stored blue, green, red.
                c = qRgb(data.u8(o + 2), data.u8(o + 1), data.u8(o));
                break;
            }
            // 32-bit RGB's top byte is ignored and the pixel made opaque.
            case U_PF_32bppRGB: c = 0xFF000000u | data.u32(line + size_t(x) * 4); break;
            case U_PF_32bppARGB: c = qPremultiply(data.u32(line + size_t(x) * 4)); break;
            case U_PF_32bppPARGB: {
                c = data.u32(line + size_t(x) * 4);
                // Premultiplied: no channel above its alpha.
                const uint32_t a = qAlpha(c);
                // Format_ARGB32_Premultiplied requires that no colour channel exceed the alpha, so
                // each is clamped to it.
                c = qRgba(int(std::min<uint32_t>(qRed(c), a)), int(std::min<uint32_t>(qGreen(c), a)), int(std::min<uint32_t>(qBlue(c), a)), int(a));
                break;
            }
            default: note("a bitmap of a pixel format not read"); return {};
            }
            out[x] = c;
        }
    }
    pic.width = uint32_t(width);
    pic.height = uint32_t(height);
    pic.pixels = img;
    return pic;
}

void EmfPlus::Impl::define(uint32_t type, uint32_t id, const Span& s)
{
    // The caller keeps id below the table's size. The slot is emptied first, so an object that
    // fails to read leaves nothing at that id, and drawings that name it draw nothing rather than
    // an older object.
    Object& slot = objects[id];
    slot = std::monostate{};
    switch (type) {
    case 1:
        if (auto b = readBrush(s))
            slot = std::move(*b);
        break;
    case 2:
        if (auto pen = readPen(s))
            slot = std::move(*pen);
        break;
    case 3:
        if (auto path = readPath(s))
            slot = std::move(*path);
        break;
    case 4: {
        size_t at = 8;
        if (!s.has(0, 8))
            break;
        if (auto r = readRegionNode(s, at, 0))
            slot = std::move(*r);
        break;
    }
    case 5:
        if (auto pic = readImage(s))
            slot = std::move(*pic);
        break;
    case 6: {
        // A font holds its em size at 4, unit at 8, style at 12, name length at 20, and the UTF-16
        // name from 24, of which at most 64 characters are read.
        if (!s.has(0, 24))
            break;
        Font f;
        f.em = s.f32(4);
        f.unit = s.u32(8);
        f.style = s.u32(12);
        const uint32_t n = std::min<uint32_t>(s.u32(20), 64);
        for (uint32_t i = 0; i < n && s.has(24 + size_t(i) * 2, 2); ++i)
            f.family += QChar(s.u16(24 + size_t(i) * 2));
        // A font with a NaN, infinite, non-positive or huge em size leaves the slot empty.
        if (std::isfinite(f.em) && f.em > 0 && f.em < 1e9)
            slot = std::move(f);
        break;
    }
    case 7:
        if (s.has(0, 20))
            slot = Format{s.u32(4), s.u32(12), s.u32(16)};
        break;
    case 8: slot = Attributes{}; break;
    default: note("an object of a kind not drawn"); break;
    }
}

void EmfPlus::Impl::objectRecord(uint16_t flags, const Span& d)
{
    // The object's id is the low byte of the flags and its type bits 8 to 14.
    const uint32_t id = flags & 0xFF, type = (flags >> 8) & 0x7F;
    if (id >= objects.size()) {
        note("an object outside the object table");
        return;
    }
    // The continued bit is dropped, so the continued parts and the final part of one object
    // compare equal.
    const uint16_t kind = flags & 0x7FFF;
    // Never more than the object says it holds, nor than one decode may take.
    auto gather = [&](const Span& part) {
        // The gathered bytes stop at the size the first part declared, and at objectCap(),
        // whichever is less.
        const size_t cap = std::min(pending.total, objectCap());
        if (pending.data.size() < cap)
            pending.data.insert(pending.data.end(), part.p, part.p + std::min(part.n, cap - pending.data.size()));
    };
    if (flags & Continued) {
        if (!d.has(0, 4))
            return;
        // A continued part for a different id or type starts a new object, dropping what was
        // gathered; the first 4 bytes of each continued part give the total size.
        if (pending.id != int(id) || pending.flags != kind) {
            pending = {int(id), kind, d.u32(0), {}};
        }
        gather(d.from(4));
        return;
    }
    // The first part without the continued bit that matches the object being gathered ends it; its
    // data is added whole and the gathered bytes are read as one object.
    if (pending.id == int(id) && pending.flags == kind) {
        gather(d);
        std::vector<uint8_t> whole = std::move(pending.data);
        pending = {};
        define(type, id, Span{{whole.data(), whole.size()}});
        return;
    }
    // Any object being gathered is dropped when an unrelated object record arrives.
    pending = {};
    define(type, id, d);
}

// ---- records ------------------------------------------------------------------

void EmfPlus::Impl::record(uint16_t type, uint16_t flags, const Span& d)
{
    // Compressed changes how points and the destination rectangles of some records are read.
    const bool small = flags & Compressed;
    auto pen = [&](uint32_t id) -> const Pen* {
        if (const Pen* found = object<Pen>(id))
            return found;
        note("a pen not in the object table");
        return nullptr;
    };
    auto ellipse = [](const QRectF& r) {
        QPainterPath path;
        path.addEllipse(r);
        return path;
    };
    auto arc = [](const QRectF& r, double start, double sweep, bool pie) {
        QPainterPath path;
        if (!std::isfinite(start) || !std::isfinite(sweep) || r.width() == 0 || r.height() == 0)
            return path;
        // Sweeps are clamped to one turn either way; a zero-size rectangle or a NaN angle gives an
        // empty path.
        sweep = std::clamp(sweep, -360.0, 360.0);
        const QRectF n = r.normalized();
        const double a0 = ellipseAngle(n, start), a1 = ellipseAngle(n, start + sweep);
        if (pie) {
            path.moveTo(n.center());
            path.arcTo(n, a0, a1 - a0);
            path.closeSubpath();
        } else {
            path.arcMoveTo(n, a0);
            path.arcTo(n, a0, a1 - a0);
        }
        return path;
    };
    auto pointsAt = [&](size_t at, uint32_t count, uint16_t how) {
        auto pts = points(d, at, count, how);
        if (!pts)
            note("more points than it holds, or points out of reach");
        return pts;
    };
    // Every rectangle must fit in the bytes, or the record draws none of them; a single unusable
    // rectangle is left out and the rest are drawn.
    auto rects = [&](size_t at, uint32_t count) -> std::optional<QPainterPath> {
        if (!d.has(at, size_t(count) * (small ? 8 : 16))) {
            note("more rectangles than it holds");
            return {};
        }
        QPainterPath path;
        for (uint32_t i = 0; i < count; ++i) {
            const auto r = rectAt(d, at + size_t(i) * (small ? 8 : 16), small);
            if (r)
                path.addRect(*r);
        }
        return path;
    };

    switch (type) {
    // Brush id or colour at 0, count at 4, rectangles from 8.
    case U_PMR_FILLRECTS: {
        const auto b = brushFor(flags, d.u32(0));
        const auto path = rects(8, d.u32(4));
        if (b && path)
            fill(*path, *b);
        break;
    }
    case U_PMR_DRAWRECTS: {
        // The pen id is in the flags' low byte, the count at 0 and the rectangles from 4.
        const Pen* pn = pen(flags & 0xFF);
        const auto path = rects(4, d.u32(0));
        if (pn && path)
            stroke(*path, *pn);
        break;
    }
    case U_PMR_FILLPOLYGON: {
        const auto b = brushFor(flags, d.u32(0));
        const auto pts = pointsAt(8, d.u32(4), flags);
        if (b && pts && !pts->isEmpty()) {
            QPainterPath path;
            path.addPolygon(*pts);
            // Filled polygons are always closed.
            path.closeSubpath();
            fill(path, *b);
        }
        break;
    }
    case U_PMR_DRAWLINES: {
        const Pen* pn = pen(flags & 0xFF);
        const auto pts = pointsAt(4, d.u32(0), flags);
        if (pn && pts && !pts->isEmpty()) {
            QPainterPath path;
            path.addPolygon(*pts);
            if (flags & Closed)
                path.closeSubpath();
            stroke(path, *pn);
        }
        break;
    }
    case U_PMR_FILLELLIPSE: {
        const auto b = brushFor(flags, d.u32(0));
        // Brush at 0, rectangle from 4; DRAWELLIPSE has no brush, so its rectangle starts at 0.
        const auto r = rectAt(d, 4, small);
        if (b && r)
            fill(ellipse(*r), *b);
        break;
    }
    case U_PMR_DRAWELLIPSE: {
        const Pen* pn = pen(flags & 0xFF);
        const auto r = rectAt(d, 0, small);
        if (pn && r)
            stroke(ellipse(*r), *pn);
        break;
    }
    case U_PMR_FILLPIE: {
        const auto b = brushFor(flags, d.u32(0));
        const auto r = rectAt(d, 12, small);
        // Start angle at 4, sweep at 8, rectangle from 12, both angles in degrees.
        if (b && r)
            fill(arc(*r, d.f32(4), d.f32(8), true), *b);
        break;
    }
    case U_PMR_DRAWPIE:
    case U_PMR_DRAWARC: {
        const Pen* pn = pen(flags & 0xFF);
        const auto r = rectAt(d, 8, small);
        if (pn && r)
            stroke(arc(*r, d.f32(0), d.f32(4), type == U_PMR_DRAWPIE), *pn);
        break;
    }
    case U_PMR_FILLREGION: {
        const auto b = brushFor(flags, d.u32(0));
        const Region* r = object<Region>(flags & 0xFF);
        if (!b || !r)
            break;
        if (!r->inverted) {
            fill(r->path, *b);
            break;
        }
        const QTransform t = full();
        if (finite(t))
            fillDevice(everywhere().subtracted(t.map(r->path)), *b);
        break;
    }
    case U_PMR_FILLPATH: {
        const auto b = brushFor(flags, d.u32(0));
        if (const QPainterPath* path = object<QPainterPath>(flags & 0xFF); b && path)
            fill(*path, *b);
        break;
    }
    case U_PMR_DRAWPATH: {
        // DRAWPATH takes its pen id from the data and the path id from the flags.
        const Pen* pn = pen(d.u32(0));
        if (const QPainterPath* path = object<QPainterPath>(flags & 0xFF); pn && path)
            stroke(*path, *pn);
        break;
    }
    case U_PMR_FILLCLOSEDCURVE: {
        const auto b = brushFor(flags, d.u32(0));
        // Tension at 4, count at 8, points from 12; the Closed bit chooses winding over odd-even
        // filling.
        const auto pts = pointsAt(12, d.u32(8), flags);
        if (b && pts && pts->size() >= 2) {
            QPainterPath path = cardinal(*pts, d.f32(4), true, 0, pts->size());
            path.setFillRule(flags & Closed ? Qt::WindingFill : Qt::OddEvenFill);
            fill(path, *b);
        }
        break;
    }
    case U_PMR_DRAWCLOSEDCURVE: {
        const Pen* pn = pen(flags & 0xFF);
        const auto pts = pointsAt(8, d.u32(4), flags);
        if (pn && pts && pts->size() >= 2)
            stroke(cardinal(*pts, d.f32(0), true, 0, pts->size()), *pn);
        break;
    }
    case U_PMR_DRAWCURVE: {
        const Pen* pn = pen(flags & 0xFF);
        const uint32_t offset = d.u32(4), segments = d.u32(8);
        // The relative bit is masked out, so these points are read as 16-bit integers or floats
        // only.
        const auto pts = pointsAt(16, d.u32(12), flags & ~Relative);
        // The last segment's end, offset + segments, must be a point: 5 points with offset 1 and 3
        // segments end at point 4.
        if (pn && pts && pts->size() >= 2 && uint64_t(offset) + segments < uint64_t(pts->size()) && segments > 0)
            stroke(cardinal(*pts, d.f32(0), false, qsizetype(offset), qsizetype(segments)), *pn);
        break;
    }
    case U_PMR_DRAWBEZIERS: {
        const Pen* pn = pen(flags & 0xFF);
        const auto pts = pointsAt(4, d.u32(0), flags);
        if (pn && pts && !pts->isEmpty()) {
            QPainterPath path(pts->front());
            // After the first point, points come in threes; a trailing group of fewer than three
            // is left out, so of 6 points the last two are dropped.
            for (qsizetype i = 1; i + 3 <= pts->size(); i += 3)
                path.cubicTo((*pts)[i], (*pts)[i + 1], (*pts)[i + 2]);
            stroke(path, *pn);
        }
        break;
    }
    case U_PMR_DRAWIMAGE:
    case U_PMR_DRAWIMAGEPOINTS: {
        Picture* pic = object<Picture>(flags & 0xFF);
        auto src = rectAt(d, 8, false);
        if (!pic) {
            note("an image not in the object table");
            break;
        }
        if (!src)
            break;
        const uint32_t unit = d.u32(4);
        // A source rectangle in other units is turned into pixels at 96 per inch, so a 1-inch
        // source becomes 96 pixels; units beyond millimetres count as pixels.
        if (unit != UnitPixel && unit <= UnitMillimetre) {   // the image's own units, at 96 per inch
            const double k = unit == UnitDisplay ? 1 : unit == UnitPoint ? 96.0 / 72
                : unit == UnitInch                                       ? 96
                : unit == UnitDocument                                   ? 96.0 / 300
                                                                         : 96 / 25.4;
            src = QRectF(src->x() * k, src->y() * k, src->width() * k, src->height() * k);
        }
        QTransform place;
        if (type == U_PMR_DRAWIMAGE) {
            const auto dest = rectAt(d, 24, small);
            if (!dest || src->width() == 0 || src->height() == 0)
                break;
            const double kx = dest->width() / src->width(), ky = dest->height() / src->height();
            // Source (0, 0, 200, 100) onto destination (10, 10, 100, 50) gives scale 0.5 on each
            // axis and a shift of 10.
            place = QTransform(kx, 0, 0, ky, dest->x() - src->x() * kx, dest->y() - src->y() * ky);
        } else {
            // The point count at 24 must be 3, with the points from 28.
            const auto pts = d.u32(24) == 3 ? pointsAt(28, 3, flags) : std::nullopt;
            if (!pts || src->width() == 0 || src->height() == 0)
                break;
            // The source's top left, top right and bottom left corners go to the three points.
            const QPointF a = (*pts)[0], b = (*pts)[1], c = (*pts)[2];
            const QTransform corners((b.x() - a.x()) / src->width(), (b.y() - a.y()) / src->width(), (c.x() - a.x()) / src->height(),
                                     (c.y() - a.y()) / src->height(), a.x(), a.y());
            // The source's top-left goes to the first point, its top-right to the second and its
            // bottom-left to the third, so the image can be sheared into any parallelogram.
            place = QTransform::fromTranslate(-src->x(), -src->y()) * corners;
        }
        drawImage(*pic, *src, place);
        break;
    }
    case U_PMR_DRAWSTRING: {
        const Font* f = object<Font>(flags & 0xFF);
        const auto b = brushFor(flags, d.u32(0));
        // Format id at 4, length at 8, layout rectangle at 12 and UTF-16 text from 28; longer text
        // is cut to MostCharacters.
        const uint32_t n = std::min<uint32_t>(d.u32(8), MostCharacters);
        const auto layout = rectAt(d, 12, false);
        if (!f || !b || !layout || !d.has(28, size_t(n) * 2))
            break;
        QString str;
        str.reserve(qsizetype(n));
        for (uint32_t i = 0; i < n; ++i)
            str += QChar(d.u16(28 + size_t(i) * 2));
        const Format* fmt = object<Format>(d.u32(4));
        // With no format object at that id, the default Format lays text out from the top left and
        // wraps it.
        drawString(str, *layout, *f, *b, fmt ? *fmt : Format{});
        break;
    }
    case U_PMR_DRAWDRIVERSTRING: {
        const Font* f = object<Font>(flags & 0xFF);
        const auto b = brushFor(flags, d.u32(0));
        // Options at 4, whether a matrix follows at 8, glyph count at 12, then the glyphs, n float
        // positions and the optional matrix.
        const uint32_t options = d.u32(4), matrix = d.u32(8), n = d.u32(12);
        // n * 10 bytes cover the glyphs and all n positions.
        if (!f || !b || !n || n > MostCharacters || !d.has(16, size_t(n) * 10))
            break;
        std::vector<uint16_t> glyphs(n);
        for (uint32_t i = 0; i < n; ++i)
            glyphs[i] = d.u16(16 + size_t(i) * 2);
        const size_t at = 16 + size_t(n) * 2;
        const auto pts = pointsAt(at, (options & 4) ? 1 : n, 0);
        if (!pts)
            break;
        QTransform extra;
        if (matrix) {
            // The matrix always follows n positions, even when options bit 4 reads only the first.
            const auto m = matrixAt(d, at + size_t(n) * 8);
            if (!m)
                break;
            extra = *m;
        }
        drawGlyphs(glyphs, *pts, options, extra, *f, *b);
        break;
    }
    case U_PMR_CLEAR: clear(argb(d.u32(0))); break;
    case U_PMR_SETRENDERINGORIGIN: s.origin = QPointF(d.i32(0), d.i32(4)); break;
    case U_PMR_SETANTIALIASMODE: s.antialias = flags & 1; break;
    // Only mode 1 replaces pixels, alpha included; every other mode blends over them.
    case U_PMR_SETCOMPOSITINGMODE: s.copy = (flags & 0xFF) == 1; break;
    case U_PMR_SAVE: push(d.u32(0)); break;
    case U_PMR_RESTORE:
    // Restore and EndContainer pop the same stack, so either can end a level the other opened.
    case U_PMR_ENDCONTAINER: pop(d.u32(0)); break;
    case U_PMR_BEGINCONTAINER: {   // the source rectangle onto the destination
        // Destination at 0, source at 16, index at 32; an unreadable or empty source opens a
        // container that only resets the state.
        const auto dst = rectAt(d, 0, false), src = rectAt(d, 16, false);
        if (!dst || !src || src->width() == 0 || src->height() == 0) {
            openContainer(QTransform(), d.u32(32));
            break;
        }
        const double kx = dst->width() / src->width(), ky = dst->height() / src->height();
        openContainer(QTransform(kx, 0, 0, ky, dst->x() - src->x() * kx, dst->y() - src->y() * ky), d.u32(32));
        break;
    }
    case U_PMR_BEGINCONTAINERNOPARAMS: openContainer(QTransform(), d.u32(0)); break;
    case U_PMR_SETWORLDTRANSFORM:
        if (const auto m = matrixAt(d, 0))
            s.world = *m;
        break;
    case U_PMR_RESETWORLDTRANSFORM: s.world = QTransform(); break;
    case U_PMR_MULTIPLYWORLDTRANSFORM:
        if (const auto m = matrixAt(d, 0))
            transformBy(*m, flags);
        break;
    case U_PMR_TRANSLATEWORLDTRANSFORM:
        if (d.has(0, 8) && usable(d.f32(0)) && usable(d.f32(4)))
            transformBy(QTransform::fromTranslate(d.f32(0), d.f32(4)), flags);
        break;
    case U_PMR_SCALEWORLDTRANSFORM:
        if (d.has(0, 8) && usable(d.f32(0)) && usable(d.f32(4)))
            transformBy(QTransform::fromScale(d.f32(0), d.f32(4)), flags);
        break;
    case U_PMR_ROTATEWORLDTRANSFORM:
        if (d.has(0, 4) && usable(d.f32(0)))
            transformBy(QTransform().rotate(d.f32(0)), flags);
        break;
    case U_PMR_SETPAGETRANSFORM: {
        const double scale = d.f32(0);
        const uint32_t unit = flags & 0xFF;
        // The unit is the flags' low byte and the scale a float at 0; a scale outside 1e-9 to 1e9
        // or an unknown unit leaves the page as it was.
        if (d.has(0, 4) && std::isfinite(scale) && scale > 1e-9 && scale < 1e9 && unit <= UnitMillimetre) {
            s.pageUnit = unit;
            s.pageScale = scale;
        }
        break;
    }
    case U_PMR_RESETCLIP:
        // Returns to the container's outer clip, which is infinite outside any container.
        s.clip = s.outer;
        s.clipId = ++clips;
        break;
    case U_PMR_SETCLIPRECT:
        if (const auto r = rectAt(d, 0, false)) {
            QPainterPath path;
            path.addRect(r->normalized());
            // The combine mode is in the flags' bits 8 to 11.
            setClip(toDevice(Region{path, false}), (flags >> 8) & 0xF);
        }
        break;
    case U_PMR_SETCLIPPATH:
        if (const QPainterPath* path = object<QPainterPath>(flags & 0xFF))
            setClip(toDevice(Region{*path, false}), (flags >> 8) & 0xF);
        break;
    case U_PMR_SETCLIPREGION:
        if (const Region* r = object<Region>(flags & 0xFF))
            setClip(toDevice(*r), (flags >> 8) & 0xF);
        break;
    case U_PMR_OFFSETCLIP: {   // in world units
        // A line from the origin maps to the offset as a vector in picture pixels, since the
        // transform's shift moves both ends alike; an infinite clip stays as it is.
        const QLineF v = full().map(QLineF(0, 0, d.f32(0), d.f32(4)));
        if (d.has(0, 8) && usable(v.dx()) && usable(v.dy()) && !s.clip.infinite()) {
            s.clip.path.translate(v.dx(), v.dy());
            s.clipId = ++clips;
        }
        break;
    }
    case U_PMR_OBJECT: objectRecord(flags, d); break;
    case U_PMR_ENDOFFILE:
    case U_PMR_GETDC:
    case U_PMR_COMMENT:
    case U_PMR_SETTEXTRENDERINGHINT:   // hints, taken and left to Qt
    case U_PMR_SETTEXTCONTRAST:
    case U_PMR_SETINTERPOLATIONMODE:
    case U_PMR_SETPIXELOFFSETMODE:
    case U_PMR_SETCOMPOSITINGQUALITY: break;
    default: note("not drawn yet"); break;
    }
}

// ---- the player's face -----------------------------------------------------------

EmfPlus::EmfPlus(QPainter* painter, const QTransform& device, QSizeF picture, Budget& budget)
    : d(std::make_unique<Impl>(painter, device, picture, budget))
{
}

// The destructor is defined here, where Impl is complete, as std::unique_ptr of Impl needs for
// deleting it.
EmfPlus::~EmfPlus() = default;

// True once an EMF+ header was seen and the latest EMF+ record played was not GetDC.
bool EmfPlus::hidesGdi() const { return d->headed && !d->getDC; }

// `records` is one comment's EMF+ payload and `index` names that comment in the trace, where sub
// counts its records.
void EmfPlus::play(Bytes records, const Trace& trace, size_t index)
{
    Impl& m = *d;
    const Span all{{records.data, records.size}};
    // The painter as the EMF player left it comes back afterwards: its clip
    // and modes are its own.
    bool saved = false;
    size_t at = 0;
    // Each record starts with 12 bytes: type, flags, size and data size; fewer than 12 bytes left
    // end the walk.
    for (size_t sub = 0; all.has(at, 12); ++sub) {
        const uint16_t type = all.u16(at), flags = all.u16(at + 2);
        const uint32_t size = all.u32(at + 4), dataSize = all.u32(at + 8);
        if (size < 12 || !all.has(at, size)) {
            // Cut off: the rest of this comment is not records.
            trace.emfPlus(index, sub, type, size, size < 12 ? "a size no record has" : "runs past its comment");
            break;
        }
        // The data is cut to the record's size, so a data size larger than the record reads no
        // further.
        const Span data = all.part(at + 12, std::min<size_t>(dataSize, size - 12));
        at += size;
        if (m.budget.exhausted()) {
            trace.emfPlus(index, sub, type, size, "the picture's budget of work is spent");
            break;
        }
        // Each record costs 1, so even records that draw nothing use up the budget.
        m.budget.spend(1);
        const uint16_t kind = type & U_PMR_TYPE_MASK;
        // A record without the EMF+ flag bit is reported and skipped, and the walk goes on after
        // it.
        if (!(type & U_PMR_RECFLAG)) {
            trace.emfPlus(index, sub, type, size, "not an EMF+ record");
            continue;
        }
        if (kind == U_PMR_HEADER) {
            m.headed = true;
            // The flags field at 4 gives the video bit, and dpi comes from 8 and 12 when both are
            // in range.
            m.video = data.u32(4) & 1;
            if (data.has(8, 8)) {
                const uint32_t x = data.u32(8), y = data.u32(12);
                if (x > 0 && x < 100000 && y > 0 && y < 100000)
                    m.dpiX = x, m.dpiY = y;
            }
            trace.emfPlus(index, sub, type, size);
            continue;
        }
        if (!m.headed) {
            trace.emfPlus(index, sub, type, size, "before the EMF+ header");
            continue;
        }
        m.getDC = kind == U_PMR_GETDC;
        if (m.p && !saved) {
            // The painter is saved once, before the first record after the header, and applied is
            // reset so the first drawing sets this player's clip over whatever clip the EMF player
            // left.
            m.p->save();
            m.applied = ~uint64_t(0);
            saved = true;
        }
        m.why = nullptr;
        m.record(kind, flags, data);
        trace.emfPlus(index, sub, type, size, m.why);
    }
    if (saved)
        m.p->restore();
}

} // namespace zorva::codecs::metafile
