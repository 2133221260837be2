#pragma once
// What a metafile's records make and select, read alike from both formats:
// pens, brushes, fonts, regions and the bitmaps in records, and the object
// that holds one of them in the object table.
#include "decoders/metafile/records.h"

#include <QBrush>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QPen>
#include <QSizeF>
#include <QTransform>

#include <uemf.h>

namespace zorva::codecs::metafile {

struct Pen {
    int style = U_PS_SOLID;     // the style's low bits
    int cap = 0, join = 0;      // GDI's end cap and join bits
    double width = 0;           // logical units; 0 is one device pixel
    bool cosmetic = true;
    bool extended = false;      // made by ExtCreatePen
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

    static Object of(Pen p);
    static Object of(Brush b);
    static Object of(Font f);
    static Object ofRegion(QPainterPath logical);
};

// `extended`: an ExtCreatePen pen, cosmetic unless it says geometric;
// otherwise one whose width 0 alone makes it cosmetic.
Pen makePen(uint32_t style, double width, uint32_t color, bool extended);
Brush makeBrush(uint32_t style, uint32_t color, uint32_t hatch);
// `i`: a stock object's index, U_STOCK_OBJECT set.
Brush stockBrush(uint32_t i);
// A brush of a bitmap: grey where the bitmap is not read.
Brush patternBrush();
Brush patternBrush(const Rec& r, size_t bmiAt, size_t bitsAt, size_t bitsLen);
// A logical font at `at`: its numbers 32-bit and its face UTF-16 when
// `wide` (enhanced metafiles), else 16-bit and 8-bit.
Font readFont(const Rec& r, size_t at, bool wide);

// What Qt's painter takes for a brush, and for a pen drawn under `t` on a
// picture of `picture` pixels.
QBrush qtBrush(const Brush& b);
QPen qtPen(const Pen& p, const QTransform& t, double miterLimit, QSizeF picture);

// Region data (RGNDATA): a header, then rectangles.
QPainterPath regionRects(const Rec& r, size_t at, size_t len);
// A Windows metafile's region object: its scans of rectangles.
QPainterPath wmfRegion(const Rec& r);

// A bitmap in a record as a picture no larger than needed for `dest`.
struct Dib {
    QImage image;
    uint32_t width = 0, height = 0;   // its own size; the image may be smaller
    bool topDown = false;
};

// The bitmap whose header is at `bmiAt` and bits at `bitsAt` (0: right
// after the header and its colours), decoded for `needed` picture pixels.
Dib readDib(const Rec& r, size_t bmiAt, size_t bitsAt, size_t bitsLen, QSizeF needed, bool alpha);
// `src` in the bitmap's own pixels, y counted from its top (or, with
// `fromBottom` and a bottom-up bitmap, from its bottom), into the decoded image's.
QRectF sourceIn(const Dib& d, QRectF src, bool fromBottom);

} // namespace zorva::codecs::metafile
