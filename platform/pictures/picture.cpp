/*
 * Loads a picture's description through a decoder, and decodes its pixels only when they are
 * drawn. loadPicture opens a PictureDecoder, records the path, format, pixel size and HiMetric
 * size, and keeps that decoder. The first prepare() consumes the kept decoder. Any later decode
 * reopens the file and checks that it still matches what was loaded. The decoded image and the
 * backdrop it was played on stay in the Picture, so a repeated prepare() with the same size and
 * backdrop does no work.
 */
#include "platform/pictures/picture.h"
#include "platform/pictures/decoderclient.h"

namespace zorva {

qint32 Picture::width() const
{
    return isNull() ? 0 : m_himetric.width();
}

qint32 Picture::height() const
{
    return isNull() ? 0 : m_himetric.height();
}

PictureFault Picture::prepare(QSize drawn, QColor backdrop)
{
    if (isNull())
        return PictureFault::None;
    // Each dimension is clamped to at least 1 and at most the natural size. For a 4000x3000
    // picture, drawn 200x0 asks for 200x1 and drawn 5000x100 asks for 4000x100.
    const QSize target = drawn.expandedTo(QSize(1, 1)).boundedTo(m_size);
    // Only a metafile's pixels depend on what lies beneath, and only an
    // opaque backdrop changes them.
    const bool metafile = m_format == "wmf" || m_format == "emf";
    // under doubles as the cache key for the backdrop. It is 0 for anything but a metafile on an
    // opaque backdrop, so a new backdrop never forces a PNG to be decoded again.
    const QRgb under = metafile && backdrop.alpha() == 255 ? backdrop.rgba() : 0;
    if (!m_image.isNull() && m_image.size() == target && m_backdrop == under)
        return PictureFault::None;
    // The decoder that loaded the file serves one decode; later sizes read the file again.
    std::shared_ptr<PictureDecoder> dec = std::move(m_decoder);
    // m_decoder is left empty even if the decode below fails, so the next prepare() opens the file
    // afresh.
    m_decoder.reset();
    if (!dec) {
        PictureFault fault = PictureFault::None;
        wire::ProbeReply info{};
        dec = PictureDecoder::open(m_path, &fault, &info);
        if (!dec)
            return fault;
        // A format or pixel size that differs from what loadPicture saw gives Damaged, and the
        // image already held is kept.
        if (QByteArray(info.format) != m_format || QSize(int(info.width), int(info.height)) != m_size)
            return PictureFault::Damaged;   // another file now
    }
    QImage img;
    const PictureFault fault = dec->decode(target, under, &img);
    if (fault != PictureFault::None)
        return fault;
    // m_image and m_backdrop change only on success, so a failed decode leaves the previous pixels
    // drawable.
    m_image = std::move(img);
    m_backdrop = under;
    return PictureFault::None;
}

Picture loadPicture(const QString& path, PictureFault* fault)
{
    PictureFault why = PictureFault::None;
    if (fault)
        *fault = PictureFault::None;
    // An empty path is not a fault: *fault stays None.
    if (path.isEmpty())
        return Picture();
    wire::ProbeReply info{};
    std::shared_ptr<PictureDecoder> dec = PictureDecoder::open(path, &why, &info);
    if (!dec) {
        if (fault)
            *fault = why;
        return Picture();
    }
    Picture p;
    p.m_path = path;
    p.m_format = QByteArray(info.format);
    // isNull() reads m_size, so a decoder reporting a zero width or height gives a null Picture
    // even though it holds a path and a decoder.
    p.m_size = QSize(int(info.width), int(info.height));
    p.m_himetric = QSize(info.himetricWidth, info.himetricHeight);
    p.m_decoder = std::move(dec);
    return p;
}

QStringList pictureFilePatterns()
{
    return {QStringLiteral("*.bmp"), QStringLiteral("*.dib"), QStringLiteral("*.ico"), QStringLiteral("*.cur"),
            QStringLiteral("*.wmf"), QStringLiteral("*.emf"), QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"),
            QStringLiteral("*.jpe"), QStringLiteral("*.jfif"), QStringLiteral("*.gif"), QStringLiteral("*.png"),
            QStringLiteral("*.webp"), QStringLiteral("*.heic"), QStringLiteral("*.heif"), QStringLiteral("*.avif"),
            QStringLiteral("*.tif"), QStringLiteral("*.tiff")};
}

} // namespace zorva
