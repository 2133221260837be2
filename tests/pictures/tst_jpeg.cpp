// The JPEG decoder's camera orientation: all eight EXIF orientations come out
// upright on each of its ways (libjpeg at full size, libjpeg at a reduced
// scale and a shrink, the short way at an eighth), fitted as turned; an Exif
// block it cannot read leaves the picture as stored.
#include "jpegwriter.h"
#include "decoders/codecs/codecs.h"

#include <QColor>
#include <QTest>

using namespace zorva::codecs;
using testpictures::JpegKind;

namespace {

Bytes bytesOf(const QByteArray& a)
{
    return {reinterpret_cast<const uint8_t*>(a.constData()), size_t(a.size())};
}

QByteArray quarters(int w, int h, const QByteArray& app1)
{
    return testpictures::jpegOf(w, h, JpegKind::Ycc420, false, {.quality = 90, .quarters = true, .app1 = app1});
}

QColor colourAt(const Image& img, uint32_t x, uint32_t y)
{
    return QColor::fromRgba(img.pixels[size_t(y) * img.width + x]);
}

// R, G, B or W, as the quarters are drawn; '?' for anything else.
char nameOf(QColor c)
{
    auto on = [](int v) { return v > 200; };
    auto off = [](int v) { return v < 60; };
    if (on(c.red()) && off(c.green()) && off(c.blue()))
        return 'R';
    if (off(c.red()) && on(c.green()) && off(c.blue()))
        return 'G';
    if (off(c.red()) && off(c.green()) && on(c.blue()))
        return 'B';
    if (on(c.red()) && on(c.green()) && on(c.blue()))
        return 'W';
    return '?';
}

// The colours at the turned picture's corners, top left, top right, bottom
// left, bottom right: a little inside, clear of the blurred edges.
QString corners(const Image& img)
{
    const uint32_t w = img.width, h = img.height, ix = w / 8, iy = h / 8;
    QString s;
    for (auto [x, y] : {std::pair{ix, iy}, {w - 1 - ix, iy}, {ix, h - 1 - iy}, {w - 1 - ix, h - 1 - iy}})
        s += QLatin1Char(nameOf(colourAt(img, x, y)));
    return s;
}

} // namespace

