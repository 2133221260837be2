#pragma once
// Small Windows metafiles (WMF) and enhanced metafiles (EMF) written record
// by record, one scene per drawing feature, each with the pixels it must
// show. Every scene is 3000 x 1500 logical units (twips) on a 200 x 100
// pixel picture: 1 pixel is 15 units.
#include <QByteArray>
#include <QColor>
#include <QList>
#include <QPoint>
#include <QString>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <utility>

namespace metafiles {

struct Probe {
    QPoint at;        // pixel of the 200 x 100 picture
    QColor colour;    // invalid: not drawn on (anything but the scene's colours)
};

struct Scene {
    QString name;
    QByteArray wmf, emf;
    QList<Probe> probes;
    QList<QColor> drawn;   // colours the scene uses, for the "not drawn" probes
};

inline quint32 colorref(QColor c) { return quint32(c.red()) | quint32(c.green()) << 8 | quint32(c.blue()) << 16; }

// ---- WMF ----------------------------------------------------------------
class Wmf {
public:
    Wmf& rec(quint16 fn, QList<qint32> words)
    {
        QByteArray r;
        put32(r, quint32(3 + words.size()));
        put16(r, fn);
        for (qint32 w : words)
            put16(r, quint16(w));
        m_records += r;
        m_maxRecord = std::max<quint32>(m_maxRecord, quint32(3 + words.size()));
        return *this;
    }
    // Records with a byte tail (text, bitmaps): the words, then the bytes padded to a word.
    Wmf& rec(quint16 fn, QList<qint32> words, QByteArray tail, QList<qint32> after = {})
    {
        if (tail.size() % 2)
            tail.append('\0');
        QList<qint32> all = words;
        for (int i = 0; i < tail.size(); i += 2)
            all << qint32(quint8(tail[i]) | quint8(tail[i + 1]) << 8);
        all += after;
        return rec(fn, all);
    }
    static QList<qint32> color(QColor c)
    {
        const quint32 v = colorref(c);
        return {qint32(v & 0xFFFF), qint32(v >> 16)};
    }
    int object() { return m_objects++; }

    QByteArray bytes(bool placeable = true) const
    {
        QByteArray out;
        if (placeable) {
            QByteArray h;
            put32(h, 0x9AC6CDD7u);
            put16(h, 0);
            put16(h, 0);
            put16(h, 0);
            put16(h, 3000);
            put16(h, 1500);
            put16(h, 1440);
            put32(h, 0);
            quint16 sum = 0;
            for (int i = 0; i < 20; i += 2)
                sum ^= quint16(quint8(h[i]) | quint8(h[i + 1]) << 8);
            put16(h, sum);
            out += h;
        }
        QByteArray records = m_records;
        QByteArray eof;
        put32(eof, 3);
        put16(eof, 0);
        records += eof;
        put16(out, 1);
        put16(out, 9);
        put16(out, 0x0300);
        put32(out, quint32((18 + records.size()) / 2));
        put16(out, quint16(m_objects));
        put32(out, m_maxRecord);
        put16(out, 0);
        return out + records;
    }

    static void put16(QByteArray& b, quint16 v)
    {
        b.append(char(v & 0xFF));
        b.append(char(v >> 8));
    }
    static void put32(QByteArray& b, quint32 v)
    {
        put16(b, quint16(v & 0xFFFF));
        put16(b, quint16(v >> 16));
    }

private:
    QByteArray m_records;
    quint32 m_maxRecord = 3;
    int m_objects = 0;
};

// ---- EMF ----------------------------------------------------------------
class Emf {
public:
    Emf& rec(quint32 type, QList<qint32> dwords, QByteArray tail = {})
    {
        QByteArray r;
        put32(r, type);
        while (tail.size() % 4)
            tail.append('\0');
        put32(r, quint32(8 + dwords.size() * 4 + tail.size()));
        for (qint32 d : dwords)
            put32(r, quint32(d));
        r += tail;
        m_records += r;
        ++m_count;
        return *this;
    }
    int object() { return ++m_objects; }

