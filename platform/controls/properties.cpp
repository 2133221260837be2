#include "platform/controls/properties.h"

#include <QAbstractScrollArea>
#include <QGuiApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QImageReader>
#include <QResource>
#include <QtEndian>
#include <cstring>

namespace zorva {

namespace {
const char* const BackProp = "BackColor";
const char* const ForeProp = "ForeColor";
} // namespace

void setBackColor(QWidget* w, Color c)
{
    w->setProperty(BackProp, uint(c));
    QPalette p = w->palette();
    const QColor q = toQColor(c);
    p.setColor(QPalette::Window, q);
    p.setColor(QPalette::Button, q);
    p.setColor(QPalette::Base, q);
    w->setPalette(p);
    w->setAutoFillBackground(true);
    w->update();
}

void setForeColor(QWidget* w, Color c)
{
    w->setProperty(ForeProp, uint(c));
    QPalette p = w->palette();
    const QColor q = toQColor(c);
    p.setColor(QPalette::WindowText, q);
    p.setColor(QPalette::ButtonText, q);
    p.setColor(QPalette::Text, q);
    w->setPalette(p);
    w->update();
}

Color backColor(const QWidget* w)
{
    const QVariant v = w->property(BackProp);
    if (v.isValid())
        return Color(v.toUInt());
    // Editors and lists show their Base colour; everything else its Window colour.
    const bool editor = qobject_cast<const QAbstractScrollArea*>(w) || qobject_cast<const QComboBox*>(w);
    return fromQColor(w->palette().color(editor ? QPalette::Base : QPalette::Window));
}

Color foreColor(const QWidget* w)
{
    const QVariant v = w->property(ForeProp);
    return v.isValid() ? Color(v.toUInt()) : fromQColor(w->palette().color(QPalette::WindowText));
}

QFont toQFont(const Font& f)
{
    QFont q(f.face);
    q.setPointSizeF(f.points);
    q.setBold(f.bold);
    q.setItalic(f.italic);
    // The era's dialog faces ran narrower than their substitute (Arial's
    // widths): condensed to match, captions fit the boxes they were made for.
    const QString face = f.face.toLower();
    if (face == QLatin1String("ms sans serif") || face == QLatin1String("microsoft sans serif")
        || face == QLatin1String("tahoma"))
        q.setStretch(92);
    return q;
}

void setControlFont(QWidget* w, const Font& f)
{
    w->setFont(toQFont(f));
}

QCursor suitePointer()
{
    static const QPixmap image = loadImage(QStringLiteral(":/platform/pointer.png"));
    if (image.isNull())
        return QCursor(Qt::ArrowCursor);
    return QCursor(image, 6, 7);
}

void setPointer(QWidget* w, Pointer p)
{
    QCursor cursor;
    switch (p) {
    case Pointer::Default: return;
    case Pointer::Arrow:
    case Pointer::CustomNoImage: cursor = QCursor(Qt::ArrowCursor); break;
    case Pointer::Custom: cursor = suitePointer(); break;
    }
    w->setCursor(cursor);
    // Editors show their text cursor over their viewport unless told otherwise.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(w))
        area->viewport()->setCursor(cursor);
}

namespace {

// Read by the name's suffix: probing every image plugin costs start-up time.
QPixmap readImage(const QString& file)
{
    // A picture of a first window is there decoded as well (the build's
    // ZORVA_STARTUP_PICTURES): no decoder and no image plugin is needed.
    if (file.startsWith(QLatin1Char(':'))) {
        const QResource pixels(file + QStringLiteral(".pixels"));
        if (pixels.isValid() && pixels.compressionAlgorithm() == QResource::NoCompression) {
            QImage decoded = imageFromPixels(QByteArrayView(pixels.data(), pixels.size()));
            if (!decoded.isNull())
                return QPixmap::fromImage(std::move(decoded));
        }
    }
    QImageReader reader(file, QFileInfo(file).suffix().toLatin1());
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

// On a screen of twice the density, "name@2x.png" beside the picture is the
// same drawing at twice the size; drawn at the picture's own size, it is sharp.
QPixmap readForScreen(const QString& resource)
{
    if (qApp && qApp->devicePixelRatio() > 1.0) {
        const QFileInfo info(resource);
        const QString twice = info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral("@2x.") + info.suffix();
        if (QFileInfo::exists(twice)) {
            QPixmap p = readImage(twice);
            if (!p.isNull()) {
                p.setDevicePixelRatio(2.0);
                return p;
            }
        }
    }
    return readImage(resource);
}

} // namespace

QImage imageFromPixels(QByteArrayView bytes)
{
    constexpr qsizetype Header = 16;
    if (bytes.size() < Header || !bytes.startsWith("ZPX1"))
        return {};
    const auto number = [&](int i) { return qFromLittleEndian<quint32>(bytes.data() + 4 + 4 * i); };
    const quint32 width = number(0), height = number(1), format = number(2);
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied)
        return {};
    if (width == 0 || height == 0 || width > 16384 || height > 16384
        || quint64(bytes.size() - Header) != quint64(width) * height * 4)
        return {};
    const auto* rows = reinterpret_cast<const uchar*>(bytes.data() + Header);
    // Read where they are: no copy to allocate and fill before the window
    // shows, and the pages are read when it is painted. A picture that is
    // changed later is copied then (the image is read-only).
    if (quintptr(rows) % alignof(quint32) == 0)
        return QImage(rows, int(width), int(height), int(width) * 4, static_cast<QImage::Format>(format));
    QImage image(int(width), int(height), static_cast<QImage::Format>(format));
    if (image.isNull())
        return {};
    for (int y = 0; y < image.height(); ++y, rows += width * 4)
        std::memcpy(image.scanLine(y), rows, width * 4);
    return image;
}

QPixmap loadImage(const QString& resource, std::optional<Color> mask)
{
    QPixmap p = readForScreen(resource);
    if (p.isNull())
        p = QPixmap(resource);
    if (p.isNull() || !mask)
        return p;
    p.setMask(p.createMaskFromColor(toQColor(*mask), Qt::MaskInColor));
    return p;
}

QString withoutAccessKey(const QString& caption)
{
    QString out;
    out.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&') && i + 1 < caption.size()) {
            ++i;
        }
        out += caption[i];
    }
    return out;
}

} // namespace zorva
