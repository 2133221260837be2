// Colours as the files describe them, shown in sRGB: a picture tagged with a
// wide-gamut profile (Display P3, made here with lcms2) of each kind, PNG's
// gamma and chromaticities as browsers read them, damaged profiles ignored,
// and 32-bit bitmaps whose fourth byte is alpha.
#include "colourpictures.h"
#include "testpictures.h"
#include "decoders/codecs/codecs.h"

#include <QBuffer>
#include <QTest>

#include <cmath>

using namespace zorva::codecs;
using namespace testpictures;

namespace {

Bytes bytesOf(const QByteArray& a) { return {reinterpret_cast<const uint8_t*>(a.constData()), size_t(a.size())}; }

double srgbToLinear(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }
int linearToSrgb(double v)
{
    v = std::clamp(v, 0.0, 1.0);
    return int(std::lround(255 * (v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055)));
}

// Display P3's linear light in sRGB's (both D65), from their primaries.
QColor p3ToSrgb(QColor c, double (*toLinear)(double) = srgbToLinear)
{
    const double r = toLinear(c.redF()), g = toLinear(c.greenF()), b = toLinear(c.blueF());
    return QColor(linearToSrgb(1.2249 * r - 0.2247 * g), linearToSrgb(-0.0420 * r + 1.0419 * g),
                  linearToSrgb(-0.0197 * r - 0.0786 * g + 1.0979 * b));
}

QByteArray jpegSolid(QColor c, bool grey = false)
{
    QImage img(16, 16, grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    img.fill(c);
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "jpeg", 100);
    return out;
}

// A PNG of one colour with the given chunks before its pixels.
QByteArray pngWith(QColor c, const QByteArray& chunks, bool alpha = false)
{
    QByteArray png;
    if (alpha) {
        QImage img(8, 8, QImage::Format_ARGB32);
        img.fill(c);
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "png");
    } else {
        png = pngSolid(8, 8, c);
    }
    return png.left(8 + 25) + chunks + png.mid(8 + 25);
}

QByteArray be32(quint32 v)
{
    QByteArray b(4, 0);
    qToBigEndian(v, b.data());
    return b;
}

QByteArray iccp(const QByteArray& icc)
{
    return pngChunk("iCCP", QByteArray("P3", 3) + char(0) + qCompress(icc).mid(4));
}
QByteArray gama(quint32 g) { return pngChunk("gAMA", be32(g)); }
QByteArray chrm(std::initializer_list<double> xy)
{
    QByteArray b;
    for (double v : xy)
        b += be32(quint32(std::lround(v * 100000)));
    return pngChunk("cHRM", b);
}
QByteArray srgbChunk() { return pngChunk("sRGB", QByteArray(1, 0)); }

// A 32-bit bitmap, bottom-up, of BGRA words (rows top first), with a
// version 5 header (and a profile after the pixels) or a plain one.
QByteArray bmp32(int w, int h, const QList<quint32>& topFirst, bool v5 = false, const QByteArray& profile = {})
{
    const int header = v5 ? 124 : 40, bits = 14 + header, size = bits + w * h * 4;
    QByteArray d(size, 0);
    d[0] = 'B';
    d[1] = 'M';
    qToLittleEndian<quint32>(quint32(size + profile.size()), d.data() + 2);
    qToLittleEndian<quint32>(quint32(bits), d.data() + 10);
    char* i = d.data() + 14;
    qToLittleEndian<quint32>(quint32(header), i);
    qToLittleEndian<qint32>(w, i + 4);
    qToLittleEndian<qint32>(h, i + 8);
    qToLittleEndian<quint16>(1, i + 12);
    qToLittleEndian<quint16>(32, i + 14);
    if (v5 && !profile.isEmpty()) {
        qToLittleEndian<quint32>(0x4D424544, i + 56);   // 'MBED'
        qToLittleEndian<quint32>(quint32(size - 14), i + 112);
        qToLittleEndian<quint32>(quint32(profile.size()), i + 116);
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            qToLittleEndian<quint32>(topFirst[(y * w + x) % topFirst.size()], d.data() + bits + ((h - 1 - y) * w + x) * 4);
    return d + profile;
}

// The premultiplied pixel at (x, y) of the picture decoded at its own size.
QRgb decodedAt(const QByteArray& file, QPoint at)
{
    const Bytes b = bytesOf(file);
    const Info info = probe(b);
    if (info.fault != Fault::None)
        return 0xDEADBEEF;
    const Image img = decode(b, info.kind, info.width, info.height);
    if (img.fault != Fault::None)
        return 0xDEADBEEF;
    return img.pixels[size_t(at.y()) * img.width + size_t(at.x())];
}

bool near(QRgb a, QRgb b, int tolerance)
{
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance
        && qAbs(qBlue(a) - qBlue(b)) <= tolerance && qAbs(qAlpha(a) - qAlpha(b)) <= tolerance;
}

QString named(QRgb c) { return QStringLiteral("%1,%2,%3,%4").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c)).arg(qAlpha(c)); }

} // namespace

