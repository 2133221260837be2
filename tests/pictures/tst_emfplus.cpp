// EMF+ records in enhanced metafiles, played in this process: each scene's
// pixels, and what the player leaves out of damaged or unreadable ones.
#include "emfplusfiles.h"
#include "metafiletrace.h"
#include "pageend.h"
#include "decoders/metafile/budget.h"
#include "decoders/metafile/emfplus.h"
#include "decoders/metafile/metafile.h"

#include <QGuiApplication>
#include <QPainter>
#include <QTest>

#include <algorithm>

using namespace zorva::codecs;
using namespace emfplusfiles;
using zorva::codecs::metafile::EmfPlus;

namespace {

// Decodes a whole metafile onto a 200 by 100 picture. scenes() checks that the result has exactly
// that size, and the probes index into it within those bounds.
Image decoded(const QByteArray& file)
{
    return decodeEmf({reinterpret_cast<const uint8_t*>(file.constData()), size_t(file.size())}, 200, 100);
}

// Pixels are stored row by row, premultiplied, with width entries per row. They are
// unpremultiplied here so probes compare straight colour. Nothing checks bounds: the point must
// lie inside the picture, e.g. (150, 50) reads entry 50 * 200 + 150 = 10150.
QColor pixel(const Image& img, QPoint at) { return QColor::fromRgba(qUnpremultiply(img.pixels[size_t(at.y()) * img.width + size_t(at.x())])); }

bool near(QColor seen, QColor want, int tolerance)
{
    // A wanted colour with zero alpha is matched on alpha alone, since the red, green and blue of
    // a fully transparent pixel carry nothing once unpremultiplied.
    if (want.alpha() == 0)
        return seen.alpha() <= tolerance;
    // Otherwise each of the four channels must lie within the tolerance on its own, so a tolerance
    // of 0 asks for an exact match.
    return std::abs(seen.red() - want.red()) <= tolerance && std::abs(seen.green() - want.green()) <= tolerance
        && std::abs(seen.blue() - want.blue()) <= tolerance && std::abs(seen.alpha() - want.alpha()) <= tolerance;
}

// The EMF+ records of each comment of an enhanced metafile.
QList<QByteArray> comments(const QByteArray& file)
{
    QList<QByteArray> out;
    // Walks the records from byte 88 on, stepping by each record's stated size, for as long as a
    // type and a size (8 bytes) still fit.
    for (qsizetype at = 88; at + 8 <= file.size();) {
        const quint32 type = qFromLittleEndian<quint32>(file.constData() + at);
        const quint32 size = qFromLittleEndian<quint32>(file.constData() + at + 4);
        // A size under 8 would not step past the record's own type and size (a size of 0 would
        // loop for ever), so the walk ends there.
        if (size < 8)
            break;
        // Only type 70 records at least 16 bytes long, whose four bytes at offset 12 equal
        // EmfPlus::Identifier, count. Everything after those 16 bytes is the EMF+ payload, and
        // mid() clamps a size that runs past the file's end.
        if (type == 70 && size >= 16 && qFromLittleEndian<quint32>(file.constData() + at + 12) == EmfPlus::Identifier)
            out << file.mid(at + 16, size - 16);
        at += size;
    }
    return out;
}

} // namespace

