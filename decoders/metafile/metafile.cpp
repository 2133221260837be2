// Windows metafiles (WMF) and enhanced metafiles (EMF), played record by
// record onto a QPainter over the picture at the size asked for, keeping the
// drawing state as GDI keeps it: saved states, the object table, mapping,
// the world transform, paths and clipping. Every record is read through
// checks against its own length (and libUEMF's for enhanced ones) before
// anything in it is used.
//
//   records   a record's bytes, read through checks
//   objects   pens, brushes, fonts, regions and bitmaps, as both formats make them
//   dcstate   the device context: state, saved states, object table, mapping
//   player    the drawing: paths, clipping, shapes, text, bitmaps
//   canvas    where the drawing goes: Qt's painter, or only measured
//   emf, wmf  the records of each format, played
//   emfplus   EMF+ records in an enhanced metafile's comments, played
//   trace     a line for each record played, for reading by hand
#include "decoders/metafile/metafile.h"
#include "decoders/metafile/emf.h"
#include "decoders/metafile/wmf.h"
#include "decoders/protocol/emfheader.h"

#include <QImage>
#include <QPainter>

#include <atomic>
#include <cstring>

namespace zorva::codecs {

using metafile::Player;

namespace {

std::atomic<std::FILE*> traceTo{nullptr};

template <typename Play>
Image paint(uint32_t w, uint32_t h, uint32_t backdrop, Play play)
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
    img.fill(qAlpha(backdrop) == 255 ? QColor::fromRgb(backdrop) : QColor(Qt::transparent));
    // 96 per inch: point sizes are pixel sizes times 72 / 96.
    img.setDotsPerMeterX(3780);
    img.setDotsPerMeterY(3780);
    bool ok;
    {
        QPainter p(&img);
        p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        Budget budget;
        metafile::PaintCanvas canvas(p, QSizeF(w, h), budget);
        Player pl(canvas, budget, QSizeF(w, h));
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

void traceMetafiles(std::FILE* out) { traceTo = out; }

Info probeWmf(Bytes b)
{
    Info out;
    out.kind = Kind::Wmf;
    metafile::WmfLayout l;
    QRectF frame;
    if (!metafile::wmfFrame(b, l, frame, out))
        out.fault = Fault::Damaged;
    return out;
}

Image decodeWmf(Bytes b, uint32_t w, uint32_t h, uint32_t backdrop)
{
    Info info;
    metafile::WmfLayout l;
    QRectF frame;
    if (!metafile::wmfFrame(b, l, frame, info)) {
        Image out;
        out.fault = Fault::Damaged;
        return out;
    }
    clampTarget(info.width, info.height, w, h);
    return paint(w, h, backdrop, [&](Player& pl) {
        pl.setWindowFillsPicture(true);
        pl.setViewportPlaces(true);
        pl.setWindowOrg(frame.x(), frame.y());
        pl.setWindowExt(frame.width(), frame.height());
        return metafile::playWmf(b, l, pl, metafile::Trace(traceTo));
    });
}

Image decodeEmf(Bytes b, uint32_t w, uint32_t h, uint32_t backdrop)
{
    const Info info = probeEmf(b);
    wire::EmfHeader head;
    if (info.fault != Fault::None || !wire::readEmfHeader(b.data, b.size, head)) {
        Image out;
        out.fault = info.fault != Fault::None ? info.fault : Fault::Damaged;
        return out;
    }
    clampTarget(info.width, info.height, w, h);
    return paint(w, h, backdrop, [&](Player& pl) {
        // The frame, in the reference device's pixels, fills the picture.
        const double x0 = head.frame[0] / 100.0 * head.pxPerMmX, y0 = head.frame[1] / 100.0 * head.pxPerMmY;
        const double fw = (head.frame[2] - head.frame[0]) / 100.0 * head.pxPerMmX;
        const double fh = (head.frame[3] - head.frame[1]) / 100.0 * head.pxPerMmY;
        pl.setDevicePixelsPerMm(head.pxPerMmX, head.pxPerMmY);
        pl.setDevice(QTransform::fromTranslate(-x0, -y0) * QTransform::fromScale(w / fw, h / fh));
        return metafile::playEmf(b, pl, metafile::Trace(traceTo));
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

Image decodeWithMetafiles(Bytes b, Kind kind, uint32_t w, uint32_t h, uint32_t backdrop)
{
    switch (kind) {
    case Kind::Wmf: return decodeWmf(b, w, h, backdrop);
    case Kind::Emf: return decodeEmf(b, w, h, backdrop);
    default: return decode(b, kind, w, h);
    }
}

} // namespace zorva::codecs
