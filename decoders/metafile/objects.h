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

#include <memory>
#include <vector>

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
    bool symbols = false;   // a face whose codes show other characters (symbols.h)
};

// A logical palette: shared by the object table and the states that
// selected it, as a change to its entries shows in both.
using Palette = std::shared_ptr<std::vector<QRgb>>;
// The twenty colours a device context has before a palette is selected.
const std::vector<QRgb>& defaultPalette();
// `count` palette entries at `at`: red, green, blue and flags.
std::vector<QRgb> paletteEntries(const Rec& r, size_t at, size_t count);
// `entries` into `p` from `start` on, as far as it reaches.
void setPaletteEntries(std::vector<QRgb>* p, size_t start, const std::vector<QRgb>& entries);
void resizePalette(std::vector<QRgb>* p, size_t count);

struct Object {
    enum Kind {
        None,
        PenKind,
        BrushKind,
        FontKind,
        RegionKind,
        PaletteKind,
        Other
    } kind
        = None;
    Pen pen;
    Brush brush;
    Font font;
    QPainterPath region;   // logical units (metafile regions)
    Palette palette;

    static Object of(Pen p);
    static Object of(Brush b);
    static Object of(Font f);
    static Object ofRegion(QPainterPath logical);
    static Object of(std::vector<QRgb> palette);
};

// `extended`: an ExtCreatePen pen, cosmetic unless it says geometric;
// otherwise one whose width 0 alone makes it cosmetic.
Pen makePen(uint32_t style, double width, uint32_t color, bool extended);
Brush makeBrush(uint32_t style, uint32_t color, uint32_t hatch);
// `i`: a stock object's index, U_STOCK_OBJECT set.
Brush stockBrush(uint32_t i);
// A brush of a bitmap: grey where the bitmap is not read.
Brush patternBrush();
Brush patternBrush(const Rec& r, size_t bmiAt, size_t bitsAt, size_t bitsLen, const std::vector<QRgb>* indexed = nullptr);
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
// With `indexed`, its colours are 16-bit indexes into that palette.
Dib readDib(const Rec& r, size_t bmiAt, size_t bitsAt, size_t bitsLen, QSizeF needed, bool alpha,
            const std::vector<QRgb>* indexed = nullptr);
// A device-dependent bitmap of the oldest Windows metafiles (BITMAP16) at
// `at`: a one-bit one shows `zero` and `one`, a four-bit one the sixteen
// colours of its time, an eight-bit one the system palette about `palette`.
// Its rows at `bitsAt`, or right after its header when 0. Null when it is
// damaged or its rows run past the record.
QImage readBitmap16(const Rec& r, size_t at, QColor zero, QColor one, const std::vector<QRgb>& palette, size_t bitsAt = 0);

// `src` in the bitmap's own pixels, y counted from its top (or, with
// `fromBottom` and a bottom-up bitmap, from its bottom), into the decoded image's.
QRectF sourceIn(const Dib& d, QRectF src, bool fromBottom);

} // namespace zorva::codecs::metafile
