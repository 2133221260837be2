// The decoder's short way to a JPEG at an eighth of its size: the plain kinds
// take it and come out as libjpeg makes them, to the bit; the rest, and
// anything damaged, are left to libjpeg and come out as before.
#include "platform/pictures/decoder/codecs.h"
#include "platform/pictures/decoder/jpegeighth.h"

#include <QTest>

#include <cstdlib>

using namespace zorva::codecs;

namespace {

enum class Sampling { Grey, S420, S444, S422 };

// The defaults give a baseline, Huffman-coded 4:2:0 file at quality 90, with the library's
// standard tables and no restart markers.
struct Encoding {
    Sampling sampling = Sampling::S420;
    int quality = 90;
    int restartMcus = 0;
    bool optimized = false;
    bool progressive = false;
    bool arithmetic = false;
};

// A picture with smooth light, noise and hard colour edges: every kind of
// coefficient, short codes and long.
QByteArray encode(int w, int h, const Encoding& e)
{
    // Every encoding uses the same image generator, so the only differences between rows come from
    // the settings.
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = JDIMENSION(w);
    c.image_height = JDIMENSION(h);
    const bool grey = e.sampling == Sampling::Grey;
    c.input_components = grey ? 1 : 3;
    c.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    // jpeg_set_defaults resets sampling, coding and progression, so every override below must come
    // after it.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, e.quality, TRUE);
    if (!grey) {
        // Only the first (luma) component's factors change, and chroma keeps 1x1. This gives 2x2
        // luma for 4:2:0, 2x1 for 4:2:2 and 1x1 for 4:4:4.
        c.comp_info[0].h_samp_factor = e.sampling == Sampling::S444 ? 1 : 2;
        c.comp_info[0].v_samp_factor = e.sampling == Sampling::S420 ? 2 : 1;
    }
    c.restart_interval = unsigned(e.restartMcus);
    c.optimize_coding = e.optimized;
    c.arith_code = e.arithmetic;
    if (e.progressive)
        jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> row(size_t(w) * c.input_components);
    // A fixed seed for the linear congruential generator makes each file identical from run to
    // run.
    quint32 seed = 7;
    while (c.next_scanline < c.image_height) {
        const int y = int(c.next_scanline);
        for (int x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            // The top six bits give noise from 0 to 63.
            const int noise = int(seed >> 26);
            // Cells of 13 by 11 pixels alternate between flat colours and gradients, which makes
            // hard edges; grey files use only the first value.
            const bool square = ((x / 13) + (y / 11)) % 2;
            const int v[3] = {(x * 255 / w + noise) & 255, square ? 250 : (y * 255 / h), square ? 20 : noise * 4};
            for (int k = 0; k < c.input_components; ++k)
                row[size_t(x) * c.input_components + k] = uint8_t(v[k]);
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    // jpeg_mem_dest allocated this buffer with malloc, so it is copied into the QByteArray and
    // released with free.
    QByteArray out(reinterpret_cast<const char*>(mem), qsizetype(size));
    std::free(mem);
    return out;
}

// libjpeg's own picture at an eighth, against the short way's: whether it
// took the file, and the two pictures.
struct Both {
    // taken records whether decodeEighth accepted the file when called directly, and halves
    // whether it split the work over two threads.
    bool taken = false;
    bool halves = false;   // two threads, the second one's half used
    Image library, shortWay;
};

Both decodeBoth(const QByteArray& file)
{
    const Bytes b{reinterpret_cast<const uint8_t*>(file.constData()), size_t(file.size())};
    Both r;
    const Info info = probeJpeg(b);
    // The target size is rounded up to whole eighths: 1234 by 777 gives 155 by 98.
    const uint32_t w = (info.width + 7) / 8, h = (info.height + 7) / 8;
    // The shortcut switch is global: it is off for libjpeg's picture and turned back on for the
    // short way's.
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
    // A failed probe gives a zero size, so the direct call is skipped and taken stays false.
    if (jpeg_read_header(&d, TRUE) == JPEG_HEADER_OK && w && h) {
        Shrinker out(w, h, w, h);
        // Decoding resumes where jpeg_read_header stopped, at the position libjpeg's source
        // manager holds.
        r.taken = decodeEighth(d, d.src->next_input_byte, d.src->bytes_in_buffer, out, &r.halves);
    }
    jpeg_destroy_decompress(&d);
    return r;
}

} // namespace

class TestJpegEighth : public QObject {
    Q_OBJECT
private slots:
    // Sets the memory limit to 128 MiB (134217728 bytes) for every test here.
    void initTestCase() { setMemoryLimit(size_t(128) << 20); }

    void sameAsLibjpeg_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("sampling");
        QTest::addColumn<int>("quality");
        QTest::addColumn<int>("restart");
        QTest::addColumn<bool>("optimized");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<bool>("halves");
        // halves defaults to false for the rows that don't give it.
        auto row = [](const char* name, QSize s, Sampling sm, int q, int restart, bool opt, bool taken,
                      bool halves = false) {
            QTest::newRow(name) << s << int(sm) << q << restart << opt << taken << halves;
        };
        row("4:2:0", QSize(1234, 777), Sampling::S420, 90, 0, false, true, true);
        row("4:2:0 coarse", QSize(640, 480), Sampling::S420, 15, 0, false, true);
        row("4:2:0 finest (long codes, large values)", QSize(640, 480), Sampling::S420, 100, 0, false, true, true);
        row("4:2:0 optimised tables", QSize(801, 603), Sampling::S420, 85, 0, true, true, true);
        row("4:4:4", QSize(999, 555), Sampling::S444, 90, 0, false, true, true);
        row("grey", QSize(1001, 601), Sampling::Grey, 75, 0, false, true);
        row("restart every 3 MCUs", QSize(1001, 601), Sampling::S420, 80, 3, false, true);
        row("restart every MCU", QSize(300, 200), Sampling::S444, 80, 1, false, true);
        row("grey, restart every 7", QSize(333, 222), Sampling::Grey, 80, 7, false, true);
        row("one pixel", QSize(1, 1), Sampling::S420, 90, 0, false, true);
        row("one block, odd edges", QSize(17, 9), Sampling::S420, 90, 0, false, true);
        // 4:2:2 is not taken, yet it must still come out identical, because both decodes then go
        // through libjpeg.
        row("4:2:2 is libjpeg's", QSize(640, 480), Sampling::S422, 90, 0, false, false);
        // Scans large enough for two threads.
        row("4:2:0, in halves", QSize(2400, 1600), Sampling::S420, 92, 0, false, true, true);
        row("4:4:4, in halves", QSize(1600, 1200), Sampling::S444, 92, 0, true, true, true);
        row("grey, in halves", QSize(2000, 1500), Sampling::Grey, 95, 0, false, true, true);
        // With restart markers the large file is still taken, but it is decoded in one thread.
        row("restarts keep to one thread", QSize(2400, 1600), Sampling::S420, 92, 5, false, true, false);
    }
    void sameAsLibjpeg()
    {
        QFETCH(QSize, size);
        QFETCH(int, sampling);
        QFETCH(int, quality);
        QFETCH(int, restart);
        QFETCH(bool, optimized);
        QFETCH(bool, taken);
        QFETCH(bool, halves);
        Encoding e;
        e.sampling = Sampling(sampling);
        e.quality = quality;
        e.restartMcus = restart;
        e.optimized = optimized;
        const Both r = decodeBoth(encode(size.width(), size.height(), e));
        // Besides requiring identical pictures, each row fixes whether the short way was used and
        // whether it was split, so any change in what it accepts shows up here.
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
        Encoding progressive;
        progressive.progressive = true;
        Encoding arithmetic;
        arithmetic.arithmetic = true;
        // Every small damaged row starts from one 400 by 300 baseline file, either plain or with a
        // restart marker every two MCUs.
        const QByteArray plain = encode(400, 300, Encoding{});
        Encoding restarts;
        restarts.restartMcus = 2;
        const QByteArray restarted = encode(400, 300, restarts);
        QTest::newRow("progressive") << encode(400, 300, progressive);
        QTest::newRow("arithmetic") << encode(400, 300, arithmetic);
        QTest::newRow("cut in its scan") << plain.left(plain.size() / 2);
        QTest::newRow("cut before its last bytes") << plain.left(plain.size() - 40);
        QByteArray flipped = plain;
        // XORs one byte every 997 starting at offset 700, stopping ten bytes short of the end so
        // that the end marker stays intact.
        for (int i = 700; i < flipped.size() - 10; i += 997)
            flipped[i] = char(flipped[i] ^ 0x5A);
        QTest::newRow("bytes changed in its scan") << flipped;
        QByteArray marker = plain;
        // Writes an end-of-image marker into the middle of the scan.
        marker[marker.size() / 2] = char(0xFF);
        marker[marker.size() / 2 + 1] = char(0xD9);
        QTest::newRow("an end marker in its scan") << marker;
        QByteArray wrongRestart = restarted;
        // Finds the first RST0 marker after offset 700 and turns it into RST3, which is out of
        // sequence.
        const int rst = wrongRestart.indexOf(QByteArray("\xFF\xD0", 2), 700);
        QVERIFY(rst > 0);
        wrongRestart[rst + 1] = char(0xD3);
        QTest::newRow("a restart marker out of turn") << wrongRestart;
        // The same damage where the second thread decodes.
        const QByteArray large = encode(2400, 1600, Encoding{});
        // Cutting at three quarters, changing bytes from 60% onward, or dropping the final two
        // bytes puts the damage late in the scan, where the comment above places the second
        // thread.
        QTest::newRow("large, cut in its second half") << large.left(large.size() * 3 / 4);
        QByteArray changed = large;
        for (int i = int(large.size() * 0.6); i < large.size() - 10; i += 50021)
            changed[i] = char(changed[i] ^ 0x33);
        QTest::newRow("large, bytes changed in its second half") << changed;
        QTest::newRow("large, no end marker") << large.left(large.size() - 2);
    }
    // Only agreement is required: the fault may be any value, provided both paths report the same
    // one with the same size and pixels.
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

// Runs under a core application, with no GUI.
QTEST_GUILESS_MAIN(TestJpegEighth)
#include "tst_jpegeighth.moc"
