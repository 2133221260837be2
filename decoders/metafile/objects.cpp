#include "decoders/metafile/objects.h"
#include "decoders/metafile/symbols.h"

#include <QRegion>

#include <algorithm>
#include <cmath>
#include <cstring>

#include <uwmf.h>

namespace zorva::codecs::metafile {

Object Object::of(Pen p)
{
    Object o;
    o.kind = PenKind;
    o.pen = std::move(p);
    return o;
}

Object Object::of(Brush b)
{
    Object o;
    o.kind = BrushKind;
    o.brush = std::move(b);
    return o;
}

Object Object::of(Font f)
{
    Object o;
    o.kind = FontKind;
    o.font = std::move(f);
    return o;
}

Object Object::ofRegion(QPainterPath logical)
{
    Object o;
    o.kind = RegionKind;
    o.region = std::move(logical);
    return o;
}

Object Object::of(std::vector<QRgb> palette)
{
    Object o;
    o.kind = PaletteKind;
    o.palette = std::make_shared<std::vector<QRgb>>(std::move(palette));
    return o;
}

const std::vector<QRgb>& defaultPalette()
{
    static const std::vector<QRgb> colours{
        qRgb(0, 0, 0), qRgb(128, 0, 0), qRgb(0, 128, 0), qRgb(128, 128, 0), qRgb(0, 0, 128),
        qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192), qRgb(192, 220, 192), qRgb(166, 202, 240),
        qRgb(255, 251, 240), qRgb(160, 160, 164), qRgb(128, 128, 128), qRgb(255, 0, 0), qRgb(0, 255, 0),
        qRgb(255, 255, 0), qRgb(0, 0, 255), qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
    return colours;
}

std::vector<QRgb> paletteEntries(const Rec& r, size_t at, size_t count)
{
    std::vector<QRgb> out;
    if (count > 1024 || !r.has(at, count * 4))
        return out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i)
        out.push_back(qRgb(r.u8(at + i * 4), r.u8(at + i * 4 + 1), r.u8(at + i * 4 + 2)));
    return out;
}

void setPaletteEntries(std::vector<QRgb>* p, size_t start, const std::vector<QRgb>& entries)
{
    for (size_t i = 0; p && i < entries.size() && start + i < p->size(); ++i)
        (*p)[start + i] = entries[i];
}

void resizePalette(std::vector<QRgb>* p, size_t count)
{
    // GDI's palettes hold at most 1024 entries.
    if (p && count >= 1 && count <= 1024)
        p->resize(count, qRgb(0, 0, 0));
}

Pen makePen(uint32_t style, double width, uint32_t color, bool extended)
{
    Pen p;
    p.style = int(style & U_PS_STYLE_MASK);
    p.cap = int(style & U_PS_ENDCAP_MASK);
    p.join = int(style & U_PS_JOIN_MASK);
    p.width = width;
    p.cosmetic = width <= 0 || (extended && !(style & U_PS_GEOMETRIC));
    p.extended = extended;
    p.color = colorref(color);
    return p;
}

Brush makeBrush(uint32_t style, uint32_t color, uint32_t hatch)
{
    Brush b;
    b.style = int(style);
    b.color = colorref(color);
    b.hatch = int(hatch);
    return b;
}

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

Brush patternBrush()
{
    Brush b;
    b.style = U_BS_DIBPATTERN;
    b.color = QColor(128, 128, 128);
    return b;
}

Brush patternBrush(const Rec& r, size_t bmiAt, size_t bitsAt, size_t bitsLen, const std::vector<QRgb>* indexed)
{
    Brush b = patternBrush();
    const Dib d = readDib(r, bmiAt, bitsAt, bitsLen, QSizeF(64, 64), false, indexed);
    if (d.width <= 256 && d.height <= 256)
        b.pattern = d.image;
    return b;
}

