// Enhanced metafiles: libemf2svg turns the records into SVG, which Qt's SVG
// renderer draws at the size asked for.
#include "codecs.h"

#include <QByteArray>
#include <QString>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdlib>
#include <cstring>
#include <emf2svg.h>
#include <uemf_safe.h>

// libemf2svg ends each font lookup with FcFini(), which tears down the
// fontconfig state that Qt's fonts hold in this same process: fontconfig's
// assertion ends the process, or Qt is left with freed data. The process's
// own empty FcFini takes its place for every library; the state goes when
// the process ends.
extern "C" __attribute__((visibility("default"))) void FcFini(void) {}

namespace zorva::codecs {

namespace {

// The converter writes text as CDATA sections, which Qt's SVG reader drops:
// the same text, escaped, is kept.
QByteArray withoutCdata(const QByteArray& svg)
{
    QByteArray out;
    out.reserve(svg.size());
    qsizetype at = 0;
    for (;;) {
        const qsizetype start = svg.indexOf("<![CDATA[", at);
        if (start < 0)
            break;
        const qsizetype end = svg.indexOf("]]>", start + 9);
        if (end < 0)
            break;
        out += svg.mid(at, start - at);
        out += QString::fromUtf8(svg.mid(start + 9, end - start - 9)).toHtmlEscaped().toUtf8();
        at = end + 3;
    }
    out += svg.mid(at);
    return out;
}

// libemf2svg trusts the offsets and counts inside each record; libUEMF's
// checks that they lie within the record come first, and a file with any
// record that fails them is damaged.
bool recordsSafe(Bytes b)
{
    size_t at = 0;
    while (at + 8 <= b.size) {
        const uint8_t* r = b.data + at;
        const uint32_t type = le32(r);
        const uint32_t size = le32(r + 4);
        if (size < 8 || size % 4 || size > b.size - at)
            return false;
        if (!U_emf_record_safe(reinterpret_cast<const char*>(r)))
            return false;
        // The header's description is converted as its count says, or up to
        // its first NUL when the count is 0; libUEMF checks neither against
        // the record.
        if (type == 1 && size >= 68) {
            const uint32_t chars = le32(r + 60), offset = le32(r + 64);
            if (offset > size || (chars && chars > (size - offset) / 2))
                return false;
            if (!chars) {
                bool ended = false;
                for (uint32_t i = offset; i + 1 < size && !ended; i += 2)
                    ended = r[i] == 0 && r[i + 1] == 0;
                if (!ended)
                    return false;
            }
        }
        at += size;
        if (type == 14)   // EMR_EOF
            return true;
    }
    return false;   // no end record: cut off
}

} // namespace

Image decodeEmf(Bytes b, uint32_t w, uint32_t h)
{
    Image out;
    const Info info = probeEmf(b);
    if (info.fault != Fault::None) {
        out.fault = info.fault;
        return out;
    }
    clampTarget(info.width, info.height, w, h);
    if (uint64_t(w) * h * 8 > memoryLimit()) {
        out.fault = Fault::TooLarge;
        return out;
    }
    if (!recordsSafe(b)) {
        out.fault = Fault::Damaged;
        return out;
    }
    generatorOptions opts{};
    opts.nameSpace = const_cast<char*>("");
    opts.svgDelimiter = true;
    opts.emfplus = true;
    opts.imgWidth = w;
    opts.imgHeight = h;
    char* svg = nullptr;
    size_t svgLength = 0;
    std::vector<char> copy(b.data, b.data + b.size);   // the converter wants a writable buffer
    const int ok = emf2svg(copy.data(), copy.size(), &svg, &svgLength, &opts);
    QByteArray text(svg ? svg : "", svg ? qsizetype(svgLength) : 0);
    std::free(svg);
    text = withoutCdata(text);
    if (!ok || text.isEmpty()) {
        out.fault = Fault::Damaged;
        return out;
    }
    QSvgRenderer renderer(text);
    if (!renderer.isValid()) {
        out.fault = Fault::Damaged;
        return out;
    }
    QImage img(int(w), int(h), QImage::Format_ARGB32_Premultiplied);
    if (img.isNull()) {
        out.fault = Fault::TooLarge;
        return out;
    }
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        renderer.render(&p, QRectF(0, 0, w, h));
    }
    out.width = w;
    out.height = h;
    out.pixels.resize(size_t(w) * h);
    for (uint32_t y = 0; y < h; ++y)
        std::memcpy(&out.pixels[size_t(y) * w], img.constScanLine(int(y)), size_t(w) * 4);
    return out;
}

} // namespace zorva::codecs
