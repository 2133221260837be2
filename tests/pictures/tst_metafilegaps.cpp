// What real writers put in metafiles beyond the common shapes, drawn in
// this process at 200 x 100 and read back by the colour of a few pixels.
#include "metafiles.h"
#include "decoders/metafile/metafile.h"

#include <QGuiApplication>
#include <QTest>

using namespace zorva::codecs;
using metafiles::Emf;
using metafiles::Wmf;
using namespace Qt::StringLiterals;

namespace {

struct At {
    QPoint at;
    QColor colour;   // invalid: left transparent
};

Image drawn(const QByteArray& file, bool wmf, uint32_t w = 200, uint32_t h = 100)
{
    const Bytes b{reinterpret_cast<const uint8_t*>(file.constData()), size_t(file.size())};
    return wmf ? decodeWmf(b, w, h) : decodeEmf(b, w, h);
}

// The rightmost column where anything is drawn; -1 when nothing is.
int rightmost(const Image& img)
{
    int right = -1;
    for (uint32_t y = 0; y < img.height; ++y)
        for (uint32_t x = 0; x < img.width; ++x)
            if (qAlpha(img.pixels[size_t(y) * img.width + x]) > 128)
                right = std::max(right, int(x));
    return right;
}

QColor pixel(const Image& img, QPoint p) { return QColor::fromRgba(img.pixels[size_t(p.y()) * img.width + size_t(p.x())]); }

bool near(QColor a, QColor b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

} // namespace

Q_DECLARE_METATYPE(QList<At>)

class TestMetafileGaps : public QObject {
    Q_OBJECT
private slots:
    // Colours at points of small pictures, each showing one kind of record.
    void colours_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("wmf");
        QTest::addColumn<QList<At>>("probes");
        const QColor red(255, 0, 0), green(0, 255, 0), blue(0, 0, 255);
        using metafiles::gradientVertex;
        {
            Emf e = metafiles::emfStart();
            metafiles::emfGradient(e, 0, {gradientVertex(0, 0, red), gradientVertex(3000, 1500, blue)}, {0, 1}, 1);
            QTest::newRow("horizontal gradient") << e.bytes() << false
                                                 << QList<At>{{{0, 50}, red}, {{199, 20}, blue}, {{100, 80}, QColor(128, 0, 127)}};
        }
        {
            Emf e = metafiles::emfStart();
            metafiles::emfGradient(e, 1, {gradientVertex(0, 0, green), gradientVertex(3000, 1500, blue)}, {0, 1}, 1);
            QTest::newRow("vertical gradient") << e.bytes() << false
                                               << QList<At>{{{30, 0}, green}, {{170, 98}, blue}, {{100, 50}, QColor(0, 128, 127)}};
        }
        {
            Emf e = metafiles::emfStart();
            metafiles::emfGradient(e, 2, {gradientVertex(0, 0, red), gradientVertex(3000, 0, green), gradientVertex(0, 1500, blue)},
                                   {0, 1, 2}, 1);
            // A quarter along both sides from the red corner: half red, a quarter each of the others.
            QTest::newRow("triangle gradient")
                << e.bytes() << false
                << QList<At>{{{1, 1}, red}, {{195, 0}, green}, {{1, 96}, blue}, {{50, 25}, QColor(128, 64, 64)}, {{150, 80}, {}}};
        }
        const QColor orange(255, 128, 0), purple(128, 0, 255);
        const QList<QColor> four{Qt::black, Qt::white, orange, purple};
        {
            Emf e = metafiles::emfStart();
            e.rec(49, QList<qint32>{1, 0x0300 | 4 << 16} + metafiles::paletteEntries(four));   // CREATEPALETTE
            e.rec(48, {1});                                                                   // SELECTPALETTE
            metafiles::emfStretchDib(e, metafiles::dib8({3, 2}, 0, 1), 44, 1);
            QTest::newRow("bitmap of palette indexes") << e.bytes() << false << QList<At>{{{60, 50}, purple}, {{140, 50}, orange}};
        }
        {
            Emf e = metafiles::emfStart();
            e.rec(49, QList<qint32>{1, 0x0300 | 4 << 16} + metafiles::paletteEntries(four));
            e.rec(48, {1});
            e.rec(50, QList<qint32>{1, 3, 1} + metafiles::paletteEntries({green}));   // SETPALETTEENTRIES: the fourth
            e.rec(51, {1, 3});                                                        // RESIZEPALETTE: to three
            e.rec(50, QList<qint32>{1, 2, 2} + metafiles::paletteEntries({red, blue}));   // the third, and one past the end
            metafiles::emfStretchDib(e, metafiles::dib8({2, 0}, 0, 1), 44, 1);
            QTest::newRow("palette entries changed") << e.bytes() << false << QList<At>{{{60, 50}, red}, {{140, 50}, Qt::black}};
        }
        {
            Emf e = metafiles::emfStart();
            metafiles::emfStretchDib(e, metafiles::dib8({13, 16}, 1, 0), 44, 1);
            QTest::newRow("default palette") << e.bytes() << false << QList<At>{{{60, 50}, blue}, {{140, 50}, red}};
        }
        {
            Emf e = metafiles::emfStart();
            metafiles::emfStretchDib(e, metafiles::dib8({0xFF8000, 0x8000FF}, 0, 1, true), 48, 0);
            QTest::newRow("bitmap of colours") << e.bytes() << false << QList<At>{{{60, 50}, orange}, {{140, 50}, purple}};
        }
        {
            Wmf w = metafiles::wmfStart();
            w.rec(0x00F7, QList<qint32>{0x0300, 4} + [&] {   // CreatePalette
                QList<qint32> words;
                for (qint32 v : metafiles::paletteEntries(four))
                    words << (v & 0xFFFF) << (v >> 16 & 0xFFFF);
                return words;
            }());
            w.rec(0x0234, {0});   // SelectPalette
            // StretchDIB: rop, usage, srcH, srcW, ySrc, xSrc, destH, destW, yDest, xDest, then the bitmap
            w.rec(0x0F43, {0x0020, 0x00CC, 1, 1, 2, 0, 0, 900, 2400, 300, 300}, metafiles::dib8({3, 2}, 1, 0));
            QTest::newRow("wmf bitmap of palette indexes") << w.bytes() << true << QList<At>{{{60, 50}, orange}, {{140, 50}, purple}};
        }
        const QColor yellow(255, 255, 0), magenta(255, 0, 255);
        {
            Wmf w = metafiles::wmfQuarters();
            // BitBlt: rop, ySrc, xSrc, height, width, yDest, xDest, then a 4-bit bitmap: red, blue.
            w.rec(0x0922, {0x0020, 0x00CC, 0, 0, 1, 2, 0, 0}, metafiles::bitmap16(2, 1, 2, 4, QByteArray("\x9C\0", 2)));
            QTest::newRow("old bitblt with a bitmap") << w.bytes() << true << QList<At>{{{25, 25}, red}, {{75, 25}, blue}, {{150, 75}, {}}};
        }
        {
            Wmf w = metafiles::wmfQuarters();
            w.rec(0x0209, Wmf::color(green));    // SetTextColor
            w.rec(0x0201, Wmf::color(yellow));   // SetBkColor
            // StretchBlt: rop, srcH, srcW, ySrc, xSrc, destH, destW, yDest, xDest, then a 1-bit bitmap: 0, 1.
            w.rec(0x0B23, {0x0020, 0x00CC, 1, 2, 0, 0, 1, 4, 1, 0}, metafiles::bitmap16(2, 1, 2, 1, QByteArray("\x40\0", 2)));
            QTest::newRow("old stretchblt with a one-bit bitmap")
                << w.bytes() << true << QList<At>{{{50, 75}, green}, {{150, 75}, yellow}, {{100, 25}, {}}};
        }
        {
            Wmf w = metafiles::wmfQuarters();
            w.rec(0x02FC, QList<qint32>{0} + Wmf::color(red) + QList<qint32>{0});   // CreateBrushIndirect
            w.rec(0x012D, {0});
            // BitBlt without a bitmap: rop, ySrc, xSrc, reserved, height, width, yDest, xDest.
            w.rec(0x0922, {0x0021, 0x00F0, 0, 0, 0, 1, 2, 1, 2});                      // PATCOPY
            w.rec(0x0922, {0x0042, 0x0000, 0, 0, 0, 1, 2, 0, 2});                      // BLACKNESS
            QTest::newRow("old bitblt without a bitmap")
                << w.bytes() << true << QList<At>{{{150, 75}, red}, {{150, 25}, Qt::black}, {{50, 50}, {}}};
        }
        {
            Wmf w = metafiles::wmfQuarters();
            w.rec(0x02FC, QList<qint32>{0} + Wmf::color(blue) + QList<qint32>{0});
            w.rec(0x012D, {0});
            w.rec(0x061D, {0x0021, 0x00F0, 2, 4, 0, 0});   // PatBlt: rop, height, width, y, x: all blue
            w.rec(0x02FC, QList<qint32>{0} + Wmf::color(red) + QList<qint32>{0});
            w.rec(0x012D, {1});
            // DibBitBlt without a bitmap: rop, ySrc, xSrc, reserved, height, width, yDest, xDest.
            w.rec(0x0940, {0x0009, 0x0055, 0, 0, 0, 1, 4, 0, 0});   // DSTINVERT, the top
            w.rec(0x0940, {0x0049, 0x005A, 0, 0, 0, 1, 2, 1, 0});   // PATINVERT, the bottom left
            QTest::newRow("inverting blits without a bitmap")
                << w.bytes() << true << QList<At>{{{100, 25}, yellow}, {{50, 75}, magenta}, {{150, 75}, blue}};
        }
        {
            Wmf w = metafiles::wmfQuarters();
            // CreatePatternBrush: a 4-bit bitmap's header and pointer, 18 bytes unused, its rows: red, blue.
            QByteArray brush = metafiles::bitmap16(2, 2, 2, 4, {});
            brush += QByteArray(4 + 18, '\0') + QByteArray("\x9C\0\x9C\0", 4);
            w.rec(0x01F9, {}, brush);
            w.rec(0x012D, {0});
            w.rec(0x02FA, QList<qint32>{5, 0, 0} + Wmf::color(red));   // a null pen
            w.rec(0x012D, {1});
            w.rec(0x041B, {2, 4, 0, 0});   // Rectangle: bottom, right, top, left
            QTest::newRow("old pattern brush") << w.bytes() << true << QList<At>{{{25, 25}, red}, {{75, 25}, blue}, {{125, 75}, red}};
        }
        {
            // Logical y up: the viewport's extent runs up from its bottom.
            Wmf w;
            w.rec(0x0103, {8});             // SetMapMode anisotropic
            w.rec(0x020B, {0, 0});          // SetWindowOrg (y, x)
            w.rec(0x020C, {1500, 3000});    // SetWindowExt (y, x)
            w.rec(0x020D, {100, 0});        // SetViewportOrg (y, x)
            w.rec(0x020E, {-100, 200});     // SetViewportExt (y, x)
            w.rec(0x02FC, QList<qint32>{0} + Wmf::color(red) + QList<qint32>{0});
            w.rec(0x012D, {0});
            w.rec(0x02FA, QList<qint32>{5, 0, 0} + Wmf::color(red));   // a null pen
            w.rec(0x012D, {1});
            w.rec(0x041B, {750, 3000, 0, 0});   // Rectangle: bottom, right, top, left: the lower half
            QTest::newRow("wmf viewport upwards")
                << w.bytes() << true << QList<At>{{{100, 75}, red}, {{2, 97}, red}, {{197, 52}, red}, {{100, 25}, {}}, {{2, 2}, {}}};
        }
        {
            // A viewport of the writer's screen: the window still fills the picture.
            Wmf w;
            w.rec(0x0103, {8});
            w.rec(0x020C, {1500, 3000});
            w.rec(0x020E, {768, 1024});
            w.rec(0x02FC, QList<qint32>{0} + Wmf::color(blue) + QList<qint32>{0});
            w.rec(0x012D, {0});
            w.rec(0x041B, {1500, 3000, 0, 0});
            QTest::newRow("wmf viewport of a screen") << w.bytes() << true << QList<At>{{{2, 2}, blue}, {{197, 97}, blue}, {{100, 50}, blue}};
            // Without a placeable header the window is the picture's frame, the viewport or not.
            QTest::newRow("wmf viewport of a screen, no placeable header")
                << w.bytes(false) << true << QList<At>{{{2, 2}, blue}, {{197, 97}, blue}, {{100, 50}, blue}};
        }
        {
            // The viewport moved and scaled after the first drawing: what follows goes where it now lies.
            Wmf w;
            w.rec(0x0103, {8});
            w.rec(0x020C, {1500, 3000});
            w.rec(0x020E, {100, 200});
            w.rec(0x02FC, QList<qint32>{0} + Wmf::color(green) + QList<qint32>{0});
            w.rec(0x012D, {0});
            w.rec(0x02FA, QList<qint32>{5, 0, 0} + Wmf::color(red));
            w.rec(0x012D, {1});
            w.rec(0x041B, {1500, 1500, 0, 0});   // the left half
            w.rec(0x0211, {50, 100});            // OffsetViewportOrg (y, x)
            w.rec(0x0412, {2, 1, 2, 1});         // ScaleViewportExt: yDenom, yNum, xDenom, xNum
            w.rec(0x02FC, QList<qint32>{0} + Wmf::color(red) + QList<qint32>{0});
            w.rec(0x012D, {2});
            w.rec(0x041B, {750, 1500, 0, 0});   // its upper left quarter
            QTest::newRow("wmf viewport moved")
                << w.bytes() << true << QList<At>{{{50, 50}, green}, {{125, 62}, red}, {{175, 62}, {}}, {{125, 90}, {}}};
        }
    }
    void colours();

