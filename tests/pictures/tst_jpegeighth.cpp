// The decoder's short way to a JPEG at an eighth of its size: the plain kinds
// take it and come out as libjpeg's reference (C) code makes them; the rest,
// and anything damaged, are left to libjpeg and come out as before.
#include "jpegwriter.h"
#include "decoders/codecs/codecs.h"
#include "decoders/codecs/jpegeighth.h"

#include <QTest>

#include <cstdlib>

using namespace zorva::codecs;

namespace {

using testpictures::JpegKind;
using testpictures::JpegMode;

QByteArray textured(int w, int h, JpegKind kind, JpegMode mode = {}, bool progressive = false)
{
    mode.textured = true;
    return testpictures::jpegOf(w, h, kind, progressive, mode);
}

// libjpeg's own picture at an eighth, against the short way's: whether it
// took the file, and the two pictures.
struct Both {
    bool taken = false;
    bool halves = false;   // two threads, the second one's half used
    Image library, shortWay;
};

Both decodeBoth(const QByteArray& file)
{
    const Bytes b{reinterpret_cast<const uint8_t*>(file.constData()), size_t(file.size())};
    Both r;
    const Info info = probeJpeg(b);
    const uint32_t w = (info.width + 7) / 8, h = (info.height + 7) / 8;
    setJpegEighthShortcut(false);
    r.library = decodeJpeg(b, w, h);
    setJpegEighthShortcut(true);
    r.shortWay = decodeJpeg(b, w, h);

    // Whether it was the short way that made it.
    jpeg_decompress_struct d{};
    jpeg_error_mgr err{};
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, b.data, (unsigned long)b.size);
    if (jpeg_read_header(&d, TRUE) == JPEG_HEADER_OK && w && h) {
        Shrinker out(w, h, w, h);
        r.taken = decodeEighth(d, d.src->next_input_byte, d.src->bytes_in_buffer, out, &r.halves);
    }
    jpeg_destroy_decompress(&d);
    return r;
}

} // namespace