Font readFont(const Rec& r, size_t at, bool wide)
{
    // Height, width, escapement, orientation, weight; italic, underline,
    // strike-out, charset and four more bytes; the face.
    const size_t each = wide ? 4 : 2, bytes = at + 5 * each;
    auto number = [&](size_t i) { return wide ? r.i32(at + i * each) : int(r.i16(at + i * each)); };
    Font f;
    f.height = number(0);
    f.width = number(1);
    f.escapement = number(2);
    f.weight = number(4);
    f.italic = r.u8(bytes);
    f.underline = r.u8(bytes + 1);
    f.strikeOut = r.u8(bytes + 2);
    f.charset = r.u8(bytes + 3);
    const QString face = faceName(r, bytes + 8, wide);
    if (!face.isEmpty())
        f.face = face;
    f.symbols = symbolFace(f.face);
    return f;
}

QBrush qtBrush(const Brush& b)
{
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

QPen qtPen(const Pen& p, const QTransform& t, double miterLimit, QSizeF picture)
{
    if (p.style == U_PS_NULL)
        return Qt::NoPen;
    const double scale = std::sqrt(std::fabs(t.determinant()));
    // A line is never thinner than a pixel. A pen that covers at least half
    // of one draws it whole, as a pixel is drawn whose centre a shape covers;
    // a narrower one draws it with as much of its colour as it covers (and
    // only those: Qt blends translucent lines span by span on a thread pool,
    // a fifth of the time of a drawing full of them). A cosmetic pen covers
    // its pixel whole.
    const double device = p.width * scale;
    const bool hairline = p.cosmetic || device < 1.0;
    QColor colour = p.color;
    if (!p.cosmetic && device < 0.5)
        colour.setAlphaF(float(colour.alphaF() * std::max(device, 0.0)));
    QPen q(colour);
    q.setCosmetic(hairline);
    q.setWidthF(hairline ? 1.0 : std::min(p.width, 8.0 * (picture.width() + picture.height()) / scale));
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
        q.setMiterLimit(std::clamp(miterLimit, 1.0, 100.0));
        break;
    default: q.setJoinStyle(Qt::RoundJoin);
    }
    // Dashes: a hairline's in device pixels, a wide pen's in its widths.
    // As in GDI, a plain pen wider than a pixel is solid whatever its
    // style; ExtCreatePen's keep theirs.
    int style = p.style;
    if (!p.extended && !p.cosmetic && device > 1.0 && style >= U_PS_DASH && style <= U_PS_DASHDOTDOT)
        style = U_PS_SOLID;
    QList<qreal> dashes;
    switch (style) {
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
        if (q.capStyle() != Qt::FlatCap && !hairline && style != U_PS_USERSTYLE)
            q.setCapStyle(Qt::FlatCap);
        q.setDashPattern(dashes);
    }
    return q;
}

namespace {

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

} // namespace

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

namespace {

// What to decode a bitmap of `own` pixels at where `need` are shown: never
// more than its own, never much more than shown.
uint32_t fitTo(double need, int64_t own)
{
    const double cap = double(std::clamp<int64_t>(own, 1, 1 << 16));
    return std::isfinite(need) ? uint32_t(std::clamp(std::ceil(need) * 2, 1.0, cap)) : uint32_t(cap);
}

} // namespace

namespace {

// A bitmap whose colours are indexes into `palette`, rewritten with the
// colours themselves: its header, its colour table, its rows.
std::vector<uint8_t> withColours(const Rec& r, size_t bmiAt, size_t bitsAt, size_t bitsLen, const std::vector<QRgb>& palette,
                                 size_t& newBits)
{
    std::vector<uint8_t> out;
    const uint32_t header = r.u32(bmiAt);
    if (header != U_SIZE_BITMAPCOREHEADER && (header < U_SIZE_BITMAPINFOHEADER || header > 124))
        return out;
    const bool core = header == U_SIZE_BITMAPCOREHEADER;
    const uint32_t bpp = core ? r.u16(bmiAt + 10) : r.u16(bmiAt + 14);
    const uint32_t used = core ? 0 : r.u32(bmiAt + 32);
    const size_t n = std::min<size_t>(used ? used : (bpp <= 8 ? 1u << bpp : 0), 256);
    const size_t table = bmiAt + header;
    if (!r.has(bmiAt, header) || !r.has(table, n * 2))
        return out;
    if (!bitsAt)
        bitsAt = table + n * 2;
    if (!bitsLen && bitsAt <= r.n)
        bitsLen = r.n - bitsAt;
    if (!r.has(bitsAt, bitsLen))
        return out;
    const size_t each = core ? 3 : 4;
    out.reserve(header + n * each + bitsLen);
    out.insert(out.end(), r.p + bmiAt, r.p + bmiAt + header);
    for (size_t i = 0; i < n; ++i) {
        // An index past the palette shows black.
        const uint16_t k = r.u16(table + i * 2);
        const QRgb c = k < palette.size() ? palette[k] : qRgb(0, 0, 0);
        out.push_back(uint8_t(qBlue(c)));
        out.push_back(uint8_t(qGreen(c)));
        out.push_back(uint8_t(qRed(c)));
        if (!core)
            out.push_back(0);
    }
    newBits = out.size();
    out.insert(out.end(), r.p + bitsAt, r.p + bitsAt + bitsLen);
    return out;
}

} // namespace

