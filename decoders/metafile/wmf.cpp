#include "decoders/metafile/wmf.h"

#include <algorithm>
#include <cmath>

#include <utility>

#include <uwmf.h>

namespace zorva::codecs::metafile {

namespace {

// What a placeable metafile begins with.
constexpr uint32_t PlaceableKey = 0x9AC6CDD7u;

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

// The records from start to their end, each with its index; false when one
// runs past the file or no end record comes.
template <typename Fn>
bool eachWmfRecord(Bytes b, size_t at, Fn fn, const Trace& trace = Trace())
{
    for (size_t index = 0; at + 6 <= b.size; ++index) {
        const Rec r{b.data + at, b.size - at};
        const uint64_t size = uint64_t(r.u32(0)) * 2;
        const int type = wmrType(r.u16(4));
        if (size < 6 || size > b.size - at) {
            trace.wmf(index, type, size, size < 6 ? "a size no record has" : "runs past the end of the file");
            return false;
        }
        if (type == U_WMR_EOF) {
            trace.wmf(index, type, size);
            return true;
        }
        fn(Rec{b.data + at, size_t(size)}, type, index);
        at += size_t(size);
    }
    return false;
}

// Why the record was not played; null when it was.
const char* playWmfRecord(Player& pl, const Rec& rec, int type)
{
    State& s = pl.s();
    const size_t P = U_SIZE_METARECORD;   // the parameters
    auto w = [&](size_t i) { return rec.i16(P + i * 2); };
    auto uw = [&](size_t i) { return rec.u16(P + i * 2); };
    auto dw = [&](size_t i) { return rec.u32(P + i * 2); };
    // A blit's rectangles after its raster operation: rop, [srcH, srcW,]
    // ySrc, xSrc, [destH, destW | h, w], yDest, xDest.
    auto blitRects = [&](bool stretch) {
        return stretch ? std::pair(QRectF(w(9), w(8), w(7), w(6)), QRectF(w(5), w(4), w(3), w(2)))
                       : std::pair(QRectF(w(7), w(6), w(5), w(4)), QRectF(w(3), w(2), w(5), w(4)));
    };
    // A blit without a bitmap: its raster operation over the destination.
    auto patBlt = [&](bool stretch) {
        const size_t o = stretch ? 7 : 5;
        pl.patBlt(QRectF(w(o + 3), w(o + 2), w(o + 1), w(o)), dw(0));
    };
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
    case U_WMR_SETTEXTCHAREXTRA: s.charExtra = w(0); break;
    case U_WMR_SETTEXTJUSTIFICATION: {   // the count of breaks, the extra space over them
        s.breakCount = uw(0);
        s.breakExtra = s.breakCount ? w(1) : 0;
        break;
    }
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
    case U_WMR_SETVIEWPORTORG: pl.setViewportOrg(w(1), w(0)); break;
    case U_WMR_SETVIEWPORTEXT: pl.setViewportExt(w(1), w(0)); break;
    case U_WMR_OFFSETVIEWPORTORG: pl.setViewportOrg(s.vpOrg.x() + w(1), s.vpOrg.y() + w(0)); break;
    case U_WMR_SCALEVIEWPORTEXT: {   // as the window's
        if (w(0) && w(2))
            pl.setViewportExt(s.vpExt.x() * w(3) / w(2), s.vpExt.y() * w(1) / w(0));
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
    case U_WMR_CREATEPENINDIRECT: pl.add(Object::of(makePen(uw(0), w(1), dw(3), false))); break;
    case U_WMR_CREATEBRUSHINDIRECT: pl.add(Object::of(makeBrush(uw(0), dw(1), uw(3)))); break;
    case U_WMR_DIBCREATEPATTERNBRUSH:
        pl.add(Object::of(uw(0) != U_BS_PATTERN ? patternBrush(rec, P + 4, 0, 0, pl.indexedBy(uw(1))) : patternBrush()));
        break;
    case U_WMR_CREATEFONTINDIRECT: pl.add(Object::of(readFont(rec, P, false))); break;
    case U_WMR_CREATEREGION: pl.add(Object::ofRegion(wmfRegion(rec))); break;
    case U_WMR_CREATEPALETTE: pl.add(Object::of(paletteEntries(rec, P + 4, uw(1)))); break;   // start, count, entries
    case U_WMR_SELECTPALETTE: {
        if (const Object* o = pl.object(uw(0)); o && o->kind == Object::PaletteKind)
            pl.select(*o);
        break;
    }
    case U_WMR_SETPALENTRIES:
    case U_WMR_ANIMATEPALETTE: setPaletteEntries(pl.selectedPalette(), uw(0), paletteEntries(rec, P + 4, uw(1))); break;
    case U_WMR_RESIZEPALETTE: resizePalette(pl.selectedPalette(), uw(0)); break;
    case U_WMR_REALIZEPALETTE: break;   // the picture has no device palette to map to
    case U_WMR_CREATEPATTERNBRUSH: {   // a bitmap's header, 18 bytes unused, its rows
        Brush b = patternBrush();
        const QImage img = readBitmap16(rec, P, s.textColor, s.bkColor, pl.palette(), P + 32);
        if (!img.isNull() && img.width() <= 256 && img.height() <= 256)
            b.pattern = img;
        pl.add(Object::of(b));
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
        pl.paintRegion(region->region, b, type == U_WMR_FRAMEREGION ? std::optional(QSizeF(w(3), w(2))) : std::nullopt);
        break;
    }
    case U_WMR_TEXTOUT: {   // TextOut: count, text, y, x
        const uint16_t n = uw(0);
        const size_t padded = (size_t(n) + 1) & ~size_t(1);
        if (!rec.has(P + 2, padded + 4))
            break;
        const QString str = text(rec, P + 2, n, false);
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
        const QString str = text(rec, at, n, false);
        at += (size_t(n) + 1) & ~size_t(1);
        std::vector<double> dx;
        if (n && rec.n >= at + size_t(n) * 2)
            dx = advances(rec, at, n, true);
        pl.text(ref, str, dx, options, rect);
        break;
    }
    case U_WMR_STRETCHDIB: {   // StretchDIB: rop, usage, srcH, srcW, ySrc, xSrc, destH, destW, yDest, xDest, bitmap
        const QRectF dest(w(10), w(9), w(8), w(7));
        const QRectF src(w(6), w(5), w(4), w(3));
        const Dib d = readDib(rec, P + 22, 0, 0, pixelsOf(pl, dest), false, pl.indexedBy(uw(2)));
        pl.bitmap(dest, d.image, sourceIn(d, src, true), dw(0));
        break;
    }
    case U_WMR_DIBSTRETCHBLT:
    case U_WMR_DIBBITBLT: {   // DIB stretch and bit blits, with or without a bitmap
        const bool stretch = type == U_WMR_DIBSTRETCHBLT;
        const size_t params = stretch ? 10 : 8;   // before the bitmap
        if (words < params + 1 || (stretch ? words == 11 : words == 9)) {
            patBlt(stretch);
            break;
        }
        const auto [dest, src] = blitRects(stretch);
        const Dib d = readDib(rec, P + params * 2, 0, 0, pixelsOf(pl, dest), false);
        pl.bitmap(dest, d.image, sourceIn(d, src, false), dw(0));
        break;
    }
    case U_WMR_BITBLT:
    case U_WMR_STRETCHBLT: {   // the oldest blits: a device-dependent bitmap, or none
        const bool stretch = type == U_WMR_STRETCHBLT;
        // Without a bitmap the record is as long as its function's high byte says.
        if (words == (stretch ? 11u : 9u)) {
            patBlt(stretch);
            break;
        }
        const auto [dest, src] = blitRects(stretch);   // then the bitmap
        const QImage img = readBitmap16(rec, P + (stretch ? 20 : 16), s.textColor, s.bkColor, pl.palette());
        if (img.isNull())
            return "its bitmap is damaged";
        pl.bitmap(dest, img, src, dw(0));
        break;
    }
    case U_WMR_SETDIBTODEV: {   // SetDIBitsToDevice
        const QRectF dest(w(8), w(7), w(6), w(5));
        const QRectF src(w(4), w(3), w(6), w(5));
        const Dib d = readDib(rec, P + 18, 0, 0, pixelsOf(pl, dest), false, pl.indexedBy(uw(0)));
        pl.bitmap(dest, d.image, sourceIn(d, src, true), U_SRCCOPY);
        break;
    }
    default: return type < 0 ? "no record has this function" : "not drawn yet";
    }
    return nullptr;
}

} // namespace

bool playWmf(Bytes b, const WmfLayout& l, Player& pl, const Trace& trace, bool* sawWindow)
{
    return eachWmfRecord(
        b, l.records,
        [&](const Rec& r, int type, size_t index) {
        if (sawWindow && type == U_WMR_SETWINDOWEXT)
            *sawWindow = true;
            // Past its budget the picture is returned as drawn so far.
        if (pl.budget().exhausted())
            trace.wmf(index, type, r.n, "the picture's budget of work is spent");
        else
            trace.wmf(index, type, r.n, playWmfRecord(pl, r, type));
    },
        trace);
}

bool wmfFrame(Bytes b, WmfLayout& l, QRectF& frame, Info& info)
{
    if (!readWmfLayout(b, l))
        return false;
    double wHi, hHi;
    if (l.placeable) {
        if (!l.inch || l.box.width() == 0 || l.box.height() == 0)
            return false;
        if (!eachWmfRecord(b, l.records, [](const Rec&, int, size_t) {}))
            return false;
        frame = l.box;
        wHi = std::fabs(l.box.width()) * 2540.0 / l.inch;
        hHi = std::fabs(l.box.height()) * 2540.0 / l.inch;
    } else {
        // A plain metafile's picture is its window, or what its records draw,
        // at 1440 units per inch.
        Budget budget;
        MeasureCanvas canvas;
        Player measure(canvas, budget, QSizeF(1, 1));
        measure.setWindowFillsPicture(true);
        bool sawWindow = false;
        if (!playWmf(b, l, measure, Trace(), &sawWindow))
            return false;
        if (sawWindow)
            frame = QRectF(measure.s().winOrg, QSizeF(measure.s().winExt.x(), measure.s().winExt.y()));
        else
            frame = canvas.measured();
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

} // namespace zorva::codecs::metafile