class TestEmfPlus : public QObject {
    Q_OBJECT
private slots:
    // Adds one row per scene, tagged and keyed by its name. cutComments_data reuses this, so both
    // tests cover the same scenes.
    void scenes_data()
    {
        QTest::addColumn<QString>("scene");
        for (const Scene& s : emfplusfiles::scenes())
            QTest::addRow("%s", qPrintable(s.name)) << s.name;
    }
    void scenes()
    {
        QFETCH(QString, scene);
        Scene s;
        // Finds the scene again by its name. If two scenes share a name the last one wins; if none
        // matches, s stays default-constructed.
        for (const Scene& each : emfplusfiles::scenes())
            if (each.name == scene)
                s = each;
        const Image img = decoded(s.emf);
        QCOMPARE(img.fault, Fault::None);
        QCOMPARE(img.width, 200u);
        QCOMPARE(img.height, 100u);
        // Each probe checks one exact point with its own tolerance, and the failure message gives
        // both colours and both alphas.
        for (const Probe& probe : s.probes) {
            const QColor seen = pixel(img, probe.at);
            QVERIFY2(near(seen, probe.colour, probe.tolerance),
                     qPrintable(QStringLiteral("at %1,%2: %3 (alpha %4), not %5 (alpha %6)")
                                    .arg(probe.at.x())
                                    .arg(probe.at.y())
                                    .arg(seen.name())
                                    .arg(seen.alpha())
                                    .arg(probe.colour.name())
                                    .arg(probe.colour.alpha())));
        }
        // A mix passes when each of its colours turns up at least once in the area, within 6 per
        // channel. The search stops at the first hit, and right() and bottom() are inclusive.
        for (const Mix& mix : s.mixes) {
            for (const QColor& want : mix.colours) {
                bool found = false;
                for (int y = mix.area.top(); y <= mix.area.bottom() && !found; ++y)
                    for (int x = mix.area.left(); x <= mix.area.right() && !found; ++x)
                        found = near(pixel(img, {x, y}), want, 6);
                QVERIFY2(found, qPrintable(QStringLiteral("no %1 in %2,%3 %4x%5").arg(want.name()).arg(mix.area.x()).arg(mix.area.y()).arg(mix.area.width()).arg(mix.area.height())));
            }
        }
    }

    // Every comment of every scene cut short, at a page's end: the player
    // reads none of what is cut away (a read past it faults).
    void cutComments_data() { scenes_data(); }
    void cutComments()
    {
        QFETCH(QString, scene);
        QByteArray file;
        for (const Scene& each : emfplusfiles::scenes())
            if (each.name == scene)
                file = each.emf;
        const QList<QByteArray> payloads = comments(file);
        // For each comment, the comments before it are played whole and only this one is cut to n
        // bytes, so the cut comment can still refer to objects the earlier ones defined.
        for (qsizetype which = 0; which < payloads.size(); ++which) {
            const QByteArray& whole = payloads[which];
            // Tries about 61 cut lengths per comment: a 610-byte payload steps by 10 (0, 10, ...
            // 600), and one under 61 bytes tries every length. n always stays below the whole
            // size.
            for (qsizetype n = 0; n < whole.size(); n += std::max<qsizetype>(1, whole.size() / 61)) {
                // Uses a fresh picture, painter, Budget and player for each cut length, so nothing
                // one cut leaves behind reaches the next.
                QImage out(200, 100, QImage::Format_ARGB32_Premultiplied);
                out.fill(Qt::transparent);
                QPainter painter(&out);
                Budget budget;
                EmfPlus plus(&painter, QTransform(), QSizeF(200, 100), budget);
                for (qsizetype i = 0; i <= which; ++i) {
                    const AtPageEnd at(i == which ? whole.left(n) : payloads[i]);
                    // An empty cut may have no data pointer; any other cut must have one.
                    QVERIFY(at.bytes().data || n == 0);
                    // Plays with an empty trace and the comment's index. No drawn result is
                    // checked here.
                    plus.play(at.bytes(), metafile::Trace(), size_t(i));
                }
            }
        }
    }