Dib readDib(const Rec& r, size_t bmiAt, size_t bitsAt, size_t bitsLen, QSizeF needed, bool alpha, const std::vector<QRgb>* indexed)
{
    Dib out;
    if (!r.has(bmiAt, 16))
        return out;
    if (indexed) {
        size_t bits = 0;
        const std::vector<uint8_t> copy = withColours(r, bmiAt, bitsAt, bitsLen, *indexed, bits);
        if (copy.empty())
            return out;
        const Rec coloured{copy.data(), copy.size()};
        return readDib(coloured, 0, bits, copy.size() - bits, needed, alpha);
    }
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

QImage readBitmap16(const Rec& r, size_t at, QColor zero, QColor one, const std::vector<QRgb>& palette, size_t bitsAt)
{
    // Type, width, height, bytes a row, planes, bits a pixel; the rows from the top.
    const int w = r.i16(at + 2), h = r.i16(at + 4), stride = r.i16(at + 6);
    const int planes = r.u8(at + 8), bpp = r.u8(at + 9);
    const size_t bits = bitsAt ? bitsAt : at + 10;
    if (r.bad || w <= 0 || h <= 0 || planes != 1 || (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32))
        return {};
    if (int64_t(stride) * 8 < int64_t(w) * bpp || !r.has(bits, size_t(stride) * size_t(h)))
        return {};
    static const QRgb vga[16] = {qRgb(0, 0, 0), qRgb(128, 0, 0), qRgb(0, 128, 0), qRgb(128, 128, 0),
                                 qRgb(0, 0, 128), qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
                                 qRgb(128, 128, 128), qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(255, 255, 0),
                                 qRgb(0, 0, 255), qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
    // The system palette: the first and last ten are fixed, the rest the logical palette's.
    auto system = [&](unsigned i) {
        const std::vector<QRgb>& fixed = defaultPalette();
        if (i < 10)
            return fixed[i];
        if (i >= 246)
            return fixed[i - 236];
        return i < palette.size() ? palette[i] : qRgb(0, 0, 0);
    };
    QImage img(w, h, QImage::Format_RGB32);
    if (img.isNull())
        return {};
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = r.p + bits + size_t(y) * size_t(stride);
        auto* out = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            switch (bpp) {
            case 1: out[x] = (row[x >> 3] >> (7 - (x & 7)) & 1 ? one : zero).rgb(); break;
            case 4: out[x] = vga[row[x >> 1] >> (x & 1 ? 0 : 4) & 0xF]; break;
            case 8: out[x] = system(row[x]); break;
            case 16: {
                const unsigned v = unsigned(row[x * 2] | row[x * 2 + 1] << 8);
                out[x] = qRgb(int((v >> 10 & 31) * 255 / 31), int((v >> 5 & 31) * 255 / 31), int((v & 31) * 255 / 31));
                break;
            }
            default: {
                const uint8_t* p = row + size_t(x) * size_t(bpp / 8);
                out[x] = qRgb(p[2], p[1], p[0]);
            }
            }
        }
    }
    return img;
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

} // namespace zorva::codecs::metafile
