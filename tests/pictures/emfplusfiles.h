#pragma once
// Enhanced metafiles carrying EMF+ records, written record by record as
// [MS-EMFPLUS] lays them out, each scene with the pixels it must show. The
// picture is the metafiles.h header's: 200 x 100 pixels, and EMF+'s device
// units (display units of a screen) are its pixels.
#include "metafiles.h"

#include <QBuffer>
#include <QImage>
#include <QRectF>

#include <cstring>

namespace emfplusfiles {

using metafiles::Emf;

inline void put16(QByteArray& b, quint16 v) { Emf::put16(b, v); }
inline void put32(QByteArray& b, quint32 v) { Emf::put32(b, v); }
inline void putf(QByteArray& b, float f)
{
    quint32 v;
    std::memcpy(&v, &f, 4);
    put32(b, v);
}
inline quint32 argb(QColor c) { return c.rgba(); }
inline void putRect(QByteArray& b, QRectF r)
{
    putf(b, float(r.x()));
    putf(b, float(r.y()));
    putf(b, float(r.width()));
    putf(b, float(r.height()));
}
inline void putPoints(QByteArray& b, const QList<QPointF>& pts)
{
    for (const QPointF& p : pts) {
        putf(b, float(p.x()));
        putf(b, float(p.y()));
    }
}

constexpr quint32 Version = 0xDBC01002;
enum ObjectType {
    BrushObject = 1,
    PenObject,
    PathObject,
    RegionObject,
    ImageObject,
    FontObject,
    FormatObject
};
enum Record : quint16 {
    Header = 0x01,
    EndOfFile,
    GetDC = 0x04,
    Object = 0x08,
    Clear,
    FillRects,
    DrawRects,
    FillPolygon,
    DrawLines,
    FillEllipse,
    DrawEllipse,
    FillPie,
    DrawPie,
    DrawArc,
    FillRegion,
    FillPath,
    DrawPath,
    FillClosedCurve,
    DrawClosedCurve,
    DrawCurve,
    DrawBeziers,
    DrawImage,
    DrawImagePoints,
    DrawString,
    SetCompositingMode = 0x23,
    Save = 0x25,
    Restore,
    BeginContainerNoParams = 0x28,
    EndContainer,
    SetWorldTransform,
    ResetWorldTransform,
    MultiplyWorldTransform,
    TranslateWorldTransform,
    ScaleWorldTransform,
    RotateWorldTransform,
    SetPageTransform,
    ResetClip,
    SetClipRect,
    SetClipPath,
    SetClipRegion
};
constexpr quint16 ColourGiven = 0x8000, Compressed = 0x4000, Append = 0x2000, RelativePoints = 0x0800;

// EMF+ records gathered into comment records of an enhanced metafile.
class Plus {
public:
    Plus& rec(quint16 type, quint16 flags, QByteArray data = {})
    {
        while (data.size() % 4)
            data.append('\0');
        QByteArray r;
        put16(r, quint16(0x4000 | type));
        put16(r, flags);
        put32(r, quint32(12 + data.size()));
        put32(r, quint32(data.size()));
        m_comment += r + data;
        return *this;
    }
    // Bytes as they are, for records that lie about themselves.
    Plus& raw(const QByteArray& bytes)
    {
        m_comment += bytes;
        return *this;
    }
    // What is gathered, as one comment record.
    Plus& flush()
    {
        if (m_comment.isEmpty())
            return *this;
        QByteArray tail;
        put32(tail, 0x2B464D45);
        tail += m_comment;
        m_emf.rec(70, {qint32(tail.size())}, tail);
        m_comment.clear();
        return *this;
    }
    // EMF records go in between comments.
    Emf& emf()
    {
        flush();
        return m_emf;
    }
    QByteArray bytes()
    {
        flush();
        return m_emf.bytes();
    }

