// HEIC without alpha is shrunk from libheif's RGB planes, a plane at a time,
// with no RGBA picture of the whole size: to the level what libheif's RGBA
// of the whole picture shrunk as any other picture gives, for files heif-enc
// wrote, of each kind libheif converts its own way.
#include "decoders/codecs/codecs.h"
#include "decoders/codecs/shrink.h"
#include "testpictures.h"
#include "toolpictures.h"

#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <libheif/heif.h>
#include <memory>

using namespace zorva::codecs;
using namespace toolpictures;

namespace {

// Light that changes smoothly with fine texture on it, and a band of the
// saturated quarter colours.
QImage photoLike(int w, int h, bool alpha = false)
{
    // The picture gets an alpha channel only when asked, and the PNG saved from it then keeps that
    // channel.
    QImage img(w, h, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // A fixed seed, so every run draws the same picture and every file made from it matches.
    quint32 seed = 777;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // A linear congruential step. Unsigned arithmetic wraps it modulo 2^32, and its top
            // five bits become the noise.
            seed = seed * 1664525u + 1013904223u;
            const int n = int(seed >> 27);   // 0..31
            // Each channel is a gradient plus noise n - 16, in -16..15, clamped to 0..255: at x =
            // 320 of 640, red is 127 + n - 16. When asked, alpha falls from 255 at the left edge
            // to 56 at x = 639.
            QColor c(qBound(0, x * 255 / w + n - 16, 255), qBound(0, y * 255 / h + n - 16, 255), qBound(0, (x + y) * 255 / (w + h) + n - 16, 255),
                     alpha ? 255 - x * 200 / w : 255);
            // Rows h/3 up to h/2 - 1 (160 to 239 for a height of 480) become four equal strips,
            // with x * 4 / w picking 0..3.
            if (y >= h / 3 && y < h / 2)
                c = quarterColours[(x * 4 / w) % 4];
            img.setPixelColor(x, y, c);
        }
    }
    return img;
}

// A colr box of the nclx kind: how the picture's YCbCr became RGB.
QByteArray nclx(int matrix, bool fullRange)
{
    // The length is passed because the literal holds null bytes, which would otherwise end it.
    QByteArray b("\0\0\0\x13"
                 "colrnclx\0\x01\0\x0d\0",
                 17);
    // Two bytes follow: the matrix number, then a byte whose top bit, 0x80, marks full range.
    return b + char(matrix) + char(fullRange ? 0x80 : 0);
}

// libheif's RGBA of the whole picture, shrunk to w x h.
Image reference(const QByteArray& file, uint32_t w, uint32_t h)
{
    // Any failure returns this empty Image, which the caller's size check on want then rejects.
    Image out;
    // The deleter frees the context on every return path.
    std::unique_ptr<heif_context, void (*)(heif_context*)> ctx(heif_context_alloc(), heif_context_free);
    heif_image_handle* handle = nullptr;
    // Reading without a copy leaves libheif pointing into file, which outlives ctx here.
    if (heif_context_read_from_memory_without_copy(ctx.get(), file.constData(), size_t(file.size()), nullptr).code != heif_error_Ok
        || heif_context_get_primary_image_handle(ctx.get(), &handle).code != heif_error_Ok)
        return out;
    heif_image* img = nullptr;
    // Decodes the whole picture at full size as interleaved RGBA, however small the target is.
    const heif_error e = heif_decode_image(handle, &img, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr);
    // The handle is no longer needed after decoding, whether or not decoding succeeded.
    heif_image_handle_release(handle);
    if (e.code != heif_error_Ok)
        return out;
    int stride = 0;
    // Rows are stride bytes apart, which may be more than width times four, so each row is
    // addressed through stride.
    const uint8_t* p = heif_image_get_plane_readonly(img, heif_channel_interleaved, &stride);
    const int iw = heif_image_get_width(img, heif_channel_interleaved), ih = heif_image_get_height(img, heif_channel_interleaved);
    // Shrinker takes the full-size rows, one addRow call per row in order from 0, and finish()
    // returns the w by h result.
    Shrinker shrink(uint32_t(iw), uint32_t(ih), w, h);
    std::vector<uint32_t> row(size_t(iw), 0);
    for (int y = 0; y < ih; ++y) {
        for (int x = 0; x < iw; ++x) {
            const uint8_t* s = p + size_t(y) * size_t(stride) + size_t(x) * 4;
            // premultiply takes alpha first, then red, green and blue, so the RGBA bytes are
            // passed in that order.
            row[size_t(x)] = premultiply(s[3], s[0], s[1], s[2]);
        }
        shrink.addRow(uint32_t(y), row.data());
    }
    // Released only after the loop, since p points into img.
    heif_image_release(img);
    return shrink.finish();
}

} // namespace

