// The metafile player itself, in this process: what it hands libUEMF, whose
// reads neither the sanitizers nor the fuzzer can see.
#include "metafiles.h"
#include "metafiletrace.h"
#include "pageend.h"
#include "decoders/metafile/metafile.h"

#include <QGuiApplication>
#include <QTest>

#include <cstring>
#include <functional>

using namespace zorva::codecs;

namespace {

// A metafile played here onto `backdrop` (ARGB; 0: transparency), as an image.
QImage played(const QByteArray& file, bool wmf, uint32_t backdrop)
{
    const Bytes b{reinterpret_cast<const uint8_t*>(file.constData()), size_t(file.size())};
    const Image img = wmf ? decodeWmf(b, 200, 100, backdrop) : decodeEmf(b, 200, 100, backdrop);
    if (img.fault != Fault::None)
        return {};
    QImage out(int(img.width), int(img.height), QImage::Format_ARGB32_Premultiplied);
    for (uint32_t y = 0; y < img.height; ++y)
        std::memcpy(out.scanLine(int(y)), &img.pixels[size_t(y) * img.width], size_t(img.width) * 4);
    return out;
}

// A line across the picture (pixels 20 to 180 along row 50) in a pen made
// by `pen` (which selects it), in an enhanced or a Windows metafile.
QByteArray lineIn(bool wmf, const std::function<void(metafiles::Emf&)>& emfPen, const std::function<void(metafiles::Wmf&)>& wmfPen)
{
    if (wmf) {
        metafiles::Wmf w = metafiles::wmfStart();
        wmfPen(w);
        w.rec(0x0214, {750, 300});    // MoveTo y, x
        w.rec(0x0213, {750, 2700});   // LineTo
        return w.bytes();
    }
    metafiles::Emf e = metafiles::emfStart();
    emfPen(e);
    e.rec(27, {300, 750});    // MOVETOEX
    e.rec(54, {2700, 750});   // LINETO
    return e.bytes();
}

} // namespace

class TestMetafilePlayer : public QObject {
    Q_OBJECT
private slots:
    // Records of the least size libUEMF takes, as the last bytes of the file.
    void shortRecordAtTheEnd_data()
    {
        QTest::addColumn<QByteArray>("file");
        for (const auto& [name, file] : metafiles::shortLastRecords())
            QTest::addRow("%s", qPrintable(name)) << file;
    }
    void shortRecordAtTheEnd()
    {
        QFETCH(QByteArray, file);
        const AtPageEnd at(file);
        QVERIFY(at.bytes().data);
        // No end record: damaged, and read no further than its last byte.
        QCOMPARE(decodeEmf(at.bytes(), 200, 100).fault, Fault::Damaged);
    }