    // Damaged or costly records: drawn as far as they can be, within the
    // picture's budget, with what they do draw where it belongs.
    void damaged_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("wmf");
        QTest::addColumn<QList<At>>("probes");
        const QColor red(255, 0, 0), blue(0, 0, 255);
        using metafiles::gradientVertex;
        {
            Emf e = metafiles::emfStart();
            // The second rectangle and triangle name vertices it does not have.
            metafiles::emfGradient(e, 0, {gradientVertex(0, 0, red), gradientVertex(1500, 1500, red)}, {0, 1, 1, 7}, 2);
            metafiles::emfGradient(e, 2, {gradientVertex(1500, 0, blue), gradientVertex(3000, 0, blue), gradientVertex(3000, 1500, blue)},
                                   {0, 1, 2, 0, 1, 3}, 2);
            QTest::newRow("gradient vertex out of range") << e.bytes() << false << QList<At>{{{50, 50}, red}, {{190, 50}, blue}};
        }
        {
            Emf e = metafiles::emfStart();
            QList<qint32> tris;
            tris.reserve(3000000);
            for (int i = 0; i < 1000000; ++i)
                tris << 0 << 1 << 2;
            metafiles::emfGradient(e, 2, {gradientVertex(0, 0, red), gradientVertex(3000, 0, red), gradientVertex(0, 1500, red)}, tris,
                                   1000000);
            QTest::newRow("a million gradient triangles") << e.bytes() << false << QList<At>{{{20, 20}, red}};
        }
        {
            Emf e = metafiles::emfStart();
            e.rec(49, QList<qint32>{1, 0x0300 | 2 << 16} + metafiles::paletteEntries({red, blue}));
            e.rec(48, {1});
            metafiles::emfStretchDib(e, metafiles::dib8({1, 40000}, 0, 1), 44, 1);
            QTest::newRow("palette index past the palette") << e.bytes() << false << QList<At>{{{60, 50}, blue}, {{140, 50}, Qt::black}};
        }
        {
            Wmf w = metafiles::wmfQuarters();
            // Rows of a hundred by a hundred four-bit pixels, of which the record holds two bytes.
            w.rec(0x0922, {0x0020, 0x00CC, 0, 0, 1, 2, 0, 0}, metafiles::bitmap16(100, 100, 50, 4, QByteArray("\x9C\0", 2)));
            w.rec(0x0922, {0x0020, 0x00CC, 0, 0, 1, 2, 0, 2}, metafiles::bitmap16(2, 1, 2, 4, QByteArray("\x9C\0", 2)));
            QTest::newRow("old bitmap larger than its record") << w.bytes() << true << QList<At>{{{25, 25}, {}}, {{125, 25}, red}};
        }
    }
    void damaged() { colours(); }

    // A line of text spaced out by the state, against the same text
    // without: how many pixels further right it ends.
    void spacedText_data()
    {
        QTest::addColumn<QByteArray>("plain");
        QTest::addColumn<QByteArray>("spaced");
        QTest::addColumn<bool>("wmf");
        QTest::addColumn<int>("least");
        QTest::addColumn<int>("most");
        auto wmf = [](QList<QList<qint32>> state, bool dx) {
            Wmf w = metafiles::wmfStart();
            metafiles::wmfFont(w, -450, "Arial");
            for (const QList<qint32>& r : state)
                w.rec(quint16(r[0]), r.mid(1));
            if (dx)   // ExtTextOut: y, x, count, options, text, advances of 20 pixels
                w.rec(0x0A32, {300, 150, 5, 0}, QByteArray("A B C"), {300, 300, 300, 300, 300});
            else
                metafiles::wmfText(w, 150, 300, "A B C");
            return w.bytes();
        };
        // SetTextJustification: count, extra; SetTextCharExtra: extra.
        QTest::newRow("wmf justification") << wmf({}, false) << wmf({{0x020A, 2, 1500}}, false) << true << 90 << 110;
        QTest::newRow("wmf character extra") << wmf({}, false) << wmf({{0x0108, 150}}, false) << true << 35 << 45;
        QTest::newRow("wmf both") << wmf({}, false) << wmf({{0x020A, 2, 900}, {0x0108, 150}}, false) << true << 90 << 110;
        QTest::newRow("wmf advances of its own") << wmf({}, true) << wmf({{0x020A, 2, 1500}, {0x0108, 150}}, true) << true << 0 << 0;
        auto emf = [](bool justified) {
            Emf e = metafiles::emfStart();
            metafiles::emfFont(e, -450, QStringLiteral("Arial"));
            if (justified)
                e.rec(120, {1500, 2});   // SETTEXTJUSTIFICATION: extra, count
            metafiles::emfText(e, 150, 300, QStringLiteral("A B C"));
            return e.bytes();
        };
        QTest::newRow("emf justification") << emf(false) << emf(true) << false << 90 << 110;
    }
    // Text in a symbol face draws the characters the face shows there: as
    // the same characters drawn in the face the player draws them in, and
    // not as the codes' own letters.
    void symbolFaces_data()
    {
        QTest::addColumn<QString>("face");
        QTest::addColumn<QString>("codes");
        QTest::addColumn<bool>("ansi");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("latin");
        QTest::addColumn<QList<int>>("dx");          // the codes' advances, if any
        QTest::addColumn<QList<int>>("shownDx");     // the same for the characters shown
        QTest::newRow("symbol alpha") << "Symbol" << "a" << false << u"\u03B1"_s << "a" << QList<int>{} << QList<int>{};
        QTest::newRow("symbol in the private range") << "Symbol" << u"\uF061\uF0A5"_s << false << u"\u03B1\u221E"_s << "a" << QList<int>{} << QList<int>{};
        QTest::newRow("symbol 8-bit") << "Symbol" << u"p\u00B9"_s << true << u"\u03C0\u2260"_s << "p" << QList<int>{} << QList<int>{};
        QTest::newRow("wingdings smile") << "Wingdings" << "J" << false << u"\u263A"_s << "J" << QList<int>{} << QList<int>{};
        // 0x9F, read as Windows-1252's Y with diaeresis.
        QTest::newRow("wingdings 8-bit past 0x80") << "Wingdings" << u"\u009F"_s << true << u"\u2022"_s << u"\u0178"_s << QList<int>{} << QList<int>{};
        QTest::newRow("wingdings 3 arrow") << "Wingdings 3" << u"\uF075"_s << false << u"\u25B6"_s << "u" << QList<int>{} << QList<int>{};
        // Pictographs past the first 65536, with advances: each a pair of UTF-16 units.
        QTest::newRow("wingdings pencils with advances") << "Wingdings" << "!!J" << false << u"\U0001F589\U0001F589\u263A"_s << "!!J"
                                                         << QList<int>{900, 1200, 900} << QList<int>{900, 0, 1200, 0, 900};
        QTest::newRow("webdings spider") << "Webdings" << "!" << false << u"\U0001F577"_s << "!" << QList<int>{} << QList<int>{};
    }
    void symbolFaces()
    {
        QFETCH(QString, face);
        QFETCH(QString, codes);
        QFETCH(bool, ansi);
        QFETCH(QString, shown);
        QFETCH(QString, latin);
        QFETCH(QList<int>, dx);
        QFETCH(QList<int>, shownDx);
        auto text = [](const QString& f, const QString& str, bool a, const QList<int>& advances = {}) {
            Emf e = metafiles::emfStart();
            metafiles::emfFont(e, -900, f, f == u"DejaVu Sans" ? 0 : 2);
            metafiles::emfText(e, 300, 300, str, advances, a);
            const Image img = drawn(e.bytes(), false);
            return QByteArray(reinterpret_cast<const char*>(img.pixels.data()), qsizetype(img.pixels.size() * 4));
        };
        const QByteArray symbols = text(face, codes, ansi, dx);
        QVERIFY(symbols.count('\0') < symbols.size());
        QCOMPARE(symbols, text(QStringLiteral("DejaVu Sans"), shown, false, shownDx));
        QVERIFY(symbols != text(QStringLiteral("DejaVu Sans"), latin, false, dx));
    }

    void spacedText()
    {
        QFETCH(QByteArray, plain);
        QFETCH(QByteArray, spaced);
        QFETCH(bool, wmf);
        QFETCH(int, least);
        QFETCH(int, most);
        const int a = rightmost(drawn(plain, wmf)), b = rightmost(drawn(spaced, wmf));
        QVERIFY(a > 0);
        QVERIFY2(b - a >= least && b - a <= most, qPrintable(QStringLiteral("%1 pixels further").arg(b - a)));
    }
};

void TestMetafileGaps::colours()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, wmf);
    QFETCH(QList<At>, probes);
    const Image img = drawn(file, wmf);
    QCOMPARE(img.fault, Fault::None);
    for (const At& p : probes) {
        const QColor c = pixel(img, p.at);
        const QColor want = p.colour.isValid() ? p.colour : QColor(0, 0, 0, 0);
        QVERIFY2(near(c, want, 10), qPrintable(QStringLiteral("at %1,%2: %3, not %4").arg(p.at.x()).arg(p.at.y()).arg(c.name(QColor::HexArgb), want.name(QColor::HexArgb))));
    }
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    TestMetafileGaps t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_metafilegaps.moc"
