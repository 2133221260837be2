/*
 * Plays an enhanced metafile's records in file order into a Player, walking the buffer by each
 * record's declared size until the EOF record. A size or type no record can have stops playback,
 * while a bad single record is only traced and skipped. Each record passes gates before it is
 * decoded: the work budget, EMF+ handling, a minimum length and libUEMF's own safety check. EMF+
 * comments go to one EmfPlus, created at the first one; while it hides GDI drawing, the other
 * records are skipped. Every record that is played or skipped gets one trace call, with a reason
 * when it is not drawn.
 */
#include "decoders/metafile/emf.h"
#include "decoders/metafile/emfplus.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include <uemf_safe.h>

namespace zorva::codecs::metafile {

namespace {

// ModifyWorldTransform's mode that sets the transform, which libUEMF leaves unnamed.
constexpr uint32_t MwtSet = 4;

// How much of a record libUEMF's check reads before it weighs the reads
// against the record's size: a region record's data header, a text record's
// offDx. A shorter record is not handed to it: at the end of the file it
// would read past the buffer. (libUEMF is not instrumented, so the fuzzer
// cannot see its reads.)
size_t uemfReadsAtLeast(uint32_t type, const Rec& rec)
{
    // Zero means the record needs no length check before libUEMF's.
    switch (type) {
    case U_EMR_FILLRGN: return U_SIZE_EMRFILLRGN + U_SIZE_RGNDATAHEADER;
    case U_EMR_FRAMERGN: return U_SIZE_EMRFRAMERGN + U_SIZE_RGNDATAHEADER;
    case U_EMR_INVERTRGN:
    case U_EMR_PAINTRGN: return U_SIZE_EMRINVERTRGN + U_SIZE_RGNDATAHEADER;
    case U_EMR_EXTSELECTCLIPRGN: return U_SIZE_EMREXTSELECTCLIPRGN + U_SIZE_RGNDATAHEADER;
    case U_EMR_EXTTEXTOUTA:
    case U_EMR_EXTTEXTOUTW:
        // The fixed text record, the bounds rectangle unless the options at offset 52 leave it
        // out, and the offDx field that follows.
        return U_SIZE_EMREXTTEXTOUTA + (rec.u32(52) & U_ETO_NO_RECT ? 0 : sizeof(U_RECTL)) + sizeof(U_OFFDX);
    default: return 0;
    }
}

} // namespace

// Returns true only on reaching the EOF record. Damage, a rejected header, or data that ends first
// all return false, keeping whatever was drawn by then.
bool playEmf(Bytes b, Player& pl, const Trace& trace)
{
    size_t at = 0;
    std::unique_ptr<EmfPlus> plus;   // at the first EMF+ records
    // Eight bytes are needed to read a record's type and size.
    for (size_t index = 0; at + 8 <= b.size; ++index) {
        const Rec r{b.data + at, std::min<size_t>(b.size - at, 0xFFFFFFFFu)};
        const uint32_t type = r.u32(0), size = r.u32(4);
        // A size below 8, not a multiple of 4, or past the end of the buffer makes the rest
        // unreadable, so playback stops here.
        if (size < 8 || size % 4 || size > b.size - at) {
            trace.emf(index, type, size, size > b.size - at ? "runs past the end of the file" : "a size no record has");
            return false;
        }
        // From here every read is bounded by this record's own size.
        const Rec rec{b.data + at, size};
        at += size;
        if (type == U_EMR_EOF) {
            trace.emf(index, type, size);
            return true;
        }
        // A type no writer ever wrote is not a record: the file is damaged.
        if (type < U_EMR_MIN || type > U_EMR_MAX) {
            trace.emf(index, type, size, "no record has this type");
            return false;
        }
        // After at += size, at equals size only for the record at offset 0, so any later header is
        // skipped.
        if (type == U_EMR_HEADER && at != size) {
            trace.emf(index, type, size, "a second header");
            continue;
        }
        // Past its budget the picture is returned as drawn so far.
        if (pl.budget().exhausted()) {
            trace.emf(index, type, size, "the picture's budget of work is spent");
            continue;
        }
        // EMF+ records, and the GDI records that only stand in for them.
        if (type == U_EMR_COMMENT && size >= 16 && rec.u32(12) == EmfPlus::Identifier) {
            // While only measuring, painter() is null.
            if (!plus)
                plus = std::make_unique<EmfPlus>(pl.canvas().painter(), pl.device(), pl.picture(), pl.budget());
            trace.emf(index, type, size);
            plus->play(rec.bytes().sub(16, std::max<uint32_t>(rec.u32(8), 4) - 4), trace, index);
            continue;
        }
        if (plus && plus->hidesGdi()) {
            trace.emf(index, type, size, "stands in for EMF+ drawing");
            continue;
        }
        // A clip reset by an empty region is whole in its fixed part, which
        // is read here through its own checks.
        const bool clipReset = type == U_EMR_EXTSELECTCLIPRGN && size >= U_SIZE_EMREXTSELECTCLIPRGN && rec.u32(8) == 0;
        // A short record is skipped; only the header's own failure below stops playback.
        if (size < uemfReadsAtLeast(type, rec) && !clipReset) {
            trace.emf(index, type, size, "too short");
            continue;
        }
        // libUEMF's own checks of every count and offset the record holds
        // (it has none for justification, and says so on the standard error:
        // two numbers read here through the record's own checks).
        const bool ownChecks = clipReset || type == U_EMR_SETTEXTJUSTIFICATION;
        if (!ownChecks && !U_emf_record_safe(reinterpret_cast<const char*>(rec.p))) {
            trace.emf(index, type, size, "fails libUEMF's checks");
            if (type == U_EMR_HEADER)
                return false;
            continue;
        }
        const char* skipped = nullptr;
        State& s = pl.s();
        // Two 32-bit signed integers at o, as x then y.
        auto pt = [&](size_t o) { return QPointF(rec.i32(o), rec.i32(o + 4)); };
        switch (type) {
        case U_EMR_HEADER: {
            // The description must lie in the header, as its count says.
            const uint32_t chars = rec.u32(60), offset = rec.u32(64);
            // The description is 16-bit characters, so dividing the remaining bytes by 2 avoids
            // overflowing chars × 2. Example: size 108 and offset 100 allow up to 4 characters.
            if (chars && (offset > size || chars > (size - offset) / 2)) {
                trace.emf(index, type, size, "its description lies outside it");
                return false;
            }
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
            // The 16-bit variants all have higher type numbers than the 32-bit ones, so one
            // comparison tells them apart. The point count is at 24 and the points start at 28.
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
            // n is the polygon count and total the declared point count. The per-polygon counts
            // start at 32, and the points follow them.
            const uint32_t n = rec.u32(24), total = rec.u32(28);
            // Checks that the counts array can fit in the record before it is read.
            if (uint64_t(n) * 4 > size)
                break;
            std::vector<QPolygonF> polys;
            size_t p = 32 + size_t(n) * 4;
            uint64_t sum = 0;
            for (uint32_t i = 0; i < n; ++i) {
                const uint32_t c = rec.u32(32 + size_t(i) * 4);
                sum += c;
                // Polygons whose counts run past total are dropped, and so are all after them.
                if (sum > total)
                    break;
                polys.push_back(points(rec, p, c, small));
                // Example: 32-bit points with counts 3 and 4 put the first polygon at 40 and the
                // second at 40 + 3 × 8 = 64.
                p += size_t(c) * (small ? 4 : 8);
            }
            // If any read fell outside the record, nothing is drawn.
            if (!rec.bad)
                pl.polyPolygon(polys, type == U_EMR_POLYPOLYGON || type == U_EMR_POLYPOLYGON16);
            break;
        }
        case U_EMR_POLYDRAW:
        case U_EMR_POLYDRAW16: {
            const bool small = type == U_EMR_POLYDRAW16;
            const uint32_t n = rec.u32(24);
            const QPolygonF p = points(rec, 28, n, small);
            // One type byte per point, right after the points.
            const size_t types = 28 + size_t(n) * (small ? 4 : 8);
            if (p.size() != qsizetype(n) || !rec.has(types, n))
                break;
            for (uint32_t i = 0; i < n; ++i) {
                const uint8_t t = rec.u8(types + i);
                const qsizetype k = qsizetype(i);
                const uint8_t kind = t & (U_PT_LINETO | U_PT_BEZIERTO);
                // A curve takes three points. Any other kind, including a curve with fewer than
                // three points left, starts a new figure at that point.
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
        // The point is at 8 and the colour at 16.
        case U_EMR_SETPIXELV: pl.pixel(pt(8), colorref(rec.u32(16))); break;
        case U_EMR_SETMAPMODE: s.mapMode = int(rec.u32(8)); break;
        case U_EMR_SETBKMODE: s.opaqueBk = rec.u32(8) == U_OPAQUE; break;
        case U_EMR_SETPOLYFILLMODE: s.fill = rec.u32(8) == U_WINDING ? Qt::WindingFill : Qt::OddEvenFill; break;
        case U_EMR_SETROP2: s.rop2 = int(rec.u32(8)); break;
        case U_EMR_SETSTRETCHBLTMODE: s.stretchMode = int(rec.u32(8)); break;
        case U_EMR_SETTEXTALIGN: s.textAlign = int(rec.u32(8)); break;
        case U_EMR_SETTEXTCOLOR: s.textColor = colorref(rec.u32(8)); break;
        case U_EMR_SETTEXTJUSTIFICATION: {   // the extra space, the count of breaks it is spread over
            const int32_t count = rec.i32(12);
            // A count of zero or less clears both values. The extra space is clamped to
            // ±1,000,000.
            s.breakCount = count > 0 ? count : 0;
            s.breakExtra = count > 0 ? std::clamp(rec.i32(8), -1000000, 1000000) : 0;
            break;
        }
        case U_EMR_SETBKCOLOR: s.bkColor = colorref(rec.u32(8)); break;
        case U_EMR_OFFSETCLIPRGN: pl.offsetClip(rec.i32(8), rec.i32(12)); break;
        case U_EMR_MOVETOEX: pl.moveTo(pt(8)); break;
        case U_EMR_EXCLUDECLIPRECT: pl.excludeClip(rectl(rec, 8)); break;
        case U_EMR_INTERSECTCLIPRECT: pl.intersectClip(rectl(rec, 8)); break;
        case U_EMR_SCALEVIEWPORTEXTEX:
        case U_EMR_SCALEWINDOWEXTEX: {
            const int32_t xn = rec.i32(8), xd = rec.i32(12), yn = rec.i32(16), yd = rec.i32(20);
            // Zero denominators are ignored, and so is a result of zero, so neither extent can
            // become zero. Example: winExt.x 1000 scaled by 1/3 becomes 333.33, as the division is
            // done in floating point.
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
            // eM11, eM12, eM21, eM22, eDx and eDy as floats at 8 to 28. The modify mode is at 32.
            const QTransform x(rec.f32(8), rec.f32(12), rec.f32(16), rec.f32(20), rec.f32(24), rec.f32(28));
            if (type == U_EMR_SETWORLDTRANSFORM) {
                pl.setWorld(x);
                break;
            }
            switch (rec.u32(32)) {
            case U_MWT_IDENTITY: pl.setWorld(QTransform()); break;
            // In Qt the left operand applies first, so x comes before the existing world
            // transform.
            case U_MWT_LEFTMULTIPLY: pl.setWorld(x * s.world); break;
            case U_MWT_RIGHTMULTIPLY: pl.setWorld(s.world * x); break;
            case MwtSet: pl.setWorld(x); break;
            default: break;
            }
            break;
        }
        case U_EMR_SELECTOBJECT: {
            const uint32_t i = rec.u32(8);
            // The stock flag is the top bit. Otherwise the index must name a filled table slot, or
            // the selection is ignored.
            if (i & U_STOCK_OBJECT)
                pl.selectStock(i);
            else if (const Object* o = pl.object(i))
                pl.select(*o);
            break;
        }
        case U_EMR_CREATEPEN: {
            // The index is at 8, the style at 12, the width's x at 16 and the colour at 24.
            pl.put(rec.u32(8), Object::of(makePen(rec.u32(12), rec.i32(16), rec.u32(24), false)));
            break;
        }
        case U_EMR_EXTCREATEPEN: {
            const uint32_t style = rec.u32(28);
            Pen pen = makePen(style, rec.u32(32), rec.u32(40), true);
            // A pen drawn with a null brush draws nothing.
            if (rec.u32(36) == U_BS_NULL)
                pen.style = U_PS_NULL;
            if ((style & U_PS_STYLE_MASK) == U_PS_USERSTYLE) {
                // At most 64 dash lengths are taken, and reading stops at the record's end.
                const uint32_t n = std::min<uint32_t>(rec.u32(48), 64);
                for (uint32_t i = 0; i < n && rec.has(52 + size_t(i) * 4, 4); ++i)
                    pen.user << double(rec.u32(52 + size_t(i) * 4));
            }
            pl.put(rec.u32(8), Object::of(std::move(pen)));
            break;
        }
        case U_EMR_CREATEBRUSHINDIRECT: pl.put(rec.u32(8), Object::of(makeBrush(rec.u32(12), rec.u32(16), rec.u32(20)))); break;
        case U_EMR_CREATEMONOBRUSH:
        case U_EMR_CREATEDIBPATTERNBRUSHPT:
            // The colour usage at 12 decides whether the pattern's colours index the selected
            // palette.
            pl.put(rec.u32(8), Object::of(patternBrush(rec, rec.u32(16), rec.u32(24), rec.u32(28), pl.indexedBy(rec.u32(12)))));
            break;
        case U_EMR_DELETEOBJECT: pl.remove(rec.u32(8)); break;
        case U_EMR_CREATEPALETTE: pl.put(rec.u32(8), Object::of(paletteEntries(rec, 16, rec.u16(14)))); break;
        case U_EMR_SELECTPALETTE: {
            const uint32_t i = rec.u32(8);
            if (i == U_DEFAULT_PALETTE)
                pl.selectStock(i);
            else if (const Object* o = pl.object(i); o && o->kind == Object::PaletteKind)
                pl.select(*o);
            break;
        }
        case U_EMR_SETPALETTEENTRIES: setPaletteEntries(pl.paletteAt(rec.u32(8)), rec.u32(12), paletteEntries(rec, 20, rec.u32(16))); break;
        case U_EMR_RESIZEPALETTE: resizePalette(pl.paletteAt(rec.u32(8)), rec.u32(12)); break;
        case U_EMR_REALIZEPALETTE: break;   // the picture has no device palette to map to
        case U_EMR_ANGLEARC: {
            const QPointF c = pt(8);
            // The radius is unsigned; radii past 1e9 and angles that are not finite are dropped.
            // The sweep is clamped to ten full turns either way.
            const double radius = rec.u32(16), a0 = rec.f32(20), sweep = rec.f32(24);
            if (!std::isfinite(a0) || !std::isfinite(sweep) || radius > 1e9)
                break;
            const QRectF box(c.x() - radius, c.y() - radius, 2 * radius, 2 * radius);
            QPainterPath p(s.cur);
            p.arcTo(box, a0, std::clamp(sweep, -3600.0, 3600.0));
            const QList<QPolygonF> line = p.toSubpathPolygons();
            // The path's first vertex is the current position itself. It is dropped because the
            // polyline is drawn from the current position.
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
            // The region data comes after each type's fixed fields: the bounds and size for all
            // three, a brush index at 28 for fill and frame, and frame's width and height at 32
            // and 36.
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
            pl.paintRegion(back.map(region), brush,
                           type == U_EMR_FRAMERGN ? std::optional(QSizeF(rec.i32(32), rec.i32(36))) : std::nullopt);
            break;
        }
        case U_EMR_EXTSELECTCLIPRGN: {
            const uint32_t len = rec.u32(8), mode = rec.u32(12);
            // Copying an empty region removes the clip; any other region is combined by its mode.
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
            // A record with no bitmap paints the destination with the selected brush by its
            // operation.
            if (!cbBmi || !offBmi) {
                pl.patBlt(dest, rop);
                break;
            }
            double cx = dest.width(), cy = dest.height();
            // The stretching variants give the source size at 100 and 104. BitBlt's source is the
            // destination's size scaled by its source transform's m11 and m22, at 52 and 64.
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
            const Dib d = readDib(rec, offBmi, offBits, cbBits, pixelsOf(pl, dest), alpha, pl.indexedBy(rec.u32(80)));
            // The source origin is at 44 and 48. Its size is taken as positive, leaving mirroring
            // to the destination's sign.
            const QRectF src = sourceIn(d, QRectF(rec.i32(44), rec.i32(48), std::fabs(cx), std::fabs(cy)), false);
            double opacity = 1;
            uint32_t how = rop;
            if (type == U_EMR_ALPHABLEND) {
                // Example: a constant alpha of 128 gives an opacity of about 0.502.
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
                // StretchDIBits has its destination size at 72 and 76 and its operation at 68.
                // SetDIBitsToDevice copies at the source's own size with a plain source copy.
                dest.setSize(QSizeF(rec.i32(72), rec.i32(76)));
                rop = rec.u32(68);
            }
            // The bitmap header's size is at 52; a missing header paints with the brush, as for
            // the blits.
            if (!rec.u32(52) || !offBmi) {
                pl.patBlt(dest, rop);
                break;
            }
            const Dib d = readDib(rec, offBmi, offBits, cbBits, pixelsOf(pl, dest), false, pl.indexedBy(rec.u32(64)));
            pl.bitmap(dest, d.image, sourceIn(d, QRectF(xs, ys, cxs, cys), true), rop);
            break;
        }
        case U_EMR_EXTCREATEFONTINDIRECTW: pl.put(rec.u32(8), Object::of(readFont(rec, 12, true))); break;
        case U_EMR_EXTTEXTOUTA:
        case U_EMR_EXTTEXTOUTW: {
            const bool wide = type == U_EMR_EXTTEXTOUTW;
            const QPointF ref = pt(36);
            const uint32_t n = rec.u32(44), off = rec.u32(48), options = rec.u32(52), offDx = rec.u32(72);
            // The string must lie whole within the record, at 2 bytes per character when wide.
            if (!rec.has(off, size_t(n) * (wide ? 2 : 1)))
                break;
            const QString str = text(rec, off, n, wide);
            std::vector<double> dx;
            // Advances are used only when all n of them are present; otherwise dx stays empty.
            if (offDx && rec.has(offDx, size_t(n) * 4))
                dx = advances(rec, offDx, n, false);
            pl.text(ref, str, dx, int(options), rectl(rec, 56));
            break;
        }
        // A comment that is not EMF+ is traced as skipped.
        case U_EMR_COMMENT: skipped = "a comment that draws nothing"; break;
        case U_EMR_GRADIENTFILL: {
            const uint32_t nv = rec.u32(24), nt = rec.u32(28), mode = rec.u32(32);
            if (!rec.has(36, size_t(nv) * 16))
                break;
            auto vertex = [&](uint32_t i, QPointF& p, QColor& c) {
                const size_t o = 36 + size_t(i) * 16;
                p = QPointF(rec.i32(o), rec.i32(o + 4));
                // Each vertex is 16 bytes: x and y, then 16-bit red, green and blue, of which the
                // top byte is kept, so 0xFF00 gives 255.
                c = QColor(rec.u16(o + 8) >> 8, rec.u16(o + 10) >> 8, rec.u16(o + 12) >> 8);
            };
            const size_t g = 36 + size_t(nv) * 16;
            // The budget is checked for each triangle or rectangle, so one large mesh cannot run
            // past it.
            for (uint32_t i = 0; i < nt && !pl.budget().exhausted(); ++i) {
                if (mode == U_GRADIENT_FILL_TRIANGLE) {
                    if (!rec.has(g + size_t(i) * 12, 12))
                        break;
                    QPolygonF tri;
                    QColor c[3];
                    for (int k = 0; k < 3; ++k) {
                        const uint32_t v = rec.u32(g + size_t(i) * 12 + size_t(k) * 4);
                        // A corner index past the vertex count leaves the triangle short, and it
                        // is not drawn.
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
                    // A rectangle naming a missing vertex is skipped, but data that runs out ends
                    // the mesh.
                    if (a >= nv || z >= nv)
                        continue;
                    QPointF p0, p1;
                    QColor c0, c1;
                    vertex(a, p0, c0);
                    vertex(z, p1, c1);
                    // Modes other than the triangle one and the vertical rectangle one are drawn
                    // as horizontal rectangles.
                    pl.gradientRect(QRectF(p0, p1), c0, c1, mode == U_GRADIENT_FILL_RECT_V);
                }
            }
            break;
        }
        default: skipped = "not drawn yet"; break;
        }
        trace.emf(index, type, size, skipped);
    }
    // The data ran out before an EOF record.
    return false;   // no end record: cut off
}

} // namespace zorva::codecs::metafile