class TestJpegEighth : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        setMemoryLimit(size_t(128) << 20);
        // libjpeg-turbo's C code, not its SIMD code, which may differ in the
        // last bit; read at its first use.
        qputenv("JSIMD_FORCENONE", "1");
    }

    void sameAsLibjpeg_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<bool>("halves");
        auto row = [](const char* name, QSize s, JpegKind kind, JpegMode mode, bool taken, bool halves) {
            QTest::newRow(name) << textured(s.width(), s.height(), kind, mode) << taken << halves;
        };
        row("4:2:0", QSize(1234, 777), JpegKind::Ycc420, {.quality = 90}, true, true);
        row("4:2:0 coarse", QSize(640, 480), JpegKind::Ycc420, {.quality = 15}, true, false);
        row("4:2:0 finest (long codes, large values)", QSize(640, 480), JpegKind::Ycc420, {.quality = 100}, true, true);
        row("4:2:0 optimised tables", QSize(801, 603), JpegKind::Ycc420, {.quality = 85, .optimized = true}, true, true);
        row("4:4:4", QSize(999, 555), JpegKind::Ycc444, {.quality = 90}, true, true);
        row("grey", QSize(1001, 601), JpegKind::Grey, {}, true, false);
        row("restart every 3 MCUs", QSize(1001, 601), JpegKind::Ycc420, {.restartMcus = 3, .quality = 80}, true, false);
        row("restart every MCU", QSize(300, 200), JpegKind::Ycc444, {.restartMcus = 1, .quality = 80}, true, false);
        row("grey, restart every 7", QSize(333, 222), JpegKind::Grey, {.restartMcus = 7, .quality = 80}, true, false);
        row("one pixel", QSize(1, 1), JpegKind::Ycc420, {.quality = 90}, true, false);
        row("one block, odd edges", QSize(17, 9), JpegKind::Ycc420, {.quality = 90}, true, false);
        row("4:2:2", QSize(641, 479), JpegKind::Ycc422, {.quality = 90}, true, true);
        row("4:2:2 narrow", QSize(17, 30), JpegKind::Ycc422, {.quality = 90}, true, false);
        row("CMYK is libjpeg's", QSize(320, 240), JpegKind::Cmyk, {.quality = 90}, false, false);
        // Scans large enough for two threads.
        row("4:2:0, in halves", QSize(2400, 1600), JpegKind::Ycc420, {.quality = 92}, true, true);
        row("4:4:4, in halves", QSize(1600, 1200), JpegKind::Ycc444, {.quality = 92, .optimized = true}, true, true);
        row("grey, in halves", QSize(2000, 1500), JpegKind::Grey, {.quality = 95}, true, true);
        row("4:2:2, in halves", QSize(2400, 1600), JpegKind::Ycc422, {.quality = 92}, true, true);
        row("restarts keep to one thread", QSize(2400, 1600), JpegKind::Ycc420, {.restartMcus = 5, .quality = 92}, true,
            false);
    }
    void sameAsLibjpeg()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, taken);
        QFETCH(bool, halves);
        const Both r = decodeBoth(file);
        QCOMPARE(r.taken, taken);
        QCOMPARE(r.halves, halves);
        QCOMPARE(r.library.fault, Fault::None);
        QCOMPARE(r.shortWay.fault, Fault::None);
        QCOMPARE(r.shortWay.width, r.library.width);
        QCOMPARE(r.shortWay.height, r.library.height);
        QVERIFY(r.shortWay.pixels == r.library.pixels);
    }

    // Kinds it leaves alone, and damage: whatever libjpeg says, it says too.
    void leftToLibjpeg_data()
    {
        QTest::addColumn<QByteArray>("file");
        const QByteArray plain = textured(400, 300, JpegKind::Ycc420, {.quality = 90});
        const QByteArray restarted = textured(400, 300, JpegKind::Ycc420, {.restartMcus = 2, .quality = 90});
        QTest::newRow("progressive") << textured(400, 300, JpegKind::Ycc420, {.quality = 90}, true);
        QTest::newRow("arithmetic") << textured(400, 300, JpegKind::Ycc420, {.arithmetic = true, .quality = 90});
        QTest::newRow("cut in its scan") << plain.left(plain.size() / 2);
        QTest::newRow("cut before its last bytes") << plain.left(plain.size() - 40);
        QByteArray flipped = plain;
        for (int i = 700; i < flipped.size() - 10; i += 997)
            flipped[i] = char(flipped[i] ^ 0x5A);
        QTest::newRow("bytes changed in its scan") << flipped;
        QByteArray marker = plain;
        marker[marker.size() / 2] = char(0xFF);
        marker[marker.size() / 2 + 1] = char(0xD9);
        QTest::newRow("an end marker in its scan") << marker;
        QByteArray wrongRestart = restarted;
        const int rst = wrongRestart.indexOf(QByteArray("\xFF\xD0", 2), 700);
        QVERIFY(rst > 0);
        wrongRestart[rst + 1] = char(0xD3);
        QTest::newRow("a restart marker out of turn") << wrongRestart;
        // Three more codes of one bit than one bit holds, taken from a longer length.
        QByteArray overfull = plain;
        const int dht = overfull.indexOf(QByteArray("\xFF\xC4", 2));
        QVERIFY(dht > 0);
        int longer = 16;
        while (longer > 1 && uchar(overfull[dht + 4 + longer]) < 3)
            --longer;
        QVERIFY(longer > 1);
        overfull[dht + 5] = char(overfull[dht + 5] + 3);
        overfull[dht + 4 + longer] = char(overfull[dht + 4 + longer] - 3);
        QTest::newRow("a Huffman table with more codes than fit") << overfull;
        // The same damage where the second thread decodes.
        const QByteArray large = textured(2400, 1600, JpegKind::Ycc420, {.quality = 90});
        QTest::newRow("large, cut in its second half") << large.left(large.size() * 3 / 4);
        QByteArray changed = large;
        for (int i = int(large.size() * 0.6); i < large.size() - 10; i += 50021)
            changed[i] = char(changed[i] ^ 0x33);
        QTest::newRow("large, bytes changed in its second half") << changed;
        QTest::newRow("large, no end marker") << large.left(large.size() - 2);
        // Luma DCs that go past what an int holds only where the helper's
        // half is joined on: each thread alone stays within bounds.
        const int steps = 32770;   // of 32767: just past 2^30
        const int second = (8193 + 200) * 4;   // after 200 flat MCUs
        const auto dc = [=](int b) { return b < steps || (b >= second && b < second + steps) ? 32767 : 0; };
        QTest::newRow("large, DCs past an int across the halves") << testpictures::jpegOfLumaSteps(128, 130, dc, 8193);
    }
    void leftToLibjpeg()
    {
        QFETCH(QByteArray, file);
        const Both r = decodeBoth(file);
        QCOMPARE(r.shortWay.fault, r.library.fault);
        QCOMPARE(r.shortWay.width, r.library.width);
        QCOMPARE(r.shortWay.height, r.library.height);
        QVERIFY(r.shortWay.pixels == r.library.pixels);
    }
};

QTEST_GUILESS_MAIN(TestJpegEighth)
#include "tst_jpegeighth.moc"