    // The trace tells each EMF+ record, and why one drew nothing: a
    // metafile image, an object past the table, a pen that is not there, a
    // count past the record, GDI records standing in for EMF+ drawing.
    void traceTellsWhy_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("line");
        {
            QByteArray img;
            put32(img, Version);
            put32(img, 2);   // a metafile
            put32(img, 1);
            put32(img, 0);
            Plus p;
            p.header().object(1, ImageObject, img);
            // The same file gives three rows, each checking one trace line. The comment's 72 bytes
            // are its 16-byte head plus the 28-byte header record and the 28-byte object record;
            // the dotted numbers place each record under its comment's number.
            QTest::newRow("comment") << p.bytes() << QStringLiteral("1 EMR_COMMENT 72 played");
            QTest::newRow("header") << p.bytes() << QStringLiteral("1.0 PMR_Header 28 played");
            QTest::newRow("metafile image") << p.bytes() << QStringLiteral("1.1 PMR_Object 28 skipped: a metafile image");
        }
        {
            Plus p;
            // The object type goes in the high byte of the flags and 64 in the low byte. The trace
            // reports this object as outside the object table.
            p.header().rec(Object, quint16(BrushObject << 8 | 64), solidBrush(Qt::red));
            QTest::newRow("object past the table") << p.bytes() << QStringLiteral("1.1 PMR_Object 24 skipped: an object outside the object table");
        }
        {
            QByteArray d;
            putRect(d, QRectF(0, 0, 10, 10));
            Plus p;
            // Nothing has been put in the object table, so the pen the ellipse record asks for
            // cannot be found.
            p.header().rec(DrawEllipse, 7, d);
            QTest::newRow("no pen") << p.bytes() << QStringLiteral("1.1 PMR_DrawEllipse 28 skipped: a pen not in the object table");
        }
        {
            QByteArray d;
            put32(d, 0xFF0000FF);
            // The count claims 3 rectangles but only one follows. The record's 36 bytes are a
            // 12-byte record head (the 28-byte object record above holds 16 bytes of data), 4 for
            // the colour, 4 for the count and 16 for the one rectangle.
            put32(d, 3);
            putRect(d, QRectF(0, 0, 10, 10));
            Plus p;
            p.header().rec(FillRects, ColourGiven, d);
            QTest::newRow("count past the record") << p.bytes() << QStringLiteral("1.1 PMR_FillRects 36 skipped: more rectangles than it holds");
        }
        {
            Plus p;
            p.header(true);
            metafiles::emfPenBrush(p.emf(), 5, 0, Qt::black, 0, Qt::blue);
            QTest::newRow("fallback") << p.bytes() << QStringLiteral("2 EMR_CREATEPEN 28 skipped: stands in for EMF+ drawing");
        }
    }
    void traceTellsWhy()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, line);
        // A row passes when any traced line equals the expected one exactly. On failure the whole
        // trace is printed.
        const QStringList lines = traced(file, false);
        QVERIFY2(lines.contains(line), qPrintable(lines.join(u'\n')));
    }

    // Records before the EMF+ header draw nothing, and GDI records then still draw.
    void nothingBeforeTheHeader()
    {
        Plus p;
        // There is no header() call, so this EMF+ fill comes before any header and its red, which
        // covers the page, must not show.
        p.fillRects(Qt::red, {QRectF(0, 0, 200, 100)});
        metafiles::emfPenBrush(p.emf(), 5, 0, Qt::black, 0, QColor(0, 0, 255));
        // Record 43 with the box 100,0 to 200,100 covers the right half. There the probe at 150,50
        // expects the blue just made, while the one at 50,50 must stay exactly transparent
        // (tolerance 0 means alpha exactly 0).
        p.emf().rec(43, {100, 0, 200, 100});
        const Image img = decoded(p.bytes());
        QCOMPARE(img.fault, Fault::None);
        QVERIFY(near(pixel(img, {50, 50}), Qt::transparent, 0));
        QVERIFY(near(pixel(img, {150, 50}), QColor(0, 0, 255), 6));
    }

    // A comment that is not EMF+ leaves the GDI records drawn.
    void otherCommentsLeaveGdi()
    {
        Emf e;
        QByteArray tail;
        put32(tail, 0x43494447);   // "GDIC"
        put32(tail, 0);
        // A type 70 comment whose payload, tail.size() = 8 bytes, starts with something other than
        // EmfPlus::Identifier. It is therefore no EMF+ comment, and the GDI records after it must
        // still draw.
        e.rec(70, {qint32(tail.size())}, tail);
        metafiles::emfPenBrush(e, 5, 0, Qt::black, 0, QColor(0, 0, 255));
        e.rec(43, {0, 0, 200, 100});
        const Image img = decoded(e.bytes());
        QCOMPARE(img.fault, Fault::None);
        QVERIFY(near(pixel(img, {100, 50}), QColor(0, 0, 255), 6));
    }
};

int main(int argc, char** argv)
{
    // Set before QGuiApplication is constructed, since construction reads it to choose the
    // offscreen platform; the test then needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    TestEmfPlus t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_emfplus.moc"