class TestColour : public QObject {
    Q_OBJECT
    void row(const char* name, const QByteArray& file, QRgb expected, int tolerance = 2, QPoint at = {4, 4})
    {
        QTest::newRow(name) << file << at << expected << tolerance;
    }

private slots:
    void initTestCase() { setMemoryLimit(size_t(128) << 20); }

    // The colour shown at a point of each kind tagged Display P3: pure red
    // clipped to sRGB's, grey kept grey, a colour inside both gamuts moved.
    void taggedPictures_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QRgb>("expected");   // premultiplied
        QTest::addColumn<int>("tolerance");
        const QByteArray p3 = displayP3();
        const QColor warm(200, 150, 100), red(255, 0, 0), grey(128, 128, 128);
        // A JPEG's stored colours are not quite those written: the expected
        // ones come from the same file decoded untagged.
        auto jpegCase = [&](QColor c) {
            const QByteArray plain = jpegSolid(c);
            return std::pair{plain, p3ToSrgb(QColor::fromRgb(decodedAt(plain, {4, 4}))).rgb()};
        };
        const auto [jpegWarm, jpegWarmShown] = jpegCase(warm);
        const auto [jpegGrey, jpegGreyShown] = jpegCase(grey);
        row("jpeg, P3 red", jpegTagged(jpegSolid(red), p3), qRgb(255, 0, 0));
        row("jpeg, P3 grey", jpegTagged(jpegGrey, p3), jpegGreyShown);
        QVERIFY(qRed(jpegGreyShown) == qGreen(jpegGreyShown) && qGreen(jpegGreyShown) == qBlue(jpegGreyShown));
        row("jpeg, P3 warm", jpegTagged(jpegWarm, p3), jpegWarmShown);
        row("jpeg, profile in three pieces", jpegTagged(jpegWarm, p3, {1, 2, 3}), jpegWarmShown);
        row("jpeg, profile in three pieces out of order", jpegTagged(jpegWarm, p3, {3, 1, 2}), jpegWarmShown);
        const QRgb jpegWarmStored = decodedAt(jpegWarm, {4, 4});
        row("jpeg, a piece missing: as sRGB", jpegTagged(jpegWarm, p3, {1, 3}), jpegWarmStored);
        row("jpeg, a piece twice: as sRGB", jpegTagged(jpegWarm, p3, {1, 1}), jpegWarmStored);
        const QByteArray greyJpeg = jpegSolid(grey, true);
        const int greyStored = qGreen(decodedAt(greyJpeg, {4, 4}));
        const int linearShown = linearToSrgb(greyStored / 255.0);
        row("grey jpeg, linear grey profile", jpegTagged(greyJpeg, linearGrey()), qRgb(linearShown, linearShown, linearShown), 1);
        row("grey jpeg, RGB profile: as sRGB", jpegTagged(greyJpeg, p3), qRgb(greyStored, greyStored, greyStored), 0);
        row("rgb jpeg, grey profile: as sRGB", jpegTagged(jpegWarm, linearGrey()), jpegWarmStored, 0);