class TestJpeg : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        setMemoryLimit(size_t(128) << 20);
        // The short way gives what libjpeg's C code gives; its SIMD code may
        // differ in the last bit.
        qputenv("JSIMD_FORCENONE", "1");
    }

    // Stored with red top left, green top right, blue bottom left, white
    // bottom right; shown as each orientation turns it.
    void orientations_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QString>("shown");   // corners: top left, top right, bottom left, bottom right
        QTest::addColumn<QSize>("stored");
        QTest::addColumn<QSize>("target");   // as turned
        QTest::addColumn<bool>("bigEndian");
        struct Row {
            int orientation;
            const char* name;
            const char* shown;
        };
        const Row rows[] = {
            {1, "1 as stored", "RGBW"},
            {2, "2 mirrored", "GRWB"},
            {3, "3 half turn", "WBGR"},
            {4, "4 upside down mirrored", "BWRG"},
            {5, "5 mirrored on its diagonal", "RBGW"},
            {6, "6 turned right", "BRWG"},
            {7, "7 mirrored on its other diagonal", "WGBR"},
            {8, "8 turned left", "GWRB"},
        };
        for (const Row& r : rows) {
            const bool sideways = r.orientation >= 5;
            auto turned = [&](QSize s) { return sideways ? s.transposed() : s; };
            // libjpeg at full size; libjpeg at a quarter, shrunk; the short way at an eighth.
            QTest::addRow("%s, libjpeg", r.name) << r.orientation << QString::fromLatin1(r.shown) << QSize(96, 48)
                                                 << turned(QSize(96, 48)) << false;
            QTest::addRow("%s, libjpeg shrunk", r.name) << r.orientation << QString::fromLatin1(r.shown)
                                                        << QSize(2048, 1024) << turned(QSize(500, 250)) << true;
            QTest::addRow("%s, short way", r.name) << r.orientation << QString::fromLatin1(r.shown)
                                                   << QSize(2048, 1024) << turned(QSize(256, 128)) << false;
        }
    }
    void orientations()
    {
        QFETCH(int, orientation);
        QFETCH(QString, shown);
        QFETCH(QSize, stored);
        QFETCH(QSize, target);
        QFETCH(bool, bigEndian);
        const QByteArray file = quarters(stored.width(), stored.height(),
                                         testpictures::exifBlock(orientation, bigEndian));
        const Bytes b = bytesOf(file);
        QCOMPARE(jpegOrientation(b), orientation);
        const Info info = probeJpeg(b);
        QCOMPARE(info.fault, Fault::None);
        const QSize turned = orientation >= 5 ? stored.transposed() : stored;
        QCOMPARE(QSize(int(info.width), int(info.height)), turned);

        const Image img = decodeJpeg(b, uint32_t(target.width()), uint32_t(target.height()));
        QCOMPARE(img.fault, Fault::None);
        QCOMPARE(QSize(int(img.width), int(img.height)), target);
        QCOMPARE(corners(img), shown);
        // The short way and libjpeg turn it alike.
        setJpegEighthShortcut(false);
        const Image library = decodeJpeg(b, uint32_t(target.width()), uint32_t(target.height()));
        setJpegEighthShortcut(true);
        QVERIFY(library.pixels == img.pixels);
    }

    // Exif blocks that are not as they should be: never a refusal, and the
    // picture as stored unless the orientation can be read whole.
    void damagedExif_data()
    {
        QTest::addColumn<QByteArray>("app1");
        QTest::addColumn<int>("orientation");
        const QByteArray good = testpictures::exifBlock(6);
        const int tiff = 6, dir = tiff + 8, entry = dir + 2 + 12;   // the orientation's entry
        auto changed = [&](int at, QByteArray bytes) {
            QByteArray b = good;
            b.replace(at, bytes.size(), bytes);
            return b;
        };
        QTest::newRow("none") << QByteArray() << 1;
        QTest::newRow("whole, little-endian") << good << 6;
        QTest::newRow("whole, big-endian") << testpictures::exifBlock(8, true) << 8;
        QTest::newRow("orientation as a LONG") << changed(entry + 2, QByteArray("\4\0", 2)) << 6;
        QTest::newRow("another APP1 block, no Exif") << QByteArray("http://ns.adobe.com/xap/1.0/\0<x/>", 34) << 1;
        QTest::newRow("the Exif name alone") << QByteArray("Exif\0\0", 6) << 1;
        QTest::newRow("cut in its header") << good.left(tiff + 6) << 1;
        QTest::newRow("cut in the orientation's entry") << good.left(entry + 10) << 1;
        QTest::newRow("unknown byte order") << changed(tiff, "IM") << 1;
        QTest::newRow("not 42") << changed(tiff + 2, QByteArray("\x2B\0", 2)) << 1;
        QTest::newRow("directory past the end") << changed(tiff + 4, QByteArray("\xF0\0\0\0", 4)) << 1;
        QTest::newRow("directory at 4 GB") << changed(tiff + 4, QByteArray("\xFE\xFF\xFF\xFF", 4)) << 1;
        QTest::newRow("65535 entries, the orientation whole among them") << changed(dir, QByteArray("\xFF\xFF", 2)) << 6;
        QTest::newRow("65535 entries, none the orientation")
            << changed(dir, QByteArray("\xFF\xFF", 2)).replace(entry, 2, QByteArray("\x13\x01", 2)) << 1;
        QTest::newRow("orientation 0") << changed(entry + 8, QByteArray("\0\0", 2)) << 1;
        QTest::newRow("orientation 9") << changed(entry + 8, QByteArray("\x09\0", 2)) << 1;
        QTest::newRow("orientation 65535") << changed(entry + 8, QByteArray("\xFF\xFF", 2)) << 1;
        QTest::newRow("orientation as text") << changed(entry + 2, QByteArray("\2\0", 2)) << 1;
        QTest::newRow("two orientations") << changed(entry + 4, QByteArray("\2\0\0\0", 4)) << 1;
    }
    void damagedExif()
    {
        QFETCH(QByteArray, app1);
        QFETCH(int, orientation);
        const QByteArray file = quarters(64, 32, app1);
        const Bytes b = bytesOf(file);
        QCOMPARE(jpegOrientation(b), orientation);
        const Info info = probeJpeg(b);
        QCOMPARE(info.fault, Fault::None);
        const Image img = decodeJpeg(b, info.width, info.height);
        QCOMPARE(img.fault, Fault::None);
        const char* expected = orientation == 6 ? "BRWG"
            : orientation == 8                  ? "GWRB"
                                                : "RGBW";
        QCOMPARE(corners(img), QString::fromLatin1(expected));
    }

    // A file that ends inside its Exif block, or whose markers run past its
    // end: read no further than the file (AddressSanitizer watches), and
    // refused as libjpeg refuses it.
    void exifPastTheEnd_data()
    {
        QTest::addColumn<QByteArray>("file");
        const QByteArray whole = quarters(64, 32, testpictures::exifBlock(6));
        const int app1 = whole.indexOf(QByteArray("\xFF\xE1", 2));
        QVERIFY(app1 > 0);
        for (int cut : {app1 + 2, app1 + 4, app1 + 9, app1 + 12, app1 + 30})
            QTest::addRow("cut %d bytes into it", cut - app1) << whole.left(cut);
        QByteArray longer = whole;
        longer[app1 + 2] = char(0x7F);   // a length far past the file's end
        QTest::newRow("its length past the end") << longer;
    }
    void exifPastTheEnd()
    {
        QFETCH(QByteArray, file);
        // Copied so that AddressSanitizer sees a read past its end.
        std::vector<uint8_t> exact(file.begin(), file.end());
        const Bytes b{exact.data(), exact.size()};
        const int orientation = jpegOrientation(b);
        QVERIFY(orientation >= 1 && orientation <= 8);
        QVERIFY(probeJpeg(b).fault != Fault::None);
    }
};

QTEST_GUILESS_MAIN(TestJpeg)
#include "tst_jpeg.moc"
