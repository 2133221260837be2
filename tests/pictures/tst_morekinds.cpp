// WebP, HEIC, AVIF and TIFF pictures written by the real tools, through the
// loader and the walled decoder: their size, their colours at points, upright.
#include "testmain.h"
#include "testpictures.h"
#include "toolpictures.h"
#include "platform/pictures/picture.h"

#include <QTemporaryDir>
#include <QtEndian>
#include <QTest>

using namespace zorva;
using namespace toolpictures;

namespace {

struct Step {
    QString program;
    QStringList args;
};

// Compares only red, green and blue, each within `tolerance` inclusive, so alpha never counts;
// with tolerance 0 every channel must match exactly, and with 24 a red of 231 still passes for
// 255.
bool near(QColor a, QColor b, int tolerance)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

// An Exif block (a TIFF header and one directory) holding an orientation.
QByteArray exifOrientation(int orientation)
{
    // Builds an 18-byte header and directory; the orientation follows as a single byte, then seven
    // zero bytes of padding, so every block is 26 bytes whatever the orientation.
    QByteArray b("II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0", 18);
    b.append(char(orientation)).append('\0').append(QByteArray(2, '\0')).append(QByteArray(4, '\0'));
    return b;
}

// The quarters with fine noise on them, which a coder cannot make small.
QImage texturedQuarters(int w, int h)
{
    // The seed is fixed, so every run makes the same noise; a file already made in the temporary
    // folder therefore matches what this would make again.
    QImage img = quarters(w, h);
    quint32 seed = 99;
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // A linear congruential step whose top four bits (`seed >> 28`, 0..15) give the noise;
            // qBound keeps channels in range, so 255 + 7 stays 255 and 3 - 8 becomes 0.
            seed = seed * 1664525u + 1013904223u;
            const int n = int(seed >> 28) - 8;   // -8..7
            line[x] = qRgb(qBound(0, qRed(line[x]) + n, 255), qBound(0, qGreen(line[x]) + n, 255), qBound(0, qBlue(line[x]) + n, 255));
        }
    }
    return img;
}

// Gives a HEIF file's primary picture the rotation (irot, quarter turns
// anticlockwise) and mirror (imir, by its axis number) of a phone's picture,
// in that order.
QByteArray turnedHeif(const QByteArray& d, int irot, int imir)
{
    // Each property is a 9-byte box: its size and four-letter type in 8 bytes, then one byte of
    // value. A negative argument leaves that property out, so passing -1 for both adds none.
    QList<QByteArray> props;
    if (irot >= 0)
        props << QByteArray("\0\0\0\x09irot", 8) + char(irot);
    if (imir >= 0)
        props << QByteArray("\0\0\0\x09imir", 8) + char(imir);
    // An empty result means the file could not be rewritten; the caller turns that into the row's
    // error.
    return heifWithProperties(d, props);
}

} // namespace

// Every picture is written once into one temporary folder kept for the whole run. Later rows, and
// `damaged_data`, reuse files that earlier rows made, so the order of rows matters.
class TestMoreKinds : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Paths are always inside `m_dir`, which is also the working folder the tools run in; that is
    // why the steps name their files bare.
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Makes `name` by the steps; the tool missing or the error, or empty.
    void make(const QString& name, const QList<Step>& steps, QString* missing, QString* error)
    {
        // The check for missing tools comes first, so a row whose tool is absent is skipped rather
        // than failed.
        QStringList programs;
        for (const Step& s : steps)
            programs << s.program;
        *missing = missingTool(programs);
        *error = QString();
        // A file that already exists is not made again. This lets rows share a file, such as
        // `q.heic` used for every turn, or `thumb.heic` made by one row and used by the next.
        if (!missing->isEmpty() || QFile::exists(path(name)))
            return;
        // Steps run in order and stop at the first that fails, so a later step never works on a
        // missing input; `*error` keeps that step's message.
        for (const Step& s : steps)
            if (*error = run(m_dir.path(), s.program, s.args); !error->isEmpty())
                return;
    }

