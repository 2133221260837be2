#include "platform/pictures/picture.h"
#include "platform/controls/controls.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <cstring>
#include <limits>

namespace zorva {

namespace {

constexpr double TwipsPerHiMetric = 1440.0 / 2540.0;

double toTwips(double v, ScaleUnit u)
{
    switch (u) {
    case ScaleUnit::Twips: return v;
    case ScaleUnit::Pixels: return v * TwipsPerPixel;
    case ScaleUnit::HiMetric: return v * TwipsPerHiMetric;
    }
    return v;
}

double fromTwips(double v, ScaleUnit u)
{
    switch (u) {
    case ScaleUnit::Twips: return v;
    case ScaleUnit::Pixels: return v / TwipsPerPixel;
    case ScaleUnit::HiMetric: return v / TwipsPerHiMetric;
    }
    return v;
}

// The kinds we read, in the order they are tried. Qt reads more (TGA, WBMP
// and the like), but those have signatures weak enough that a text file could
// pass for one.
const char* const Formats[] = {"png", "jpeg", "gif", "bmp", "ico", "cur"};

quint32 le32(const uchar* p) { return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24; }
quint16 le16(const uchar* p) { return quint16(p[0] | p[1] << 8); }

// Qt's JPEG, GIF and BMP readers fill a cut-off file up with grey or
// nothing and call it a success; these walks find where the data stops.
bool jpegComplete(const uchar* d, qint64 n)
{
    if (n < 4 || d[0] != 0xFF || d[1] != 0xD8)
        return false;
    qint64 i = 2;
    while (i + 1 < n) {
        if (d[i] != 0xFF) {
            // Stray bytes before a marker: the decoder skips them too.
            const void* p = std::memchr(d + i, 0xFF, size_t(n - i));
            if (!p)
                return false;
            i = static_cast<const uchar*>(p) - d;
            continue;
        }
        const uchar m = d[i + 1];
        if (m == 0xFF) {   // fill byte
            ++i;
            continue;
        }
        i += 2;
        if (m == 0xD9)     // end of image
            return true;
        if (m == 0x01 || (m >= 0xD0 && m <= 0xD7))
            continue;
        if (i + 2 > n)
            return false;
        const int len = d[i] << 8 | d[i + 1];
        if (len < 2)
            return false;
        i += len;
        if (m != 0xDA)
            continue;
        // Entropy-coded data runs to the first marker that is not a restart or a stuffed byte.
        for (;;) {
            if (i >= n)
                return false;
            const void* p = std::memchr(d + i, 0xFF, size_t(n - i));
            if (!p)
                return false;
            i = static_cast<const uchar*>(p) - d;
            if (i + 1 >= n)
                return false;
            const uchar x = d[i + 1];
            if (x == 0xFF)
                ++i;
            else if (x == 0x00 || (x >= 0xD0 && x <= 0xD7))
                i += 2;
            else
                break;
        }
    }
    return false;
}

bool skipSubBlocks(const uchar* d, qint64 n, qint64& i)
{
    while (i < n) {
        const int len = d[i++];
        if (len == 0)
            return true;
        i += len;
    }
    return false;
}

bool gifComplete(const uchar* d, qint64 n)
{
    if (n < 13)
        return false;
    qint64 i = 13;
    if (d[10] & 0x80)
        i += 3 * (1 << ((d[10] & 7) + 1));
    bool image = false;
    while (i < n) {
        switch (d[i]) {
        case 0x3B:
            return image;
        case 0x21:
            i += 2;
            if (!skipSubBlocks(d, n, i))
                return false;
            break;
        case 0x2C: {
            if (i + 10 > n)
                return false;
            const uchar f = d[i + 9];
            i += 10;
            if (f & 0x80)
                i += 3 * (1 << ((f & 7) + 1));
            ++i;   // LZW code size
            if (!skipSubBlocks(d, n, i))
                return false;
            image = true;
            break;
        }
        default:
            return false;
        }
    }
    // Some writers leave out the trailer; whole images before it are enough.
    return image && i == n;
}

bool bmpComplete(const uchar* d, qint64 n)
{
    if (n < 26)
        return false;
    const qint64 offBits = le32(d + 10);
    const quint32 header = le32(d + 14);
    qint64 width, height;
    int bpp;
    quint32 compression = 0, sizeImage = 0;
    if (header == 12) {
        width = le16(d + 18);
        height = le16(d + 20);
        bpp = le16(d + 24);
    } else {
        if (n < 38)
            return false;
        width = qint32(le32(d + 18));
        height = qint32(le32(d + 22));
        bpp = le16(d + 28);
        compression = le32(d + 30);
        sizeImage = le32(d + 34);
    }
    qint64 need;
    if (compression == 0 || compression == 3 || compression == 6)
        need = offBits + (qAbs(width) * bpp + 31) / 32 * 4 * qAbs(height);
    else
        need = offBits + qMax<qint64>(sizeImage, 1);
    return n >= need;
}

bool complete(const QByteArray& format, const uchar* d, qint64 n)
{
    if (format == "jpeg")
        return jpegComplete(d, n);
    if (format == "gif")
        return gifComplete(d, n);
    if (format == "bmp")
        return bmpComplete(d, n);
    return true;   // PNG and icon readers report a cut-off file themselves
}

// The size a header claims, read here because Qt's readers refuse some
// large sizes outright, which would pass a bomb off as a damaged file.
QSize claimedSize(const QByteArray& format, const uchar* d, qint64 n)
{
    auto be32 = [](const uchar* p) { return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]); };
    auto clamp = [](qint64 v) { return int(qMin<qint64>(v, std::numeric_limits<int>::max())); };
    if (format == "png" && n >= 24)
        return QSize(clamp(be32(d + 16)), clamp(be32(d + 20)));
    if (format == "gif" && n >= 10)
        return QSize(le16(d + 6), le16(d + 8));
    if (format == "bmp" && n >= 26) {
        if (le32(d + 14) == 12)
            return QSize(le16(d + 18), le16(d + 20));
        if (n >= 26)
            return QSize(clamp(qAbs(qint64(qint32(le32(d + 18))))), clamp(qAbs(qint64(qint32(le32(d + 22))))));
    }
    return {};
}