        row("png, P3 red", pngWith(red, iccp(p3)), qRgb(255, 0, 0));
        row("png, P3 grey", pngWith(grey, iccp(p3)), qRgb(128, 128, 128), 1);
        row("png, P3 warm", pngWith(warm, iccp(p3)), p3ToSrgb(warm).rgb());
        // Premultiplied after the conversion: red at half strength.
        row("png, P3 red half transparent", pngWith(QColor(255, 0, 0, 128), iccp(p3), true), qRgba(128, 0, 0, 128), 1);
        row("png, P3 and an sRGB chunk: sRGB wins", pngWith(warm, srgbChunk() + iccp(p3)), warm.rgb(), 0);

        const QList<quint32> warmBgra{0xFF000000u | warm.rgb()};
        row("bmp v5, embedded P3", bmp32(4, 4, warmBgra, true, p3), p3ToSrgb(warm).rgb(), 2, {1, 1});
        row("bmp v5, no profile", bmp32(4, 4, warmBgra, true), warm.rgb(), 0, {1, 1});
        QByteArray linked = bmp32(4, 4, warmBgra, true, p3);
        qToLittleEndian<quint32>(0x4C494E4B, linked.data() + 14 + 56);   // 'LINK': a path, never followed
        row("bmp v5, linked profile: as sRGB", linked, warm.rgb(), 0, {1, 1});
        row("bmp v5, profile past the end: as sRGB", bmp32(4, 4, warmBgra, true, p3).chopped(100), warm.rgb(), 0, {1, 1});
        row("no profile: untouched", pngWith(warm, {}), warm.rgb(), 0);
    }
    void taggedPictures()
    {
        QFETCH(QByteArray, file);
        QFETCH(QPoint, at);
        QFETCH(QRgb, expected);
        QFETCH(int, tolerance);
        const QRgb got = decodedAt(file, at);
        QVERIFY2(near(got, expected, tolerance), qPrintable(named(got) + QStringLiteral(" for ") + named(expected)));
    }

    // Profiles that cannot be read: the picture shows as sRGB, never a
    // crash (AddressSanitizer watches the codec tests).
    void damagedProfiles_data()
    {
        QTest::addColumn<QByteArray>("icc");
        const QByteArray p3 = displayP3();
        QByteArray lying = p3;
        lying.replace(0, 4, be32(0x7FFFFFFF));   // a size far past its end
        QByteArray tags = p3;
        tags.replace(128, 4, be32(0x00FFFFFF));   // sixteen million tags
        QByteArray garbled = p3;
        for (int i = 132; i < garbled.size(); i += 7)
            garbled[i] = char(garbled[i] ^ 0x5A);
        QByteArray cmyk = p3;
        cmyk.replace(16, 4, "CMYK");   // its data said to be CMYK
        QTest::newRow("rubbish") << QByteArray(600, 'x');
        QTest::newRow("header only") << p3.left(128);
        QTest::newRow("cut in half") << p3.left(p3.size() / 2);
        QTest::newRow("size past its end") << lying;
        QTest::newRow("sixteen million tags") << tags;
        QTest::newRow("tags garbled") << garbled;
        QTest::newRow("said to be CMYK") << cmyk;
    }
    void damagedProfiles()
    {
        QFETCH(QByteArray, icc);
        const QColor warm(200, 150, 100);
        const QByteArray jpeg = jpegSolid(warm);
        const QRgb stored = decodedAt(jpeg, {4, 4});
        QCOMPARE(named(decodedAt(jpegTagged(jpeg, icc), {4, 4})), named(stored));
        QCOMPARE(named(decodedAt(jpegTagged(jpeg, icc, {2, 1}), {4, 4})), named(stored));
        QCOMPARE(named(decodedAt(pngWith(warm, iccp(icc)), {4, 4})), named(warm.rgb()));
        QCOMPARE(named(decodedAt(bmp32(4, 4, {0xFF000000u | warm.rgb()}, true, icc), {1, 1})), named(warm.rgb()));
    }

    // gAMA and cHRM without a profile, as browsers read them: stored level v
    // of gamma g is light v^(1/g), shown in sRGB. The PngSuite's gamma files
    // (g03n3p04 .. g25n2c08) are of this kind.
    void pngGamma_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QRgb>("expected");
        QTest::addColumn<int>("tolerance");
        const QColor warm(200, 150, 100);
        auto shown = [&](double gamma) {
            auto light = [gamma](int v) { return linearToSrgb(std::pow(v / 255.0, 1 / gamma)); };
            return qRgb(light(warm.red()), light(warm.green()), light(warm.blue()));
        };
        for (quint32 g : {35000u, 45000u, 55000u, 70000u, 100000u, 250000u})
            QTest::addRow("gamma %.2f", g / 100000.0) << pngWith(warm, gama(g)) << QPoint(4, 4) << shown(g / 100000.0) << 1;
        row("gamma 1/2.2 left alone", pngWith(warm, gama(45455)), warm.rgb(), 0);
        row("gamma 1/2.2 as 45454 left alone", pngWith(warm, gama(45454)), warm.rgb(), 0);
        row("sRGB chunk wins over gamma 1.0", pngWith(warm, srgbChunk() + gama(100000)), warm.rgb(), 0);
        row("profile wins over gamma 1.0", pngWith(QColor(255, 0, 0), iccp(displayP3()) + gama(100000)), qRgb(255, 0, 0));
        row("gamma 1/2.2 and sRGB's chromaticities left alone",
            pngWith(warm, gama(45455) + chrm({0.3127, 0.3290, 0.64, 0.33, 0.30, 0.60, 0.15, 0.06})), warm.rgb(), 0);
        const QByteArray p3Chrm = chrm({0.3127, 0.3290, 0.680, 0.320, 0.265, 0.690, 0.150, 0.060});
        row("P3's chromaticities and gamma 1/2.2", pngWith(warm, gama(45455) + p3Chrm),
            p3ToSrgb(warm, [](double v) { return std::pow(v, 1 / 0.45455); }).rgb());
        row("P3's chromaticities without gamma: sRGB's curve", pngWith(warm, p3Chrm), p3ToSrgb(warm).rgb());
        row("gamma 0 (refused by libpng): as sRGB", pngWith(warm, gama(0)), warm.rgb(), 0);
    }
    void pngGamma() { taggedPictures(); }

    // A 32-bit bitmap's fourth byte under BI_RGB is alpha where any pixel's
    // is not zero, as browsers read it; all zero, the bitmap is opaque.
    void bitmapAlpha_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QRgb>("expected");
        QTest::addColumn<int>("tolerance");
        const quint32 red = 0x00FF0000u, blue = 0x000000FFu;
        row("all zero: opaque", bmp32(4, 4, {red, blue}), qRgb(255, 0, 0), 0, {0, 0});
        row("all zero: opaque, the other colour", bmp32(4, 4, {red, blue}), qRgb(0, 0, 255), 0, {1, 0});
        row("half transparent beside opaque: the half", bmp32(4, 4, {0x80000000u | red, 0xFF000000u | blue}), qRgba(128, 0, 0, 128), 1, {0, 0});
        row("half transparent beside opaque: the opaque", bmp32(4, 4, {0x80000000u | red, 0xFF000000u | blue}), qRgb(0, 0, 255), 0, {1, 0});
        // One pixel's alpha makes the zeros elsewhere transparent.
        QList<quint32> onePixel(16, red);
        onePixel[15] = 0xFF000000u | blue;
        row("one opaque pixel: the zeros are transparent", bmp32(4, 4, onePixel), qRgba(0, 0, 0, 0), 0, {0, 0});
        row("one opaque pixel: itself", bmp32(4, 4, onePixel), qRgb(0, 0, 255), 0, {3, 3});
        row("all 255: opaque", bmp32(4, 4, {0xFF000000u | red}), qRgb(255, 0, 0), 0, {2, 2});
        row("version 5 header, alpha in the fourth byte", bmp32(4, 4, {0x40000000u | red}, true), qRgba(64, 0, 0, 64), 1, {2, 2});
    }
    void bitmapAlpha() { taggedPictures(); }
};

QTEST_GUILESS_MAIN(TestColour)
#include "tst_colour.moc"