    QByteArray bytes() const
    {
        QByteArray eof;
        put32(eof, 14);
        put32(eof, 20);
        put32(eof, 0);
        put32(eof, 16);
        put32(eof, 20);
        const QByteArray body = m_records + eof;
        QByteArray h;
        put32(h, 1);
        put32(h, 88);
        for (qint32 v : {0, 0, 199, 99})   // bounds, device pixels
            put32(h, quint32(v));
        for (qint32 v : {0, 0, 5292, 2646})   // frame, 0.01 mm
            put32(h, quint32(v));
        put32(h, 0x464D4520);
        put32(h, 0x10000);
        put32(h, quint32(88 + body.size()));
        put32(h, quint32(m_count + 2));
        put16(h, quint16(m_objects + 1));
        put16(h, 0);
        put32(h, 0);
        put32(h, 0);
        put32(h, 0);
        put32(h, 1024);
        put32(h, 768);   // the reference device: 96 per inch
        put32(h, 271);
        put32(h, 203);
        return h + body;
    }
    static void put16(QByteArray& b, quint16 v)
    {
        b.append(char(v & 0xFF));
        b.append(char(v >> 8));
    }
    static void put32(QByteArray& b, quint32 v)
    {
        put16(b, quint16(v & 0xFFFF));
        put16(b, quint16(v >> 16));
    }

private:
    QByteArray m_records;
    int m_count = 0;
    int m_objects = 0;
};

// ---- the scenes ----------------------------------------------------------
// What both kinds share: logical twips mapped onto the 200 x 100 picture.
inline Wmf wmfStart()
{
    Wmf w;
    w.rec(0x0103, {8});                 // SetMapMode anisotropic
    w.rec(0x020B, {0, 0});              // SetWindowOrg
    w.rec(0x020C, {1500, 3000});        // SetWindowExt (y, x)
    w.rec(0x0102, {1});                 // SetBkMode transparent
    return w;
}
inline Emf emfStart()
{
    Emf e;
    e.rec(17, {8});                     // SETMAPMODE anisotropic
    e.rec(10, {0, 0});                  // SETWINDOWORGEX
    e.rec(9, {3000, 1500});             // SETWINDOWEXTEX
    e.rec(12, {0, 0});                  // SETVIEWPORTORGEX
    e.rec(11, {200, 100});              // SETVIEWPORTEXTEX
    e.rec(18, {1});                     // SETBKMODE transparent
    return e;
}

// Pen (style, width in units, colour) and solid brush, selected, in both kinds.
inline void wmfPenBrush(Wmf& w, int penStyle, int width, QColor pen, int brushStyle, QColor brush)
{
    w.rec(0x02FA, QList<qint32>{penStyle, width, 0} + Wmf::color(pen));
    w.rec(0x012D, {w.object()});
    w.rec(0x02FC, QList<qint32>{brushStyle} + Wmf::color(brush) + QList<qint32>{0});
    w.rec(0x012D, {w.object()});
}
inline void emfPenBrush(Emf& e, int penStyle, int width, QColor pen, int brushStyle, QColor brush)
{
    const int p = e.object();
    e.rec(38, {p, penStyle, width, 0, qint32(colorref(pen))});
    e.rec(37, {p});
    const int b = e.object();
    e.rec(39, {b, brushStyle, qint32(colorref(brush)), 0});
    e.rec(37, {b});
}

inline QByteArray dib2x2()
{
    // 2 x 2, 24 bits, bottom-up: blue, yellow / red, green.
    QByteArray d;
    Wmf::put32(d, 40);
    Wmf::put32(d, 2);
    Wmf::put32(d, 2);
    Wmf::put16(d, 1);
    Wmf::put16(d, 24);
    for (int i = 0; i < 6; ++i)
        Wmf::put32(d, 0);
    const char rows[] = {'\xFF', 0, 0, 0, '\xFF', '\xFF', 0, 0,          // blue, yellow
                         0, 0, '\xFF', 0, '\xFF', 0, 0, 0};               // red, green
    d.append(rows, 16);
    return d;
}

inline QByteArray utf16(const QString& s)
{
    QByteArray b;
    for (QChar c : s)
        Wmf::put16(b, c.unicode());
    return b;
}

inline QList<Scene> scenes()
{
    const QColor red(255, 0, 0), blue(0, 0, 255), green(0, 160, 0), black(0, 0, 0), yellow(255, 255, 0);
    QList<Scene> out;
    const int Solid = 0, Null = 5, NullBrush = 1;

    {   // rectangles: filled with one brush, outlined with a wide pen
        Scene s{QStringLiteral("rectangle")};
        Wmf w = wmfStart();
        wmfPenBrush(w, Solid, 90, blue, Solid, red);
        w.rec(0x041B, {1200, 2700, 300, 300});   // bottom, right, top, left
        Emf e = emfStart();
        emfPenBrush(e, Solid, 90, blue, Solid, red);
        e.rec(43, {300, 300, 2700, 1200});
        s.wmf = w.bytes();
        s.emf = e.bytes();
        s.drawn = {red, blue};
        s.probes = {{{100, 50}, red}, {{60, 40}, red}, {{20, 50}, blue}, {{100, 20}, blue}, {{5, 5}, {}}, {{195, 95}, {}}};
        out << s;
    }
    {   // ellipses
        Scene s{QStringLiteral("ellipse")};
        Wmf w = wmfStart();
        wmfPenBrush(w, Null, 0, black, Solid, blue);
        w.rec(0x0418, {1200, 2700, 300, 300});
        Emf e = emfStart();
        emfPenBrush(e, Null, 0, black, Solid, blue);
        e.rec(42, {300, 300, 2700, 1200});
        s.wmf = w.bytes();
        s.emf = e.bytes();
        s.drawn = {blue};
        s.probes = {{{100, 50}, blue}, {{40, 50}, blue}, {{23, 23}, {}}, {{177, 77}, {}}, {{100, 10}, {}}};
        out << s;
    }
    {   // polygons
        Scene s{QStringLiteral("polygon")};
        Wmf w = wmfStart();
        wmfPenBrush(w, Null, 0, black, Solid, green);
        w.rec(0x0324, {3, 300, 1200, 1500, 300, 2700, 1200});
        Emf e = emfStart();
        emfPenBrush(e, Null, 0, black, Solid, green);
        e.rec(3, {300, 300, 2700, 1200, 3, 300, 1200, 1500, 300, 2700, 1200});
        s.wmf = w.bytes();
        s.emf = e.bytes();
        s.drawn = {green};
        s.probes = {{{100, 70}, green}, {{100, 30}, green}, {{30, 30}, {}}, {{170, 30}, {}}};
        out << s;
    }
    {   // lines and polylines with wide pens
        Scene s{QStringLiteral("lines")};
        Wmf w = wmfStart();
        wmfPenBrush(w, Solid, 150, red, NullBrush, black);
        w.rec(0x0214, {300, 300});      // MoveTo y, x
        w.rec(0x0213, {300, 2700});     // LineTo
        w.rec(0x02FA, QList<qint32>{Solid, 150, 0} + Wmf::color(blue));
        w.rec(0x012D, {w.object()});
        w.rec(0x0325, {3, 300, 1200, 1500, 750, 2700, 1200});
        Emf e = emfStart();
        emfPenBrush(e, Solid, 150, red, NullBrush, black);
        e.rec(27, {300, 300});          // MOVETOEX
        e.rec(54, {2700, 300});         // LINETO
        const int p = e.object();
        e.rec(38, {p, Solid, 150, 0, qint32(colorref(blue))});
        e.rec(37, {p});
        e.rec(4, {300, 750, 2700, 1200, 3, 300, 1200, 1500, 750, 2700, 1200});
        s.wmf = w.bytes();
        s.emf = e.bytes();
        s.drawn = {red, blue};
        s.probes = {{{100, 20}, red}, {{40, 20}, red}, {{100, 50}, blue}, {{60, 65}, blue}, {{100, 35}, {}}, {{100, 90}, {}}};
        out << s;
    }
    {   // arcs: the upper half of a circle in a wide pen, and a filled pie below it
        Scene s{QStringLiteral("arcs")};
        Wmf w = wmfStart();
        wmfPenBrush(w, Solid, 120, black, Solid, yellow);
        // Arc: yEnd, xEnd, yStart, xStart, bottom, right, top, left (counter-clockwise from start)
        w.rec(0x0817, {750, 300, 750, 1500, 1350, 1500, 150, 300});
        // Pie in the right half
        w.rec(0x081A, {750, 1800, 750, 2700, 1350, 2700, 150, 1800});
        Emf e = emfStart();
        emfPenBrush(e, Solid, 120, black, Solid, yellow);
        e.rec(45, {300, 150, 1500, 1350, 1500, 750, 300, 750});
        e.rec(47, {1800, 150, 2700, 1350, 2700, 750, 1800, 750});
        s.wmf = w.bytes();
        s.emf = e.bytes();
        s.drawn = {black, yellow};
        s.probes = {{{60, 10}, black}, {{60, 50}, {}}, {{60, 90}, {}}, {{150, 35}, yellow}, {{150, 70}, {}}};
        out << s;
    }
    {   // fonts and text: a large bold word in a chosen face and colour
        Scene s{QStringLiteral("text")};
        QByteArray face("Arial");
        face.append(QByteArray(32 - face.size(), '\0'));
        Wmf w = wmfStart();
        w.rec(0x0209, Wmf::color(blue));                  // SetTextColor
        w.rec(0x012E, {0});                               // SetTextAlign top left
        {
            QByteArray lf;
            for (qint16 v : {qint16(-600), qint16(0), qint16(0), qint16(0), qint16(700)})
                Wmf::put16(lf, quint16(v));
            lf.append(QByteArray(8, '\0'));
            lf += face;
            w.rec(0x02FB, {}, lf);
            w.rec(0x012D, {w.object()});
        }
        w.rec(0x0521, {4}, QByteArray("MMMM"), {150, 300});   // TextOut: count, string, y, x
        Emf e = emfStart();
        e.rec(24, {qint32(colorref(blue))});              // SETTEXTCOLOR
        e.rec(22, {0});                                   // SETTEXTALIGN top left
        {
            const int f = e.object();
            QByteArray lf;
            for (qint32 v : {-600, 0, 0, 0, 700})
                Emf::put32(lf, quint32(v));
            lf.append(QByteArray(8, '\0'));
            QByteArray wface = utf16(QStringLiteral("Arial"));
            wface.append(QByteArray(64 - wface.size(), '\0'));
            lf += wface;
            e.rec(82, {f}, lf);
            e.rec(37, {f});
        }
        {
            // EXTTEXTOUTW: bounds, graphics mode, scales, then the text record.
            const QByteArray text = utf16(QStringLiteral("MMMM"));
            const int offString = 8 + 16 + 12 + 40;
            QByteArray tail = text;
            QByteArray dx;
            for (int i = 0; i < 4; ++i)
                Emf::put32(dx, 600);
            tail += dx;
            e.rec(84, {0, 0, -1, -1, 1, 0, 0, 300, 150, 4, offString, 0, 0, 0, -1, -1, qint32(offString + text.size())}, tail);
        }
        s.wmf = w.bytes();
        s.emf = e.bytes();
        s.drawn = {blue};
        // Text is checked by area (see tests): the word covers part of this box and nothing lies outside it.
        s.probes = {{{190, 95}, {}}, {{5, 95}, {}}};
        out << s;
    }
    {   // bitmaps: a 2 x 2 bitmap stretched over the middle
        Scene s{QStringLiteral("bitmap")};
        const QByteArray dib = dib2x2();
        Wmf w = wmfStart();
        // StretchDIB: rop, usage, srcH, srcW, ySrc, xSrc, destH, destW, yDest, xDest, then the bitmap
        w.rec(0x0F43, {0x0020, 0x00CC, 0, 2, 2, 0, 0, 900, 2400, 300, 300}, dib);
        Emf e = emfStart();
        // STRETCHDIBITS: bounds, xDest, yDest, xSrc, ySrc, cxSrc, cySrc, offBmi, cbBmi, offBits, cbBits, usage, rop, cxDest, cyDest
        const int offBmi = 8 + 72, offBits = offBmi + 40;
        e.rec(81, {20, 20, 180, 80, 300, 300, 0, 0, 2, 2, offBmi, 40, offBits, 16, 0, 0x00CC0020, 2400, 900}, dib);
        s.wmf = w.bytes();
        s.emf = e.bytes();
        const QColor lime(0, 255, 0);
        s.drawn = {red, lime, blue, yellow};
        s.probes = {{{24, 24}, red}, {{176, 24}, lime}, {{24, 76}, blue}, {{176, 76}, yellow}, {{5, 5}, {}}, {{195, 95}, {}}};
        out << s;
    }
    {   // saved states: what a restore brings back is what was selected before the save
        Scene s{QStringLiteral("saved state")};
        Wmf w = wmfStart();
        wmfPenBrush(w, Null, 0, black, Solid, blue);
        w.rec(0x001E, {});                                          // SaveDC
        w.rec(0x02FC, QList<qint32>{Solid} + Wmf::color(red) + QList<qint32>{0});
        w.rec(0x012D, {w.object()});
        w.rec(0x041B, {1200, 1500, 300, 300});                      // left half: red
        w.rec(0x0127, {-1});                                        // RestoreDC
        w.rec(0x041B, {1200, 2700, 300, 1500});                     // right half: blue again
        Emf e = emfStart();
        emfPenBrush(e, Null, 0, black, Solid, blue);
        e.rec(33, {});                                              // SAVEDC
        const int b = e.object();
        e.rec(39, {b, Solid, qint32(colorref(red)), 0});
        e.rec(37, {b});
        e.rec(43, {300, 300, 1500, 1200});
        e.rec(34, {-1});                                            // RESTOREDC
        e.rec(43, {1500, 300, 2700, 1200});
        s.wmf = w.bytes();
        s.emf = e.bytes();
        s.drawn = {red, blue};
        s.probes = {{{50, 50}, red}, {{150, 50}, blue}, {{5, 5}, {}}};
        out << s;
    }
    {   // clipping: a box over everything shows only inside the clip rectangle
        Scene s{QStringLiteral("clip")};
        Wmf w = wmfStart();
        wmfPenBrush(w, Null, 0, black, Solid, green);
        w.rec(0x0416, {1200, 1500, 300, 300});                      // IntersectClipRect: bottom, right, top, left
        w.rec(0x041B, {1500, 3000, 0, 0});
        Emf e = emfStart();
        emfPenBrush(e, Null, 0, black, Solid, green);
        e.rec(30, {300, 300, 1500, 1200});                          // INTERSECTCLIPRECT
        e.rec(43, {0, 0, 3000, 1500});
        s.wmf = w.bytes();
        s.emf = e.bytes();
        s.drawn = {green};
        s.probes = {{{60, 50}, green}, {{150, 50}, {}}, {{10, 10}, {}}, {{60, 90}, {}}};
        out << s;
    }
    return out;
}

// Small enhanced metafiles that cost a player far more than their size, each
// with a colour or two where it must still be drawn.
inline QList<Scene> costlyScenes()
{
    const QColor red(255, 0, 0), blue(0, 0, 255), green(0, 160, 0);
    const int Solid = 0, Null = 5, Dash = 1;
    auto point16 = [](int x, int y) { return qint32(quint32(quint16(x)) | quint32(quint16(y)) << 16); };
    auto f32 = [](float f) {
        qint32 v;
        std::memcpy(&v, &f, 4);
        return v;
    };
    QList<Scene> out;
    {   // dashes two pixels wide along lines a billion units long (a
        // geometric pen's: a plain pen that wide is drawn solid)
        Scene s{QStringLiteral("dashed lines")};
        Emf e = emfStart();
        const int pen = e.object();
        e.rec(95, {pen, 0, 0, 0, 0, 0x10000 | 0x200 | Dash, 30, 0, qint32(colorref(red)), 0, 0});   // EXTCREATEPEN
        e.rec(37, {pen});
        for (int i = 0; i < 300; ++i) {
            e.rec(27, {-2000000000, i * 5});   // MOVETOEX
            e.rec(54, {2000000000, i * 5});    // LINETO
        }
        s.emf = e.bytes();
        s.drawn = {red};
        s.probes = {{{100, 50}, red}, {{30, 20}, red}};
        out << s;
    }
    {   // a region of a thousand crossing rectangles, in device pixels
        Scene s{QStringLiteral("crossing region")};
        Emf e = emfStart();
        emfPenBrush(e, Null, 0, red, Solid, blue);
        QList<qint32> rgn{0, 0, 203, 103, 32 + 1000 * 16, 2 /* the brush */, 32, 1, 1000, 1000 * 16, 0, 0, 203, 103};
        for (int k = 0; k < 1000; ++k) {
            if (k % 2)
                rgn << k % 200 << 0 << k % 200 + 3 << 100;
            else
                rgn << 0 << k % 100 << 200 << k % 100 + 3;
        }
        e.rec(71, rgn);   // FILLRGN
        s.emf = e.bytes();
        s.drawn = {blue};
        s.probes = {{{100, 50}, blue}, {{20, 80}, blue}};
        out << s;
    }
    {   // a clip of many edges, then two thousand saved and restored states
        Scene s{QStringLiteral("complex clip restored")};
        Emf e = emfStart();
        emfPenBrush(e, Null, 0, red, Solid, green);
        QList<qint32> star{0, 0, 3000, 1500, 400};
        for (int i = 0; i < 400; ++i) {
            const double a = i * 2 * M_PI / 400, r = i % 2 ? 700 : 450;
            star << point16(int(1500 + r * std::cos(a)), int(750 + r * std::sin(a) * 0.9));
        }
        e.rec(59, {});         // BEGINPATH
        e.rec(86, star);       // POLYGON16
        e.rec(60, {});         // ENDPATH
        e.rec(67, {5});        // SELECTCLIPPATH, RGN_COPY
        for (int i = 0; i < 2000; ++i) {
            e.rec(33, {});     // SAVEDC
            e.rec(34, {-1});   // RESTOREDC
        }
        e.rec(43, {0, 0, 3000, 1500});
        s.emf = e.bytes();
        s.drawn = {green};
        s.probes = {{{100, 50}, green}, {{5, 5}, {}}, {{195, 95}, {}}};
        out << s;
    }
    {   // a gradient of eight thousand rectangles over the whole picture
        Scene s{QStringLiteral("gradient of 8000 rectangles")};
        Emf e = emfStart();
        QList<qint32> g{0, 0, 200, 100, 2, 8000, 0};   // bounds, vertices, rectangles, left to right
        g << 0 << 0 << 0xFF00 << 0;        // red...
        g << 3000 << 1500 << 0xFF00 << 0;  // ...to red
        for (int i = 0; i < 8000; ++i)
            g << 0 << 1;
        e.rec(118, g);   // GRADIENTFILL
        s.emf = e.bytes();
        s.drawn = {red};
        s.probes = {{{100, 50}, red}, {{10, 90}, red}};
        out << s;
    }
    {   // user-dashed curves millions of pixels long
        Scene s{QStringLiteral("user-dashed curves")};
        Emf e = emfStart();
        e.rec(35, {f32(10000), 0, 0, f32(10000), f32(1500), f32(750)});   // SETWORLDTRANSFORM
        const int p = e.object();
        // EXTCREATEPEN: geometric, user style, flat caps; 150 units wide, dashes of 300.
        e.rec(95, {p, 0, 0, 0, 0, 0x10000 | 0x200 | 7, 150, 0, qint32(colorref(blue)), 0, 2, 300, 300});
        e.rec(37, {p});
        QList<qint32> curves{0, 0, 200, 100, 2002};
        curves << point16(-3000, 0);
        for (int i = 0; i < 667; ++i)
            curves << point16(-3000, -3000) << point16(3000, 3000) << point16(i % 2 ? -3000 : 3000, 0);
        e.rec(85, curves);   // POLYBEZIER16
        s.emf = e.bytes();
        s.drawn = {blue};
        s.probes = {{{100, 50}, blue}};
        out << s;
    }
    return out;
}

// Enhanced metafiles whose last record has the least size libUEMF takes (a
// region with no data, text whose offDx lies past the record), with no end
// record after it: zeros after its type and size, `options` for text.
inline QByteArray emfEndingIn(quint32 type, int size, quint32 options = 0)
{
    QByteArray e = Emf().bytes();
    e.chop(20);   // the end record
    QByteArray r;
    Emf::put32(r, type);
    Emf::put32(r, quint32(size));
    r.append(QByteArray(size - 8, '\0'));
    if (options)
        qToLittleEndian<quint32>(options, r.data() + 52);
    e += r;
    qToLittleEndian<quint32>(quint32(e.size()), e.data() + 48);
    return e;
}
inline QList<std::pair<QString, QByteArray>> shortLastRecords()
{
    return {{QStringLiteral("fill region"), emfEndingIn(71, 32)},
            {QStringLiteral("frame region"), emfEndingIn(72, 40)},
            {QStringLiteral("invert region"), emfEndingIn(73, 28)},
            {QStringLiteral("paint region"), emfEndingIn(74, 28)},
            {QStringLiteral("select clip region"), emfEndingIn(75, 16)},
            {QStringLiteral("select clip region with a mode"), emfEndingIn(75, 20)},
            {QStringLiteral("8-bit text"), emfEndingIn(83, 56)},
            {QStringLiteral("wide text"), emfEndingIn(84, 56)},
            {QStringLiteral("wide text with no rectangle"), emfEndingIn(84, 56, 0x100)}};
}

// ---- what the player drew least ------------------------------------------
// A gradient's vertex: a point and a colour of 16 bits a channel.
inline QList<qint32> gradientVertex(int x, int y, QColor c)
{
    return {x, y, qint32(quint32(c.red() << 8) | quint32(c.green() << 8) << 16), qint32(quint32(c.blue() << 8))};
}
// GRADIENTFILL: vertices, then `parts` (rectangles' two or triangles' three vertex indexes each).
inline void emfGradient(Emf& e, int mode, const QList<QList<qint32>>& vertices, const QList<qint32>& parts, int count)
{
    QList<qint32> g{0, 0, 200, 100, qint32(vertices.size()), count, mode};
    for (const QList<qint32>& v : vertices)
        g += v;
    g += parts;
    e.rec(118, g);
}
// An 8-bit bitmap of one row, two pixels wide, whose colour table holds
// `table` (16-bit palette indexes, or with `rgb` colours as 0xRRGGBB).
inline QByteArray dib8(const QList<quint32>& table, quint8 left, quint8 right, bool rgb = false)
{
    QByteArray d;
    Wmf::put32(d, 40);
    Wmf::put32(d, 2);
    Wmf::put32(d, 1);
    Wmf::put16(d, 1);
    Wmf::put16(d, 8);
    for (quint32 v : {0u, 0u, 0u, 0u, quint32(table.size()), 0u})
        Wmf::put32(d, v);
    for (quint32 v : table) {
        if (rgb)
            Wmf::put32(d, v);
        else
            Wmf::put16(d, quint16(v));
    }
    d.append(char(left));
    d.append(char(right));
    d.append(2, '\0');
    return d;
}
// STRETCHDIBITS of `dib` (header and colours `bmi` bytes long) over the middle, by `usage`.
inline void emfStretchDib(Emf& e, const QByteArray& dib, int bmi, int usage)
{
    QByteArray tail = dib.left(bmi);
    while (tail.size() % 4)
        tail.append('\0');
    const int offBmi = 80, offBits = offBmi + int(tail.size());
    tail += dib.mid(bmi);
    e.rec(81, {20, 20, 180, 80, 300, 300, 0, 0, 2, 1, offBmi, bmi, offBits, int(dib.size()) - bmi, usage, 0x00CC0020, 2400, 900}, tail);
}
// A logical palette's entries: red, green, blue, flags.
inline QList<qint32> paletteEntries(const QList<QColor>& colours)
{
    QList<qint32> out;
    for (const QColor& c : colours)
        out << qint32(colorref(c));
    return out;
}
// A Windows 2.x bitmap (BITMAP16): its header, then `rows`, each `stride` bytes.
inline QByteArray bitmap16(int width, int height, int stride, int bpp, const QByteArray& rows)
{
    QByteArray b;
    for (int v : {0, width, height, stride})
        Wmf::put16(b, quint16(v));
    b.append(char(1));
    b.append(char(bpp));
    return b + rows;
}
// A Windows metafile whose window is 4 x 2 units, each 50 x 50 pixels of the picture.
inline Wmf wmfQuarters()
{
    Wmf w;
    w.rec(0x0103, {8});      // SetMapMode anisotropic
    w.rec(0x020C, {2, 4});   // SetWindowExt (y, x)
    return w;
}
// A font `height` units high (negative: its characters' height) in `face`, selected.
inline void wmfFont(Wmf& w, int height, const QByteArray& face, int charset = 0)
{
    QByteArray lf;
    for (int v : {height, 0, 0, 0, 400})
        Wmf::put16(lf, quint16(v));
    lf.append(3, '\0');
    lf.append(char(charset));
    lf.append(4, '\0');
    lf += face.left(31) + QByteArray(32 - std::min<int>(31, face.size()), '\0');
    w.rec(0x02FB, {}, lf);
    w.rec(0x012D, {w.object()});
}
inline void emfFont(Emf& e, int height, const QString& face, int charset = 0)
{
    const int f = e.object();
    QByteArray lf;
    for (int v : {height, 0, 0, 0, 400})
        Emf::put32(lf, quint32(v));
    lf.append(3, '\0');
    lf.append(char(charset));
    lf.append(4, '\0');
    QByteArray wface = utf16(face.left(31));
    wface.append(QByteArray(64 - wface.size(), '\0'));
    e.rec(82, {f}, lf + wface);
    e.rec(37, {f});
}
// TextOut at x, y (logical).
inline void wmfText(Wmf& w, int x, int y, const QByteArray& text) { w.rec(0x0521, {int(text.size())}, text, {y, x}); }
// EXTTEXTOUTW at x, y, with `dx` (logical advances) or none; with `ansi`,
// EXTTEXTOUTA of the text's low bytes.
inline void emfText(Emf& e, int x, int y, const QString& text, const QList<int>& dx = {}, bool ansi = false)
{
    QByteArray chars = utf16(text);
    if (ansi) {
        chars.clear();
        for (QChar c : text)
            chars.append(char(c.unicode() & 0xFF));
    }
    const int offString = 8 + 16 + 12 + 40;
    QByteArray tail = chars;
    while (tail.size() % 4)
        tail.append('\0');
    const int offDx = dx.isEmpty() ? 0 : offString + int(tail.size());
    for (int d : dx)
        Emf::put32(tail, quint32(d));
    e.rec(ansi ? 83 : 84, {0, 0, -1, -1, 1, 0, 0, x, y, int(text.size()), offString, 0, 0, 0, -1, -1, offDx}, tail);
}

} // namespace metafiles