    // Pens on the picture's pixels, black on white: how much of a pixel
    // column the line covers (at its heaviest), and whether it is broken
    // into dashes. 15 logical units are a pixel. A pen narrower than a pixel
    // covers what its width does; a zero-width (cosmetic) pen a whole pixel.
    // Dash styles apply, as in GDI, to pens a pixel wide or less and to
    // geometric pens of ExtCreatePen; a wider plain pen is solid.
    void pens_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("wmf");
        QTest::addColumn<double>("ink");
        QTest::addColumn<bool>("dashed");
        const int Solid = 0, Dash = 1, Dot = 2, DashDot = 3, Geometric = 0x10000, FlatCap = 0x200;
        auto plain = [](int style, int width) {
            return lineIn(false, [=](metafiles::Emf& e) {
                const int p = e.object();
                e.rec(38, {p, style, width, 0, 0});   // CREATEPEN, black
                e.rec(37, {p});
            }, {});
        };
        auto extended = [](int style, int width) {
            return lineIn(false, [=](metafiles::Emf& e) {
                const int p = e.object();
                e.rec(95, {p, 0, 0, 0, 0, style, width, 0, 0, 0, 0});   // EXTCREATEPEN, solid black brush
                e.rec(37, {p});
            }, {});
        };
        auto windows = [](int style, int width) {
            return lineIn(true, {}, [=](metafiles::Wmf& w) {
                w.rec(0x02FA, QList<qint32>{style, width, 0, 0, 0});   // CreatePenIndirect, black
                w.rec(0x012D, {w.object()});
            });
        };
        QTest::newRow("a fifteenth of a pixel") << plain(Solid, 1) << false << 1 / 15.0 << false;
        QTest::newRow("a fifteenth of a pixel, wmf") << windows(Solid, 1) << true << 1 / 15.0 << false;
        QTest::newRow("just under half a pixel") << plain(Solid, 7) << false << 7 / 15.0 << false;
        QTest::newRow("just over half a pixel: the pixel whole") << plain(Solid, 8) << false << 1.0 << false;
        QTest::newRow("geometric, a fifth of a pixel") << extended(Geometric | Solid, 3) << false << 0.2 << false;
        QTest::newRow("zero width") << plain(Solid, 0) << false << 1.0 << false;
        QTest::newRow("zero width, wmf") << windows(Solid, 0) << true << 1.0 << false;
        QTest::newRow("cosmetic, extended") << extended(Solid, 1) << false << 1.0 << false;
        QTest::newRow("two pixels") << plain(Solid, 30) << false << 2.0 << false;
        QTest::newRow("dashed, zero width") << plain(Dash, 0) << false << 1.0 << true;
        QTest::newRow("dash-dot, two thirds of a pixel") << plain(DashDot, 10) << false << 1.0 << true;
        QTest::newRow("dash-dot, a third of a pixel") << plain(DashDot, 5) << false << 5 / 15.0 << true;
        QTest::newRow("dotted, cosmetic, extended") << extended(Dot, 1) << false << 1.0 << true;
        QTest::newRow("dashed, two pixels") << plain(Dash, 30) << false << 2.0 << false;
        QTest::newRow("dotted, four pixels, wmf") << windows(Dot, 60) << true << 4.0 << false;
        QTest::newRow("dashed, geometric, three pixels") << extended(Geometric | FlatCap | Dash, 45) << false << 3.0 << true;
    }
    void pens()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, wmf);
        QFETCH(double, ink);
        QFETCH(bool, dashed);
        const QImage img = played(file, wmf, 0xFFFFFFFF);
        QVERIFY(!img.isNull());
        // Each column's ink: how much black lies in it, in pixels.
        std::vector<double> column;
        for (int x = 25; x < 175; ++x) {
            double sum = 0;
            for (int y = 0; y < img.height(); ++y)
                sum += (255 - qGray(img.pixel(x, y))) / 255.0;
            column.push_back(sum);
        }
        const double heaviest = *std::max_element(column.begin(), column.end());
        QVERIFY2(std::fabs(heaviest - ink) <= std::max(0.03, ink * 0.2), qPrintable(QString::number(heaviest)));
        int changes = 0;
        for (size_t i = 1; i < column.size(); ++i)
            changes += (column[i] > heaviest / 2) != (column[i - 1] > heaviest / 2) ? 1 : 0;
        QVERIFY2(dashed ? changes >= 6 : changes == 0, qPrintable(QStringLiteral("%1 changes").arg(changes)));
    }

    // Text after a shape drawn with an opaque background: the background
    // mode and colour in force when the text is drawn are the ones it uses.
    // A red background behind a green box on the left; then a blue word on
    // the right.
    void textUsesTheBackgroundInForce_data()
    {
        QTest::addColumn<bool>("wmf");
        QTest::addColumn<int>("mode");         // at the text: 1 transparent, 2 opaque
        QTest::addColumn<QColor>("colour");    // set for the text; invalid: the box's red stays
        QTest::addColumn<QColor>("box");       // behind the word; invalid: none
        const QColor red(255, 0, 0), yellow(255, 255, 0);
        for (const bool wmf : {false, true}) {
            const char* kind = wmf ? "wmf" : "emf";
            QTest::addRow("transparent, %s", kind) << wmf << 1 << QColor() << QColor();
            QTest::addRow("opaque, %s", kind) << wmf << 2 << QColor() << red;
            QTest::addRow("opaque in another colour, %s", kind) << wmf << 2 << yellow << yellow;
        }
    }
    void textUsesTheBackgroundInForce()
    {
        QFETCH(bool, wmf);
        QFETCH(int, mode);
        QFETCH(QColor, colour);
        QFETCH(QColor, box);
        const QColor red(255, 0, 0), green(0, 160, 0), blue(0, 0, 255);
        QByteArray file;
        if (wmf) {
            metafiles::Wmf w = metafiles::wmfStart();
            w.rec(0x0102, {2});                                      // SetBkMode opaque
            w.rec(0x0201, metafiles::Wmf::color(red));               // SetBkColor
            metafiles::wmfPenBrush(w, 5, 0, Qt::black, 0, green);
            w.rec(0x041B, {1200, 750, 300, 300});                    // Rectangle: bottom, right, top, left
            w.rec(0x0102, {mode});
            if (colour.isValid())
                w.rec(0x0201, metafiles::Wmf::color(colour));
            w.rec(0x0209, metafiles::Wmf::color(blue));              // SetTextColor
            w.rec(0x012E, {0});                                      // SetTextAlign top left
            QByteArray lf;
            for (qint16 v : {qint16(-600), qint16(0), qint16(0), qint16(0), qint16(700)})
                metafiles::Wmf::put16(lf, quint16(v));
            lf.append(QByteArray(8, '\0'));
            lf += QByteArray("Arial").leftJustified(32, '\0');
            w.rec(0x02FB, {}, lf);                                   // CreateFontIndirect
            w.rec(0x012D, {w.object()});
            w.rec(0x0521, {4}, QByteArray("MMMM"), {300, 1200});      // TextOut: count, string, y, x
            file = w.bytes();
        } else {
            metafiles::Emf e = metafiles::emfStart();
            e.rec(18, {2});                                          // SETBKMODE opaque
            e.rec(25, {qint32(metafiles::colorref(red))});           // SETBKCOLOR
            metafiles::emfPenBrush(e, 5, 0, Qt::black, 0, green);
            e.rec(43, {300, 300, 750, 1200});                        // RECTANGLE
            e.rec(18, {mode});
            if (colour.isValid())
                e.rec(25, {qint32(metafiles::colorref(colour))});
            e.rec(24, {qint32(metafiles::colorref(blue))});          // SETTEXTCOLOR
            e.rec(22, {0});                                          // SETTEXTALIGN top left
            const int f = e.object();
            QByteArray lf;
            for (qint32 v : {-600, 0, 0, 0, 700})
                metafiles::Emf::put32(lf, quint32(v));
            lf.append(QByteArray(8, '\0'));
            lf += metafiles::utf16(QStringLiteral("Arial")).leftJustified(64, '\0');
            e.rec(82, {f}, lf);                                      // EXTCREATEFONTINDIRECTW
            e.rec(37, {f});
            // EXTTEXTOUTW: bounds, graphics mode, scales, then the text and its spacing.
            const QByteArray text = metafiles::utf16(QStringLiteral("MMMM"));
            const int offString = 8 + 16 + 12 + 40;
            QByteArray tail = text;
            for (int i = 0; i < 4; ++i)
                metafiles::Emf::put32(tail, 540);
            e.rec(84, {0, 0, -1, -1, 1, 0, 0, 1200, 300, 4, offString, 0, 0, 0, -1, -1, qint32(offString + text.size())}, tail);
            file = e.bytes();
        }
        const QImage img = played(file, wmf, 0);
        QVERIFY(!img.isNull());
        QCOMPARE(img.pixelColor(30, 50), green);
        // The right of the picture, where the word is.
        int ink = 0, reds = 0, boxed = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 60; x < 200; ++x) {
                const QColor c = img.pixelColor(x, y);
                ink += c == blue ? 1 : 0;
                reds += c == red ? 1 : 0;
                boxed += box.isValid() && c == box ? 1 : 0;
                if (!box.isValid())
                    QVERIFY2(c.alpha() == 0 || c.blue() > 2 * std::max(c.red(), c.green()), qPrintable(QStringLiteral("%1,%2 is %3").arg(x).arg(y).arg(c.name(QColor::HexArgb))));
            }
        QVERIFY2(ink > 500, qPrintable(QString::number(ink)));
        if (box != red)
            QCOMPARE(reds, 0);
        if (box.isValid())
            QVERIFY2(boxed > 500, qPrintable(QString::number(boxed)));
    }

    // An empty region selected as the clip, in its 16 bytes, still resets it.
    void emptyClipRegionResetsTheClip()
    {
        metafiles::Emf e = metafiles::emfStart();
        metafiles::emfPenBrush(e, 5, 0, Qt::black, 0, QColor(0, 160, 0));
        e.rec(30, {300, 300, 1500, 1200});   // INTERSECTCLIPRECT: the left half
        e.rec(75, {0, 5});                   // EXTSELECTCLIPRGN: none, RGN_COPY
        e.rec(43, {0, 0, 3000, 1500});
        const QByteArray file = e.bytes();
        const Image img = decodeEmf({reinterpret_cast<const uint8_t*>(file.constData()), size_t(file.size())}, 200, 100);
        QCOMPARE(img.fault, Fault::None);
        QCOMPARE(QColor::fromRgba(img.pixels[50 * 200 + 150]), QColor(0, 160, 0));
    }

    // With the trace on, a line for each record drawn: its index, its name,
    // its size, and that it was played or why not.
    void traceTellsEachRecord_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("wmf");
        QTest::addColumn<QString>("line");
        // After the six records of emfStart(), the header being the first.
        metafiles::Emf e = metafiles::emfStart();
        e.rec(16, {0});                      // SETMAPPERFLAGS
        e.rec(43, {0, 0, 3000, 1500});       // RECTANGLE
        e.rec(71, {0, 0, 0, 0, 0, 0});       // FILLRGN without its region's header
        e.rec(3, {0, 0, 0, 0, 1000});        // POLYGON of a thousand points it lacks
        const QByteArray emf = e.bytes();
        QTest::newRow("emf header") << emf << false << "0 EMR_HEADER 88 played";
        QTest::newRow("emf not drawn") << emf << false << "7 EMR_SETMAPPERFLAGS 12 skipped: not drawn yet";
        QTest::newRow("emf played") << emf << false << "8 EMR_RECTANGLE 24 played";
        QTest::newRow("emf too short") << emf << false << "9 EMR_FILLRGN 32 skipped: too short";
        QTest::newRow("emf unsafe") << emf << false << "10 EMR_POLYGON 28 skipped: fails libUEMF's checks";
        QTest::newRow("emf end") << emf << false << "11 EMR_EOF 20 played";
        // After the four records of wmfStart().
        metafiles::Wmf w = metafiles::wmfStart();
        w.rec(0x0105, {0});                      // SetRelAbs
        w.rec(0x0999, {0});                      // no record's function
        w.rec(0x041B, {1200, 2700, 300, 300});   // Rectangle
        const QByteArray wmf = w.bytes();
        QTest::newRow("wmf played") << wmf << true << "0 WMR_SETMAPMODE 8 played";
        QTest::newRow("wmf not drawn") << wmf << true << "4 WMR_SETRELABS 8 skipped: not drawn yet";
        QTest::newRow("wmf unknown") << wmf << true << "5 unknown 8 skipped: no record has this function";
        QTest::newRow("wmf shape") << wmf << true << "6 WMR_RECTANGLE 14 played";
        QTest::newRow("wmf end") << wmf << true << "7 WMR_EOF 6 played";
    }
    void traceTellsEachRecord()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, wmf);
        QFETCH(QString, line);
        const QStringList lines = traced(file, wmf);
        const int index = line.section(u' ', 0, 0).toInt();
        QVERIFY2(index < lines.size(), qPrintable(lines.join(u'\n')));
        QCOMPARE(lines[index], line);
    }
};

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    TestMetafilePlayer t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_metafileplayer.moc"