void prepareReader(QImageReader& r)
{
    // Only the reader asked for: Qt would otherwise hand the file to whichever reader claims it.
    r.setAutoDetectImageFormat(false);
    r.setAllocationLimit(Picture::AllocationLimitMB);
    r.setAutoTransform(false);
}

} // namespace

float scaleX(double value, ScaleUnit from, ScaleUnit to)
{
    return float(fromTwips(toTwips(value, from), to));
}

float scaleY(double value, ScaleUnit from, ScaleUnit to)
{
    return scaleX(value, from, to);
}

qint32 Picture::width() const
{
    if (isNull())
        return 0;
    return qint32(qRound64(m_size.width() * 2540.0 / 96.0));
}

qint32 Picture::height() const
{
    if (isNull())
        return 0;
    return qint32(qRound64(m_size.height() * 2540.0 / 96.0));
}

PictureFault Picture::prepare(QSize drawn)
{
    if (isNull())
        return PictureFault::None;
    QSize target = drawn.expandedTo(QSize(1, 1)).boundedTo(m_size);
    if (!m_image.isNull() && m_image.size() == target)
        return PictureFault::None;
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly))
        return PictureFault::Unreadable;
    QImageReader r(&f, m_format);
    prepareReader(r);
    // JPEG scales inside the decoder; the others decode whole and shrink after.
    if (target != m_size)
        r.setScaledSize(target);
    QImage img = r.read();
    if (img.isNull())
        return PictureFault::Damaged;
    m_image = std::move(img);
    return PictureFault::None;
}

Picture loadPicture(const QString& path, PictureFault* fault)
{
    auto fail = [fault](PictureFault why) {
        if (fault)
            *fault = why;
        return Picture();
    };
    if (fault)
        *fault = PictureFault::None;
    if (path.isEmpty())
        return Picture();
    if (!QFileInfo(path).isFile())
        return fail(PictureFault::Unreadable);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return fail(PictureFault::Unreadable);
    const qint64 n = f.size();
    if (n == 0)
        return fail(PictureFault::NotAPicture);
    // Mapped, not read: the checks below look at the whole file once.
    QByteArray owned;
    const uchar* d = f.map(0, n);
    if (!d) {
        owned = f.readAll();
        d = reinterpret_cast<const uchar*>(owned.constData());
    }
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(d), n);
    QBuffer buf(&bytes);
    buf.open(QIODevice::ReadOnly);

    QByteArray format;
    QSize size;
    for (const char* fmt : Formats) {
        buf.seek(0);
        QImageReader r(&buf, fmt);
        prepareReader(r);
        if (!r.canRead())
            continue;
        format = fmt;
        size = r.size();
        break;
    }
    if (format.isEmpty())
        return fail(PictureFault::NotAPicture);
    if (const QSize claimed = claimedSize(format, d, n); claimed.isValid())
        size = claimed;
    if (!size.isValid() || size.isEmpty())
        return fail(PictureFault::Damaged);
    const qint64 pixels = qint64(size.width()) * size.height();
    // JPEG decodes straight to a reduced size; the others need their full size in memory.
    const qint64 fullBytes = pixels * 4;
    if (pixels > Picture::MaxPixels || (format != "jpeg" && fullBytes > qint64(Picture::AllocationLimitMB) * 1024 * 1024))
        return fail(PictureFault::TooLarge);
    if (!complete(format, d, n))
        return fail(PictureFault::Damaged);

    Picture p;
    p.m_path = path;
    p.m_format = format;
    p.m_size = size;
    return p;
}

QStringList pictureFilePatterns()
{
    return {QStringLiteral("*.bmp"), QStringLiteral("*.dib"), QStringLiteral("*.ico"), QStringLiteral("*.cur"),
            QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"), QStringLiteral("*.jpe"), QStringLiteral("*.jfif"),
            QStringLiteral("*.gif"), QStringLiteral("*.png")};
}

QRect twipsToPixels(double x, double y, double width, double height)
{
    auto p = [](double t) { return int(qRound64(t / TwipsPerPixel)); };
    return QRect(p(x), p(y), p(width), p(height));
}

void paintPicture(Surface& s, Picture& pic, double x, double y, double width, double height,
                  double sx, double sy, double swidth, double sheight)
{
    if (pic.isNull())
        return;
    const QRect target = twipsToPixels(x, y, width, height);
    const QRect natural(QPoint(0, 0), pic.pixelSize());
    const QRect source = twipsToPixels(sx, sy, swidth, sheight).intersected(natural);
    if (target.width() <= 0 || target.height() <= 0 || source.isEmpty())
        return;
    // The whole picture at the scale this part of it is drawn.
    const QSize drawn(int(qRound64(double(target.width()) * natural.width() / source.width())),
                      int(qRound64(double(target.height()) * natural.height() / source.height())));
    if (pic.prepare(drawn) != PictureFault::None)
        return;
    const QImage& img = pic.image();
    const double fx = double(img.width()) / natural.width();
    const double fy = double(img.height()) / natural.height();
    s.paintPicture(img, QRectF(target), QRectF(source.x() * fx, source.y() * fy, source.width() * fx, source.height() * fy));
}

} // namespace zorva