private slots:
    void initTestCase()
    {
        // Set before any load, so every picture in this test goes through the decoders of this
        // build.
        setPictureDecoderDir(QStringLiteral(ZORVA_DECODER_DIR));
        QVERIFY(quarters(96, 64).save(path("q.png")));
        QVERIFY(quarters(1200, 800).save(path("big.png")));
        // 1201 x 801 is odd on both sides, for the HEIC row that must shrink an odd-sized picture.
        QVERIFY(quarters(1201, 801).save(path("odd.png")));
        QImage seeThrough = quarters(1200, 800).convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < seeThrough.height(); ++y)
            for (int x = 0; x < seeThrough.width(); ++x)
                seeThrough.setPixel(x, y, (seeThrough.pixel(x, y) & 0xFFFFFF) | 0xC8000000u);
        QVERIFY(seeThrough.save(path("alpha.png")));
        QImage grey(96, 64, QImage::Format_Grayscale8);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 96; ++x)
                grey.setPixelColor(x, y, quarterColours[(y >= 32) * 2 + (x >= 48)]);
        QVERIFY(grey.save(path("grey.png")));
        QImage black(96, 64, QImage::Format_RGB32);
        black.fill(Qt::black);
        QVERIFY(black.save(path("black.png")));
        // Written for `webpmux`, which takes the Exif block from a file of its own.
        QVERIFY(testpictures::writeFile(path("six.exif"), exifOrientation(6)));
        // A camera's JPEG of the quarters, stored as they are, with an EXIF
        // orientation that says to turn them right.
        QVERIFY(quarters(96, 64).save(path("plain.jpg"), "jpeg", 95));
        QByteArray jpeg = testpictures::readFile(path("plain.jpg"));
        const QByteArray exif = QByteArray("Exif\0\0", 6) + exifOrientation(6);
        // Inserted at offset 2, just after the JPEG start marker, as an APP1 segment. Its
        // big-endian length counts its own two bytes: 6 + 26 = 32 bytes of Exif give a length of
        // 34.
        jpeg.insert(2, QByteArray("\xFF\xE1", 2) + char((exif.size() + 2) >> 8) + char((exif.size() + 2) & 0xFF) + exif);
        QVERIFY(testpictures::writeFile(path("exif.jpg"), jpeg));
    }

    void shows_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("missing");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QSize>("natural");
        QTest::addColumn<QSize>("drawn");
        QTest::addColumn<QList<int>>("shown");   // the stored quarter at each quarter shown
        QTest::addColumn<int>("tolerance");
        QString missing, error;
        // Each row builds its file while the data is set up, and passes the missing tool or the
        // error on, so `shows` can skip or fail with that message.
        auto row = [&](const char* tag, const QString& file, const QList<Step>& steps, const char* format, QSize natural,
                       QSize drawn, QList<int> shown, int tolerance) {
            make(file, steps, &missing, &error);
            QTest::newRow(tag) << path(file) << missing << error << QByteArray(format) << natural << drawn << shown << tolerance;
        };
        // Each list gives, for the quarter shown top left, top right, bottom left and bottom
        // right, the stored quarter found there. Turned right, the stored bottom left (2) comes to
        // the top left.
        const QList<int> upright{0, 1, 2, 3}, turnedRight{2, 0, 3, 1}, grey{0, 1, 2, 3};
        // `small` is `big` fitted 100 wide: 800 * 100 / 1200 = 66.7, which rounds to 67.
        const QSize q(96, 64), big(1200, 800), small(100, 67);
        row("webp, lossy", "q.webp", {{"cwebp", {"-quiet", "-q", "95", "q.png", "-o", "q.webp"}}}, "webp", q, q, upright, 24);
        row("webp, lossless", "l.webp", {{"cwebp", {"-quiet", "-lossless", "q.png", "-o", "l.webp"}}}, "webp", q, q, upright, 0);
        row("webp, shrunk by the library", "big.webp", {{"cwebp", {"-quiet", "-q", "95", "big.png", "-o", "big.webp"}}}, "webp",
            big, small, upright, 24);
        row("webp animation: its first frame", "anim.webp",
            {{"img2webp", {"-lossless", "q.png", "black.png", "-o", "anim.webp"}}}, "webp", q, q, upright, 0);
        row("webp turned by its EXIF chunk", "six.webp",
            {{"cwebp", {"-quiet", "-lossless", "q.png", "-o", "plain.webp"}},
             {"webpmux", {"-set", "exif", "six.exif", "plain.webp", "-o", "six.webp"}}},
            "webp", q.transposed(), q.transposed(), turnedRight, 0);
        row("heic", "q.heic", {{"heif-enc", {"-q", "95", "q.png", "-o", "q.heic"}}}, "heic", q, q, upright, 30);
        row("heic, shrunk", "big.heic", {{"heif-enc", {"-q", "90", "big.png", "-o", "big.heic"}}}, "heic", big, small,
            upright, 30);
        row("heic, odd-sized, shrunk", "odd.heic", {{"heif-enc", {"-q", "90", "odd.png", "-o", "odd.heic"}}}, "heic",
            QSize(1201, 801), small, upright, 30);
        row("heic with alpha, shrunk", "alpha.heic", {{"heif-enc", {"-q", "90", "alpha.png", "-o", "alpha.heic"}}}, "heic", big,
            small, upright, 30);
        // A camera's size and about its file size (texture, kept at a high
        // quality): the decoder's threads and buffers within its budget.
        if (missingTool({"heif-enc"}).isEmpty() && !QFile::exists(path("camera.png")))
            QVERIFY(texturedQuarters(4000, 3000).save(path("camera.png")));
        // 4000 x 3000 fitted to 485 wide gives 3000 * 485 / 4000 = 363.75, so 364 pixels high.
        row("heic of 12 megapixels, 12 MB", "camera.heic",
            {{"heif-enc", {"-q", "98", "-p", "preset=ultrafast", "camera.png", "-o", "camera.heic"}}}, "heic", QSize(4000, 3000),
            QSize(485, 364), upright, 30);
        row("heic, its thumbnail large enough", "thumb.heic",
            {{"heif-enc", {"-q", "90", "-t", "320", "big.png", "-o", "thumb.heic"}}}, "heic", big, small, upright, 30);
        // No steps: it reuses the file the row above made. At 485 x 323 (800 * 485 / 1200 = 323.3)
        // it is drawn wider than that row's 320-pixel thumbnail.
        row("heic, its thumbnail too small", "thumb.heic", {}, "heic", big, QSize(485, 323), upright, 30);
        // Turned by the file's own properties (libheif applies them); an EXIF
        // orientation beside them is not applied again.
        struct Turn {
            const char* tag;
            int irot, imir;
            bool sideways;
            QList<int> shown;
        };
        // `sideways` marks the quarter turns, whose width and height swap; `shown` follows the
        // same layout as `upright`.
        for (const Turn& t : {Turn{"heic, irot a quarter turn anticlockwise", 1, -1, true, {1, 3, 0, 2}},
                              Turn{"heic, irot half a turn", 2, -1, false, {3, 2, 1, 0}},
                              Turn{"heic, irot a quarter turn clockwise", 3, -1, true, {2, 0, 3, 1}},
                              Turn{"heic, imir 0: top to bottom, as libheif 1.15 reads it", -1, 0, false, {2, 3, 0, 1}},
                              Turn{"heic, imir 1: left to right, as libheif 1.15 reads it", -1, 1, false, {1, 0, 3, 2}},
                              Turn{"heic, irot a quarter turn anticlockwise then imir 0", 1, 0, true, {0, 2, 1, 3}}}) {
            // The name holds both numbers, so -1 makes names such as `turn-1--1.heic` for irot 1
            // with no imir.
            const QString file = QStringLiteral("turn-%1-%2.heic").arg(t.irot).arg(t.imir);
            // Made once by the first turn and then found already there; every turn rewrites the
            // same source.
            make("q.heic", {{"heif-enc", {"-q", "95", "q.png", "-o", "q.heic"}}}, &missing, &error);
            if (missing.isEmpty() && error.isEmpty()) {
                const QByteArray turned = turnedHeif(testpictures::readFile(path("q.heic")), t.irot, t.imir);
                if (turned.isEmpty())
                    error = "heif-enc's file is not laid out as turnedHeif expects";
                testpictures::writeFile(path(file), turned);
            }
            // Size is both the natural and the drawn size, since 96 x 64 already fits the drawing
            // area.
            const QSize size = t.sideways ? q.transposed() : q;
            QTest::newRow(t.tag) << path(file) << missing << error << QByteArray("heic") << size << size << t.shown << 30;
        }
        make("exif.heic", {{"heif-enc", {"-q", "95", "exif.jpg", "-o", "exif.heic"}}}, &missing, &error);
        QTest::newRow("heic with an EXIF orientation alone: as stored")
            << path("exif.heic") << missing << error << QByteArray("heic") << q << q << upright << 30;
        // The irot added here is a quarter turn clockwise, the same turn as the file's EXIF
        // orientation 6. The row below shares the missing tool and error of `exif.heic`.
        if (missing.isEmpty() && error.isEmpty())
            testpictures::writeFile(path("exif-irot.heic"), turnedHeif(testpictures::readFile(path("exif.heic")), 3, -1));
        QTest::newRow("heic with irot and the same EXIF orientation: turned once")
            << path("exif-irot.heic") << missing << error << QByteArray("heic") << q.transposed() << q.transposed()
            << QList<int>{2, 0, 3, 1} << 30;
        row("avif", "q.avif", {{"heif-enc", {"-A", "-q", "95", "q.png", "-o", "q.avif"}}}, "avif", q, q, upright, 30);
        // (Debian's heif-enc cannot write a 10-bit AVIF: its AV1 encoder stops.)
        row("heic, 10 bits", "q10.heic",
            {{"convert", {"q.png", "-depth", "16", "PNG48:q48.png"}},
             {"heif-enc", {"-b", "10", "-q", "95", "q48.png", "-o", "q10.heic"}}},
            "heic", q, q, upright, 30);
        row("tiff, 8 bits, LZW", "q.tif", {{"convert", {"q.png", "-compress", "lzw", "q.tif"}}}, "tiff", q, q, upright, 0);
        row("tiff, 16 bits", "q16.tif", {{"convert", {"q.png", "-depth", "16", "q16.tif"}}}, "tiff", q, q, upright, 1);
        row("tiff, CMYK", "cmyk.tif", {{"convert", {"q.png", "-colorspace", "CMYK", "cmyk.tif"}}}, "tiff", q, q, upright, 3);
        row("tiff, 16-bit CMYK", "cmyk16.tif", {{"convert", {"q.png", "-depth", "16", "-colorspace", "CMYK", "cmyk16.tif"}}},
            "tiff", q, q, upright, 3);
        row("tiff, palette", "pal.tif", {{"convert", {"q.png", "-type", "Palette", "pal.tif"}}}, "tiff", q, q, upright, 0);
        // Negative entries mark a greyscale picture: `shows` uses quarter -n - 1 turned grey, so
        // -1 is the grey of quarter 0.
        row("tiff, greyscale", "grey.tif", {{"convert", {"grey.png", "-type", "Grayscale", "grey.tif"}}}, "tiff", q, q,
            {-1, -2, -3, -4}, 1);
        // Tiles of 32 x 16 cut from `q.tif`, which the 8-bit LZW row above made.
        row("tiff, tiles", "tiled.tif", {{"tiffcp", {"-t", "-w", "32", "-l", "16", "q.tif", "tiled.tif"}}}, "tiff", q, q,
            upright, 0);
        row("tiff, 16 bits in planes", "planes16.tif",
            {{"convert", {"q.png", "-depth", "16", "-interlace", "plane", "-compress", "none", "planes16.tif"}}}, "tiff", q,
            q, upright, 1);
        // (tiffcp tiles 16-bit planes wrongly: its own reader shows them so.)
        row("tiff, tiles in planes", "planes.tif",
            {{"convert", {"q.png", "-interlace", "plane", "-compress", "none", "planes8.tif"}},
             {"tiffcp", {"-t", "-w", "16", "-l", "16", "planes8.tif", "planes.tif"}}},
            "tiff", q, q, upright, 0);
        // JPEG compression at quality 95, 16 rows a strip; the lossy coding is why the tolerance
        // is 30.
        row("tiff, JPEG-compressed YCbCr", "ycc.tif",
            {{"tiffcp", {"-c", "jpeg:95", "-r", "16", "q.tif", "ycc.tif"}}}, "tiff", q, q, upright, 30);
        row("tiff, shrunk", "big.tif", {{"convert", {"big.png", "-compress", "zip", "big.tif"}}}, "tiff", big, small, upright, 0);
        // Copies `q.tif`, then sets tag 274 to 6, the same orientation as the EXIF rows, so the
        // expected result is `turnedRight` again.
        row("tiff turned by its Orientation tag", "six.tif",
            {{"tiffcp", {"q.tif", "six.tif"}}, {"tiffset", {"-s", "274", "6", "six.tif"}}}, "tiff", q.transposed(),
            q.transposed(), turnedRight, 0);
        (void)grey;
    }
    void shows()
    {
        QFETCH(QString, file);
        QFETCH(QString, missing);
        QFETCH(QString, error);
        QFETCH(QByteArray, format);
        QFETCH(QSize, natural);
        QFETCH(QSize, drawn);
        QFETCH(QList<int>, shown);
        QFETCH(int, tolerance);
        if (!missing.isEmpty())
            QSKIP(qPrintable(missing + " is missing (scripts/setup.sh installs it)"));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // Starts as a fault, so a loader that never writes `fault` cannot pass the comparison.
        PictureFault fault = PictureFault::Damaged;
        Picture p = loadPicture(file, &fault);
        QCOMPARE(fault, PictureFault::None);
        QCOMPARE(p.pixelSize(), natural);
        QCOMPARE(p.prepare(drawn), PictureFault::None);
        const QImage img = p.image();
        QCOMPARE(img.size(), drawn);
        for (int i = 0; i < 4; ++i) {
            // Samples the middle of each quarter: `i % 2` picks the column and `i / 2` the row.
            // For a 96 x 64 picture, i = 3 gives (72, 48).
            const QPoint at(drawn.width() / 4 + (i % 2) * drawn.width() / 2, drawn.height() / 4 + (i / 2) * drawn.height() / 2);
            // `qAbs(...) % 4` keeps the index in range for negative entries; for those it is
            // overwritten just below.
            QColor expected = quarterColours[qAbs(shown[i]) % 4];
            if (shown[i] < 0) {   // a greyscale picture of the quarters
                const int g = qGray(quarterColours[-shown[i] - 1].rgb());
                expected = QColor(g, g, g);
            }
            const QColor got = img.pixelColor(at);
            QVERIFY2(near(got, expected, tolerance),
                     qPrintable(QStringLiteral("at %1,%2: %3, not %4").arg(at.x()).arg(at.y()).arg(got.name(), expected.name())));
        }
        Q_UNUSED(format);
    }

    // A file cut short or garbled gives the loader's message; never a crash
    // or a hang.
    void damaged_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("missing");
        QTest::addColumn<QString>("how");
        QString missing, error;
        // Each source is named by the file its steps make; `tiled.tif` is cut from the `q.tif`
        // made by the entry before it.
        const QList<std::pair<const char*, QList<Step>>> sources = {
            {"q.webp", {{"cwebp", {"-quiet", "-q", "95", "q.png", "-o", "q.webp"}}}},
            {"lbig.webp", {{"cwebp", {"-quiet", "-lossless", "big.png", "-o", "lbig.webp"}}}},
            {"q.heic", {{"heif-enc", {"-q", "95", "q.png", "-o", "q.heic"}}}},
            {"q.avif", {{"heif-enc", {"-A", "-q", "95", "q.png", "-o", "q.avif"}}}},
            {"q.tif", {{"convert", {"q.png", "-compress", "lzw", "q.tif"}}}},
            {"tiled.tif", {{"tiffcp", {"-t", "-w", "32", "-l", "16", "q.tif", "tiled.tif"}}}},
        };
        for (const auto& [name, steps] : sources) {
            make(name, steps, &missing, &error);
            for (const char* how : {"cut", "garbled"})
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(name, how))) << path(name) << missing << how;
        }
    }
    void damaged()
    {
        QFETCH(QString, source);
        QFETCH(QString, missing);
        QFETCH(QString, how);
        if (!missing.isEmpty())
            QSKIP(qPrintable(missing + " is missing (scripts/setup.sh installs it)"));
        QByteArray data = testpictures::readFile(source);
        // More than 100 bytes, so cutting leaves half a file and garbling changes much more than
        // the 16 bytes kept.
        QVERIFY(data.size() > 100);
        if (how == "cut") {
            // Halved, so for example 4000 bytes become 2000, leaving the header readable and the
            // data short.
            data.truncate(data.size() / 2);
        } else {
            // Past the first bytes that say what it is, everything is noise.
            quint32 seed = 12345;
            // A fixed seed gives the same noise every run; each byte from offset 16 on takes the
            // seed's top byte.
            for (qsizetype i = 16; i < data.size(); ++i) {
                seed = seed * 1103515245u + 12345u;
                data[i] = char(seed >> 24);
            }
        }
        // Written beside the source under a new name such as `cut-q.webp`, so the source stays
        // whole for the other row.
        const QString file = path(how + "-" + QFileInfo(source).fileName());
        QVERIFY(testpictures::writeFile(file, data));
        PictureFault fault = PictureFault::None;
        Picture p = loadPicture(file, &fault);
        // A file whose header still reads may only show damage when decoded, so it is prepared at
        // its natural size.
        if (fault == PictureFault::None)
            fault = p.prepare(p.pixelSize());
        // Damaged, not NotAPicture: the first 16 bytes are kept, so the format can still be told.
        QCOMPARE(fault, PictureFault::Damaged);
    }
};

ZORVA_TEST_MAIN(TestMoreKinds, .title = "Zorva Photoframe", .major = 2002, .minor = 0, .revision = 0)
#include "tst_morekinds.moc"