    Plus& header(bool dual = false)
    {
        QByteArray d;
        put32(d, Version);
        put32(d, 1);   // a screen's
        put32(d, 96);
        put32(d, 96);
        return rec(Header, dual ? 1 : 0, d);
    }
    Plus& object(int id, ObjectType type, const QByteArray& data) { return rec(Object, quint16(type << 8 | id), data); }
    Plus& fillRects(QColor c, const QList<QRectF>& rects)
    {
        QByteArray d;
        put32(d, argb(c));
        put32(d, quint32(rects.size()));
        for (const QRectF& r : rects)
            putRect(d, r);
        return rec(FillRects, ColourGiven, d);
    }
    Plus& fillRectsWith(int brush, QRectF r)
    {
        QByteArray d;
        put32(d, quint32(brush));
        put32(d, 1);
        putRect(d, r);
        return rec(FillRects, 0, d);
    }
    Plus& transform(Record type, quint16 flags, QList<float> values)
    {
        QByteArray d;
        for (float v : values)
            putf(d, v);
        return rec(type, flags, d);
    }
    Plus& index(Record type, quint32 i)
    {
        QByteArray d;
        put32(d, i);
        return rec(type, 0, d);
    }

private:
    Emf m_emf;
    QByteArray m_comment;
};

// ---- objects ----------------------------------------------------------------

inline QByteArray solidBrush(QColor c)
{
    QByteArray d;
    put32(d, Version);
    put32(d, 0);
    put32(d, argb(c));
    return d;
}
inline QByteArray hatchBrush(quint32 style, QColor fore, QColor back)
{
    QByteArray d;
    put32(d, Version);
    put32(d, 1);
    put32(d, style);
    put32(d, argb(fore));
    put32(d, argb(back));
    return d;
}
inline QByteArray linearBrush(QRectF r, QColor from, QColor to)
{
    QByteArray d;
    put32(d, Version);
    put32(d, 4);
    put32(d, 0);   // no optional data
    put32(d, 0);   // tiled
    putRect(d, r);
    put32(d, argb(from));
    put32(d, argb(to));
    put32(d, argb(from));
    put32(d, argb(to));
    return d;
}
inline QByteArray pen(float width, const QByteArray& brush)
{
    QByteArray d;
    put32(d, Version);
    put32(d, 0);
    put32(d, 0);   // no optional data
    put32(d, 0);   // world units
    putf(d, width);
    return d + brush;
}
// A pen of one of GDI+'s dash styles (1 dash, 2 dot, ...).
inline QByteArray dashedPen(float width, quint32 style, const QByteArray& brush)
{
    QByteArray d;
    put32(d, Version);
    put32(d, 0);
    put32(d, 0x20);   // a line style follows
    put32(d, 0);
    putf(d, width);
    put32(d, style);
    return d + brush;
}
// Types: 0 start, 1 line, 3 Bézier; 0x80 closes the figure.
inline QByteArray path(const QList<QPointF>& pts, const QList<quint8>& types)
{
    QByteArray d;
    put32(d, Version);
    put32(d, quint32(pts.size()));
    put32(d, 0);
    putPoints(d, pts);
    for (quint8 t : types)
        d.append(char(t));
    while (d.size() % 4)
        d.append('\0');
    return d;
}
inline QByteArray font(float em, const QString& family)
{
    QByteArray d;
    put32(d, Version);
    putf(d, em);
    put32(d, 2);   // pixels
    put32(d, 0);
    put32(d, 0);
    put32(d, quint32(family.size()));
    d += metafiles::utf16(family);
    return d;
}
inline QByteArray stringFormat(quint32 align, quint32 lineAlign)
{
    QByteArray d;
    put32(d, Version);
    put32(d, 0);
    put32(d, 0);
    put32(d, align);
    put32(d, lineAlign);
    for (int i = 0; i < 10; ++i)
        put32(d, 0);
    return d;
}
inline QByteArray pngOf(const QImage& img)
{
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return png;
}
// A bitmap image: compressed bytes, or 32-bit ARGB pixels.
inline QByteArray bitmapImage(int w, int h, bool compressed, const QByteArray& data)
{
    QByteArray d;
    put32(d, Version);
    put32(d, 1);
    put32(d, quint32(w));
    put32(d, quint32(h));
    put32(d, compressed ? 0 : quint32(w * 4));
    put32(d, compressed ? 0 : 0x0026200A);
    put32(d, compressed ? 1 : 0);
    d += data;
    while (d.size() % 4)
        d.append('\0');
    return d;
}
// A region of a rectangle less another.
inline QByteArray rectMinusRect(QRectF a, QRectF b)
{
    QByteArray d;
    put32(d, Version);
    put32(d, 2);
    put32(d, 4);   // exclude
    put32(d, 0x10000000);
    putRect(d, a);
    put32(d, 0x10000000);
    putRect(d, b);
    return d;
}

// ---- the scenes --------------------------------------------------------------

struct Probe {
    QPoint at;
    QColor colour;   // Qt::transparent: not drawn on
    int tolerance = 6;
};
// Some pixels of each colour within an area (patterns, text).
struct Mix {
    QRect area;
    QList<QColor> colours;
};

struct Scene {
    QString name;
    QByteArray emf;
    QList<Probe> probes;
    QList<Mix> mixes;
};

inline QList<Scene> scenes()
{
    const QColor red(255, 0, 0), blue(0, 0, 255), green(0, 160, 0), black(0, 0, 0), yellow(255, 255, 0);
    const QColor none = Qt::transparent;
    QList<Scene> out;
    {   // a translucent colour over an opaque one
        Plus p;
        p.header();
        p.fillRects(red, {QRectF(20, 20, 80, 60)});
        p.fillRects(QColor(0, 0, 255, 128), {QRectF(60, 40, 100, 40)});
        out << Scene{QStringLiteral("translucent rectangles"), p.bytes(), {{{30, 30}, red}, {{80, 60}, QColor(127, 0, 128)}, {{140, 60}, QColor(0, 0, 255, 128)}, {{5, 5}, none}, {{180, 30}, none}}};
    }
    {   // a Bézier drawn with a wide pen: on the curve, not on its control polygon or chord
        Plus p;
        p.header();
        p.object(1, PathObject, path({{20, 50}, {60, 0}, {140, 0}, {180, 50}}, {0, 3, 3, 3}));
        p.object(2, PenObject, pen(6, solidBrush(green)));
        QByteArray d;
        put32(d, 2);
        p.rec(DrawPath, 1, d);
        out << Scene{QStringLiteral("bezier path"), p.bytes(), {{{100, 13}, green}, {{21, 47}, green}, {{100, 50}, none}, {{100, 1}, none}, {{60, 3}, none}}};
    }
    {   // a path in relative points, its types run-length encoded, filled
        Plus p;
        p.header();
        QByteArray d;
        put32(d, Version);
        put32(d, 4);
        put32(d, RelativePoints | 0x1000);
        // (20, 20), then +120 across (15 bits), +60 down (7 bits), -120 back.
        d.append(char(20)).append(char(20));
        d.append(char(0x80)).append(char(120)).append(char(0));
        d.append(char(0)).append(char(60));
        d.append(char(0xFF)).append(char(0x88)).append(char(0));
        put16(d, 0x4100);   // one start
        put16(d, 0x4301);   // three lines
        while (d.size() % 4)
            d.append('\0');
        p.object(3, PathObject, d);
        p.object(4, BrushObject, solidBrush(blue));
        QByteArray f;
        put32(f, 4);
        p.rec(FillPath, 3, f);
        out << Scene{QStringLiteral("relative path"), p.bytes(), {{{30, 30}, blue}, {{135, 75}, blue}, {{145, 50}, none}, {{30, 85}, none}}};
    }
    {   // a pie of a wide ellipse, its angles as seen, clockwise; a curve
        // through its points; a dashed line
        Plus p;
        p.header();
        QByteArray pie;
        put32(pie, argb(red));
        putf(pie, 0);
        putf(pie, 45);
        putRect(pie, QRectF(0, 0, 200, 100));
        p.rec(FillPie, ColourGiven, pie);
        p.object(1, PenObject, pen(4, solidBrush(blue)));
        QByteArray curve;
        putf(curve, 0.5f);
        put32(curve, 0);
        put32(curve, 2);
        put32(curve, 3);
        putPoints(curve, {{20, 10}, {100, 40}, {180, 10}});
        p.rec(DrawCurve, 1, curve);
        p.object(2, PenObject, dashedPen(4, 1, solidBrush(green)));
        QByteArray line;
        put32(line, 2);
        putPoints(line, {{0, 80}, {60, 80}});
        p.rec(DrawLines, 2, line);
        out << Scene{QStringLiteral("pie curve and dashes"), p.bytes(), {{{140, 85}, red}, {{160, 55}, red}, {{140, 95}, none}, {{60, 60}, none}, {{100, 40}, blue}, {{100, 25}, none}, {{60, 18}, none}}, {{QRect(0, 80, 60, 1), {green, none}}}};
    }
    {   // an ellipse filled with a hatch: both its colours inside, nothing outside
        Plus p;
        p.header();
        p.object(0, BrushObject, hatchBrush(5, black, yellow));
        QByteArray d;
        put32(d, 0);
        putRect(d, QRectF(40, 10, 120, 80));
        p.rec(FillEllipse, 0, d);
        out << Scene{QStringLiteral("hatched ellipse"), p.bytes(), {{{44, 14}, none}, {{5, 50}, none}}, {{QRect(96, 46, 8, 8), {black, yellow}}}};
    }
    {   // a linear gradient from red to blue across the picture
        Plus p;
        p.header();
        p.object(0, BrushObject, linearBrush(QRectF(0, 0, 200, 100), red, blue));
        p.fillRectsWith(0, QRectF(0, 0, 200, 100));
        out << Scene{QStringLiteral("linear gradient"), p.bytes(), {{{1, 50}, red, 10}, {{198, 50}, blue, 10}, {{100, 50}, QColor(128, 0, 127), 10}, {{100, 5}, QColor(128, 0, 127), 10}}};
    }
    {   // text: dark pixels in its rectangle, at its near side, none at the far side
        Plus p;
        p.header();
        p.object(0, FontObject, font(40, QStringLiteral("DejaVu Sans")));
        p.object(1, FormatObject, stringFormat(0, 0));
        QByteArray d;
        put32(d, argb(black));
        put32(d, 1);
        put32(d, 2);
        putRect(d, QRectF(10, 10, 180, 80));
        d += metafiles::utf16(QStringLiteral("HH"));
        p.rec(DrawString, ColourGiven | 0, d);
        out << Scene{QStringLiteral("string"), p.bytes(), {{{150, 50}, none}, {{5, 5}, none}}, {{QRect(10, 10, 80, 50), {black}}}};
    }
    {   // the same, centred
        Plus p;
        p.header();
        p.object(0, FontObject, font(40, QStringLiteral("DejaVu Sans")));
        p.object(1, FormatObject, stringFormat(1, 1));
        QByteArray d;
        put32(d, argb(black));
        put32(d, 1);
        put32(d, 2);
        putRect(d, QRectF(0, 0, 200, 100));
        d += metafiles::utf16(QStringLiteral("HH"));
        p.rec(DrawString, ColourGiven | 0, d);
        out << Scene{QStringLiteral("centred string"), p.bytes(), {{{20, 50}, none}, {{180, 50}, none}, {{100, 10}, none}}, {{QRect(70, 30, 60, 40), {black}}}};
    }
    {   // a PNG of four pixels stretched over the picture
        QImage img(2, 2, QImage::Format_ARGB32);
        img.setPixel(0, 0, red.rgba());
        img.setPixel(1, 0, green.rgba());
        img.setPixel(0, 1, blue.rgba());
        img.setPixel(1, 1, yellow.rgba());
        const QByteArray png = pngOf(img);
        Plus p;
        p.header();
        p.object(5, ImageObject, bitmapImage(2, 2, true, png));
        QByteArray d;
        put32(d, 0xFFFFFFFF);
        put32(d, 2);   // pixels
        putRect(d, QRectF(0, 0, 2, 2));
        putRect(d, QRectF(0, 0, 200, 100));
        p.rec(DrawImage, 5, d);
        out << Scene{QStringLiteral("png image"), p.bytes(), {{{50, 25}, red}, {{150, 25}, green}, {{50, 75}, blue}, {{150, 75}, yellow}}};
    }
    {   // raw ARGB pixels onto three points: the image turned a quarter
        QByteArray pixels;
        put32(pixels, argb(red));
        put32(pixels, argb(QColor(0, 0, 255, 128)));
        Plus p;
        p.header();
        p.object(6, ImageObject, bitmapImage(2, 1, false, pixels));
        QByteArray d;
        put32(d, 0xFFFFFFFF);
        put32(d, 2);
        putRect(d, QRectF(0, 0, 2, 1));
        put32(d, 3);
        // Top left at (150, 0), top right at (150, 100), bottom left at (50, 0).
        putPoints(d, {{150, 0}, {150, 100}, {50, 0}});
        p.rec(DrawImagePoints, 6, d);
        out << Scene{QStringLiteral("argb image on points"), p.bytes(), {{{100, 20}, red}, {{100, 80}, QColor(0, 0, 255, 128)}, {{20, 50}, none}, {{180, 50}, none}}};
    }
    {   // world transforms, and Save and Restore between them
        Plus p;
        p.header();
        p.index(Save, 7);
        p.transform(TranslateWorldTransform, 0, {100, 50});
        p.transform(RotateWorldTransform, 0, {90});
        p.fillRects(red, {QRectF(0, -10, 40, 20)});   // turned down from (100, 50)
        p.index(Restore, 7);
        p.fillRects(blue, {QRectF(0, 0, 20, 20)});
        p.transform(ScaleWorldTransform, Append, {2, 2});
        p.fillRects(green, {QRectF(50, 0, 10, 10)});
        out << Scene{QStringLiteral("world transform"), p.bytes(), {{{100, 80}, red}, {{130, 50}, none}, {{10, 10}, blue}, {{110, 10}, green}, {{55, 5}, none}}};
    }
    {   // a page in millimetres; a container keeps its outer transform, its end restores
        Plus p;
        p.header();
        p.transform(SetPageTransform, 6, {1});
        p.index(BeginContainerNoParams, 1);
        p.transform(TranslateWorldTransform, 0, {10, 0});
        p.fillRects(red, {QRectF(0, 10, 20, 10)});   // 10 mm in: 37.8 pixels
        p.index(EndContainer, 1);
        p.fillRects(blue, {QRectF(2, 2, 4, 4)});
        out << Scene{QStringLiteral("millimetres and a container"), p.bytes(), {{{75, 56}, red}, {{110, 56}, red}, {{30, 56}, none}, {{125, 80}, none}, {{15, 15}, blue}}};
    }
    {   // a clip rectangle, then none
        Plus p;
        p.header();
        QByteArray c;
        putRect(c, QRectF(50, 0, 100, 100));
        p.rec(SetClipRect, 0, c);
        p.fillRects(red, {QRectF(0, 0, 200, 100)});
        p.rec(ResetClip, 0);
        p.fillRects(blue, {QRectF(0, 0, 10, 10)});
        out << Scene{QStringLiteral("clip rectangle"), p.bytes(), {{{25, 50}, none}, {{100, 50}, red}, {{175, 50}, none}, {{5, 5}, blue}}};
    }
    {   // a region (a rectangle less a hole) filled, and as the clip
        Plus p;
        p.header();
        p.object(9, RegionObject, rectMinusRect(QRectF(0, 0, 100, 100), QRectF(25, 25, 50, 50)));
        QByteArray d;
        put32(d, argb(green));
        p.rec(FillRegion, ColourGiven | 9, d);
        p.rec(SetClipRegion, 9);
        p.fillRects(blue, {QRectF(100, 0, 100, 100), QRectF(0, 0, 10, 10)});
        out << Scene{QStringLiteral("region"), p.bytes(), {{{10, 50}, green}, {{50, 50}, none}, {{150, 50}, none}, {{5, 5}, blue}}};
    }
    {   // copying a translucent colour replaces what lies below
        Plus p;
        p.header();
        p.fillRects(red, {QRectF(0, 0, 200, 100)});
        p.rec(SetCompositingMode, 1);
        p.fillRects(QColor(0, 0, 255, 128), {QRectF(100, 0, 100, 100)});
        out << Scene{QStringLiteral("source copy"), p.bytes(), {{{50, 50}, red}, {{150, 50}, QColor(0, 0, 255, 128)}}};
    }
    {   // EMF+ alone, beside GDI records that only set state
        Plus p;
        p.header();
        p.fillRects(green, {QRectF(10, 10, 50, 50)});
        p.rec(EndOfFile, 0);
        out << Scene{QStringLiteral("no fallback"), p.bytes(), {{{30, 30}, green}, {{100, 80}, none}}};
    }
    {   // dual: the GDI fallback (blue everywhere) is not drawn too; after
        // GetDC, GDI records are drawn until the next EMF+ record
        Plus p;
        p.header(true);
        p.fillRects(red, {QRectF(20, 20, 60, 60)});
        metafiles::emfPenBrush(p.emf(), 5, 0, Qt::black, 0, blue);
        p.emf().rec(43, {0, 0, 200, 100});
        p.rec(GetDC, 0);
        metafiles::emfPenBrush(p.emf(), 5, 0, Qt::black, 0, yellow);
        p.emf().rec(43, {150, 10, 190, 40});
        p.fillRects(red, {QRectF(100, 60, 10, 10)});
        p.emf().rec(43, {150, 60, 190, 90});   // the yellow brush, but hidden again
        p.rec(EndOfFile, 0);
        out << Scene{QStringLiteral("dual"), p.bytes(), {{{50, 50}, red}, {{130, 50}, none}, {{170, 25}, yellow}, {{105, 65}, red}, {{170, 75}, none}, {{5, 95}, none}}};
    }
    {   // a path of 3000 points continued over two object records
        QList<QPointF> pts;
        QList<quint8> types;
        for (int i = 0; i < 3000; ++i) {
            // Along the top edge, then down, across the bottom and back up.
            const double t = i / 2999.0;
            pts << (t < 0.5 ? QPointF(20 + 320 * t, 20) : QPointF(180 - 320 * (t - 0.5), 80));
            types << quint8(i == 0 ? 0 : i == 2999 ? 0x81
                                                   : 1);
        }
        const QByteArray whole = path(pts, types);
        const qsizetype half = whole.size() / 2 / 4 * 4;
        Plus p;
        p.header();
        QByteArray first;
        put32(first, quint32(whole.size()));
        first += whole.left(half);
        p.rec(Object, quint16(0x8000 | PathObject << 8 | 12), first);
        p.flush();   // the rest in the next comment
        p.rec(Object, quint16(PathObject << 8 | 12), whole.mid(half));
        QByteArray d;
        put32(d, argb(blue));
        p.rec(FillPath, ColourGiven | 12, d);
        out << Scene{QStringLiteral("continued path"), p.bytes(), {{{100, 50}, blue}, {{25, 25}, blue}, {{10, 50}, none}, {{190, 50}, none}}};
    }
    {   // a path gradient, red at its centre, blue at its bounds
        Plus p;
        p.header();
        QByteArray b;
        put32(b, Version);
        put32(b, 3);
        put32(b, 0);   // boundary points, nothing optional
        put32(b, 0);
        put32(b, argb(red));
        putPoints(b, {{100, 50}});
        put32(b, 1);
        put32(b, argb(blue));
        put32(b, 4);
        putPoints(b, {{0, 0}, {200, 0}, {200, 100}, {0, 100}});
        p.object(0, BrushObject, b);
        p.fillRectsWith(0, QRectF(0, 0, 200, 100));
        out << Scene{QStringLiteral("path gradient"), p.bytes(), {{{100, 50}, red, 12}, {{100, 1}, blue, 30}, {{2, 2}, blue, 12}}};
    }
    {   // a texture of four pixels, tiled
        QByteArray pixels;
        for (QColor c : {red, green, blue, yellow})
            put32(pixels, argb(c));
        QByteArray b;
        put32(b, Version);
        put32(b, 2);
        put32(b, 0);
        put32(b, 0);
        b += bitmapImage(2, 2, false, pixels);
        Plus p;
        p.header();
        p.object(0, BrushObject, b);
        p.fillRectsWith(0, QRectF(0, 0, 200, 100));
        out << Scene{QStringLiteral("texture"), p.bytes(), {{{10, 10}, red}, {{11, 10}, green}, {{10, 11}, blue}, {{11, 11}, yellow}}};
    }
    {   // characters placed one by one (a driver string)
        Plus p;
        p.header();
        p.object(0, FontObject, font(40, QStringLiteral("DejaVu Sans")));
        QByteArray d;
        put32(d, argb(black));
        put32(d, 1);   // characters, not glyph indices
        put32(d, 0);
        put32(d, 2);
        d += metafiles::utf16(QStringLiteral("HH"));
        putPoints(d, {{20, 60}, {120, 60}});
        p.rec(0x36, ColourGiven | 0, d);
        out << Scene{QStringLiteral("driver string"), p.bytes(), {{{80, 45}, none}, {{180, 45}, none}, {{50, 90}, none}}, {{QRect(15, 25, 40, 40), {black}}, {QRect(115, 25, 40, 40), {black}}}};
    }
    {   // a clip path moved by OffsetClip; an infinite region filled
        Plus p;
        p.header();
        p.object(1, PathObject, path({{0, 0}, {50, 0}, {50, 50}, {0, 50}}, {0, 1, 1, 0x81}));
        p.rec(SetClipPath, 1);
        p.transform(Record(0x35), 0, {100, 0});
        p.fillRects(red, {QRectF(0, 0, 200, 100)});
        p.rec(ResetClip, 0);
        QByteArray region;
        put32(region, Version);
        put32(region, 0);
        put32(region, 0x10000003);
        p.object(2, RegionObject, region);
        p.rec(SetClipRect, 0, [] {
            QByteArray c;
            putRect(c, QRectF(0, 60, 200, 40));
            return c;
        }());
        QByteArray fill;
        put32(fill, argb(blue));
        p.rec(FillRegion, ColourGiven | 2, fill);
        out << Scene{QStringLiteral("clip path and infinite region"), p.bytes(), {{{125, 25}, red}, {{25, 25}, none}, {{175, 25}, none}, {{5, 95}, blue}, {{195, 65}, blue}}};
    }
    {   // damage: a count far past its record, an object outside the table, a
        // path claiming ten million points, one of none, a record longer than
        // its comment;
        // what is whole still draws
        Plus p;
        p.header();
        QByteArray many;
        put32(many, argb(red));
        put32(many, 1000000);
        putRect(many, QRectF(0, 0, 200, 100));
        p.rec(FillRects, ColourGiven, many);
        QByteArray poly;
        put32(poly, argb(red));
        put32(poly, 0x80000000u);
        putPoints(poly, {{0, 0}, {200, 0}, {200, 100}});
        p.rec(FillPolygon, ColourGiven, poly);
        p.rec(Object, quint16(BrushObject << 8 | 200), solidBrush(red));
        QByteArray fillOutside;
        put32(fillOutside, 200);
        put32(fillOutside, 1);
        putRect(fillOutside, QRectF(0, 0, 200, 100));
        p.rec(FillRects, 0, fillOutside);
        QByteArray huge;
        put32(huge, Version);
        put32(huge, 10000000);
        put32(huge, 0);
        putPoints(huge, {{0, 0}, {200, 0}, {200, 100}});
        p.object(3, PathObject, huge);
        QByteArray fill;
        put32(fill, argb(red));
        p.rec(FillPath, ColourGiven | 3, fill);
        // A path of no points.
        p.object(5, PathObject, path({}, {}));
        p.rec(FillPath, ColourGiven | 5, fill);
        // A continued object claiming four gigabytes, never finished.
        QByteArray claim;
        put32(claim, 0xFFFFFFFF);
        claim += path({{0, 0}, {200, 0}, {200, 100}}, {0, 1, 0x81});
        p.rec(Object, quint16(0x8000 | PathObject << 8 | 4), claim);
        p.rec(FillPath, ColourGiven | 4, fill);
        p.fillRects(green, {QRectF(0, 0, 50, 50)});
        p.flush();
        QByteArray cut;
        put16(cut, 0x4000 | FillRects);
        put16(cut, ColourGiven);
        put32(cut, 4000);   // longer than the comment
        put32(cut, 3988);
        put32(cut, argb(red));
        put32(cut, 1);
        putRect(cut, QRectF(0, 0, 200, 100));
        p.raw(cut);
        p.flush();
        p.fillRects(blue, {QRectF(150, 50, 50, 50)});
        out << Scene{QStringLiteral("damaged records"), p.bytes(), {{{25, 25}, green}, {{175, 75}, blue}, {{100, 50}, none}, {{175, 25}, none}}};
    }
    return out;
}

} // namespace emfplusfiles