// Each test object owns one temporary directory for the PNG sources and the encoded files; path()
// names a file inside it.
class TestHeifPlanes : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.filePath(name); }

private slots:
    void againstLibheifsRgb_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("missing");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QSize>("drawn");
        // Looked up once. When heif-enc is missing, rows are still added but nothing is encoded,
        // and the test skips them.
        const QString missing = missingTool({"heif-enc"});
        // The sources are written here, before any row encodes from them.
        QVERIFY(photoLike(640, 480).save(path("photo.png")));
        QVERIFY(photoLike(641, 479).save(path("odd.png")));
        QVERIFY(photoLike(640, 480).convertToFormat(QImage::Format_Grayscale8).save(path("grey.png")));
        QVERIFY(photoLike(640, 480, true).save(path("alpha.png")));
        auto row = [&](const char* tag, const QString& name, const QString& from, const QStringList& options, QSize drawn) {
            QString error;
            // Several rows share photo.heic: only the first row encodes it, and the rest find it
            // already there.
            if (missing.isEmpty() && !QFile::exists(path(name)))
                error = run(m_dir.path(), "heif-enc", QStringList{"-q", "90"} + options + QStringList{from, "-o", name});
            QTest::newRow(tag) << path(name) << missing << error << drawn;
        };
        // heif-enc's own: 4:2:0, BT.601, full range.
        row("a quarter each way", "photo.heic", "photo.png", {}, QSize(160, 120));
        row("by no whole factor", "photo.heic", "photo.png", {}, QSize(213, 97));
        row("hardly shrunk", "photo.heic", "photo.png", {}, QSize(601, 479));
        row("whole", "photo.heic", "photo.png", {}, QSize(640, 480));
        row("odd-sized", "odd.heic", "odd.png", {}, QSize(101, 75));
        row("4:4:4", "444.heic", "photo.png", {"-p", "chroma=444"}, QSize(160, 120));
        row("grey", "grey.heic", "grey.png", {}, QSize(160, 120));
        row("with alpha: libheif's RGBA", "alpha.heic", "alpha.png", {}, QSize(160, 120));
        // (heif-enc 1.15 writes no nclx box of its own: one is added.)
        auto described = [&](const char* tag, const QString& name, int matrix, bool fullRange) {
            QString error;
            if (missing.isEmpty()) {
                // Reads photo.heic, which the earlier rows must already have written, and adds the
                // nclx box. An empty result means the file is not laid out the way
                // heifWithProperties handles.
                const QByteArray d = heifWithProperties(testpictures::readFile(path("photo.heic")), {nclx(matrix, fullRange)});
                if (d.isEmpty() || !testpictures::writeFile(path(name), d))
                    error = "heif-enc's file is not laid out as heifWithProperties expects";
            }
            // These rows all draw at a quarter size, 160 by 120.
            QTest::newRow(tag) << path(name) << missing << error << QSize(160, 120);
        };
        described("BT.709", "709.heic", 1, true);
        described("BT.601, studio range", "studio.heic", 6, false);
        described("BT.2020, studio range", "2020.heic", 9, false);
        described("YCgCo", "ycgco.heic", 8, true);
    }
    void againstLibheifsRgb()
    {
        QFETCH(QString, file);
        QFETCH(QString, missing);
        QFETCH(QString, error);
        QFETCH(QSize, drawn);
        // Skipped rows still carry a file path, but that file was never written.
        if (!missing.isEmpty())
            QSKIP(qPrintable(missing + " is missing (scripts/setup.sh installs it)"));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const QByteArray data = testpictures::readFile(file);
        const Bytes bytes{reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size())};
        // The decoder under test and the reference both shrink the same bytes to the same size.
        const Image got = decodeHeif(bytes, uint32_t(drawn.width()), uint32_t(drawn.height()));
        const Image want = reference(data, uint32_t(drawn.width()), uint32_t(drawn.height()));
        QCOMPARE(got.fault, Fault::None);
        // Checks the reference's size before it is indexed below, so an empty reference from a
        // libheif failure stops the test here.
        QCOMPARE(want.pixels.size(), size_t(drawn.width()) * size_t(drawn.height()));
        QCOMPARE(got.width, uint32_t(drawn.width()));
        QCOMPARE(got.height, uint32_t(drawn.height()));
        // Every pixel must match exactly. The first pixel that differs is reported at x = i %
        // width, y = i / width, with both values in hex.
        for (size_t i = 0; i < got.pixels.size(); ++i) {
            if (got.pixels[i] != want.pixels[i])
                QFAIL(qPrintable(QStringLiteral("at %1,%2: %3, not %4")
                                     .arg(i % got.width)
                                     .arg(i / got.width)
                                     .arg(got.pixels[i], 8, 16, QLatin1Char('0'))
                                     .arg(want.pixels[i], 8, 16, QLatin1Char('0'))));
        }
    }

    // The decoder's own HEVC decoder (libde265 with workers of its own)
    // against libheif's, as heif-convert uses it in a process of its own:
    // the same pixels, whole.
    void threadedDecoderAsLibheifs()
    {
        const QString missing = missingTool({"heif-enc", "heif-convert"});
        if (!missing.isEmpty())
            QSKIP(qPrintable(missing + " is missing (scripts/setup.sh installs it)"));
        QVERIFY(photoLike(640, 480).save(path("whole.png")));
        QString error = run(m_dir.path(), "heif-enc", {"-q", "90", "whole.png", "-o", "whole.heic"});
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // heif-convert writes libheif's own full-size decode out as a PNG.
        error = run(m_dir.path(), "heif-convert", {"whole.heic", "libheifs.png"});
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // Converted to RGB32 so that pixel() returns opaque 0xFFrrggbb values, which are compared
        // as they stand with the decoder's words.
        const QImage want = QImage(path("libheifs.png")).convertToFormat(QImage::Format_RGB32);
        const QByteArray data = testpictures::readFile(path("whole.heic"));
        // Decoded at the full 640 by 480, so nothing is shrunk.
        const Image got = decodeHeif({reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size())}, 640, 480);
        QCOMPARE(got.fault, Fault::None);
        QCOMPARE(want.size(), QSize(640, 480));
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                if (got.pixels[size_t(y) * 640 + size_t(x)] != want.pixel(x, y))
                    QFAIL(qPrintable(QStringLiteral("at %1,%2: %3, not %4")
                                         .arg(x)
                                         .arg(y)
                                         .arg(got.pixels[size_t(y) * 640 + size_t(x)], 8, 16, QLatin1Char('0'))
                                         .arg(want.pixel(x, y), 8, 16, QLatin1Char('0'))));
    }
};

// Runs the tests under a QCoreApplication only; nothing in this file paints.
QTEST_GUILESS_MAIN(TestHeifPlanes)
#include "tst_heifplanes.moc"
