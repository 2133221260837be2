// The decoders' shrinking: area-true against an average of the covered areas
// worked out in double precision; exact where the weights are exact
// (halves, quarters, eighths), within rounding everywhere else; the same
// whatever order or thread the rows come from; turned as asked.
#include "decoders/codecs/shrink.h"

#include <QTest>

#include <cmath>
#include <thread>

using namespace zorva::codecs;

namespace {

// Premultiplied pixels, every channel anywhere in its range.
std::vector<uint32_t> noise(uint32_t w, uint32_t h, uint32_t seed)
{
    std::vector<uint32_t> px(size_t(w) * h);
    for (uint32_t& p : px) {
        seed = seed * 1664525u + 1013904223u;
        const uint32_t a = seed >> 24;
        auto c = [&](int shift) { return a ? ((seed >> shift) & 0xFF) % (a + 1) : 0; };
        p = a << 24 | c(16) << 16 | c(8) << 8 | c(0);
    }
    return px;
}

// Each target pixel the average of the source area it covers, each source
// pixel weighed by how much of it lies there.
std::vector<double> reference(const std::vector<uint32_t>& src, uint32_t sw, uint32_t sh, uint32_t dw, uint32_t dh)
{
    std::vector<double> out(size_t(dw) * dh * 4, 0.0);
    auto overlap = [](double a0, double a1, double b0, double b1) { return std::max(0.0, std::min(a1, b1) - std::max(a0, b0)); };
    const double fx = double(sw) / dw, fy = double(sh) / dh;
    for (uint32_t dy = 0; dy < dh; ++dy) {
        for (uint32_t dx = 0; dx < dw; ++dx) {
            const double x0 = dx * fx, x1 = (dx + 1) * fx, y0 = dy * fy, y1 = (dy + 1) * fy;
            double sum[4] = {};
            for (uint32_t y = uint32_t(y0); y < std::min<double>(sh, std::ceil(y1)); ++y) {
                const double wy = overlap(y, y + 1, y0, y1);
                for (uint32_t x = uint32_t(x0); x < std::min<double>(sw, std::ceil(x1)); ++x) {
                    const double w = wy * overlap(x, x + 1, x0, x1);
                    const uint32_t p = src[size_t(y) * sw + x];
                    for (int c = 0; c < 4; ++c)
                        sum[c] += w * ((p >> (24 - 8 * c)) & 0xFF);
                }
            }
            for (int c = 0; c < 4; ++c)
                out[(size_t(dy) * dw + dx) * 4 + c] = sum[c] / (fx * fy);
        }
    }
    return out;
}

Image shrinkInRows(const std::vector<uint32_t>& src, uint32_t sw, uint32_t sh, uint32_t dw, uint32_t dh, bool upward = false)
{
    Shrinker s(sw, sh, dw, dh);
    for (uint32_t i = 0; i < sh; ++i) {
        const uint32_t y = upward ? sh - 1 - i : i;
        s.addRow(y, &src[size_t(y) * sw]);
    }
    return s.finish();
}

} // namespace

class TestShrink : public QObject {
    Q_OBJECT
private slots:
    void againstAreaAverage_data()
    {
        QTest::addColumn<QSize>("from");
        QTest::addColumn<QSize>("to");
        // Exact where the weights are whole 65536ths; elsewhere the nearest
        // level but where the average is half way or all but.
        QTest::addColumn<bool>("exact");
        QTest::newRow("half") << QSize(64, 48) << QSize(32, 24) << true;
        QTest::newRow("quarter") << QSize(100, 60) << QSize(25, 15) << true;
        QTest::newRow("eighth") << QSize(96, 40) << QSize(12, 5) << true;
        QTest::newRow("half across only") << QSize(80, 30) << QSize(40, 30) << true;
        QTest::newRow("quarter down only") << QSize(30, 80) << QSize(30, 20) << true;
        QTest::newRow("to one pixel") << QSize(16, 8) << QSize(1, 1) << true;
        QTest::newRow("a text screenshot at 0.83") << QSize(120, 90) << QSize(100, 75) << false;
        QTest::newRow("two thirds") << QSize(90, 60) << QSize(60, 40) << false;
        QTest::newRow("a third") << QSize(90, 63) << QSize(30, 21) << false;
        QTest::newRow("three quarters") << QSize(64, 64) << QSize(48, 48) << false;
        QTest::newRow("a photograph's eighth to the window") << QSize(750, 500) << QSize(485, 323) << false;
        QTest::newRow("prime sizes") << QSize(97, 13) << QSize(41, 7) << false;
        QTest::newRow("one pixel less") << QSize(33, 17) << QSize(32, 16) << false;
        QTest::newRow("one column") << QSize(1, 50) << QSize(1, 7) << false;
        QTest::newRow("one row, long") << QSize(5001, 1) << QSize(999, 1) << false;
        QTest::newRow("to one pixel, uneven") << QSize(13, 7) << QSize(1, 1) << false;
    }
    void againstAreaAverage()
    {
        QFETCH(QSize, from);
        QFETCH(QSize, to);
        QFETCH(bool, exact);
        const uint32_t sw = uint32_t(from.width()), sh = uint32_t(from.height());
        const uint32_t dw = uint32_t(to.width()), dh = uint32_t(to.height());
        const std::vector<uint32_t> src = noise(sw, sh, 99);
        const std::vector<double> want = reference(src, sw, sh, dw, dh);
        const Image got = shrinkInRows(src, sw, sh, dw, dh);
        QCOMPARE(got.width, dw);
        QCOMPARE(got.height, dh);
        double squares = 0;
        for (size_t i = 0; i < got.pixels.size(); ++i) {
            for (int c = 0; c < 4; ++c) {
                const double w = want[i * 4 + c];
                const int v = int((got.pixels[i] >> (24 - 8 * c)) & 0xFF);
                // Halves are rounded up, as the exact ways round them; an
                // average all but half way may go either way elsewhere.
                const int rounded = int(std::floor(w + 0.5));
                const bool tie = std::abs(w - std::floor(w) - 0.5) < 0.01;
                if (v != rounded && (exact || !tie || std::abs(v - w) > 0.51))
                    QFAIL(qPrintable(QStringLiteral("pixel %1 channel %2: %3, not %4 (%5)").arg(i).arg(c).arg(v).arg(rounded).arg(w)));
                squares += (v - w) * (v - w);
            }
        }
        const double psnr = 10 * std::log10(255.0 * 255.0 / std::max(1e-12, squares / double(got.pixels.size() * 4)));
        QVERIFY2(psnr > 50, qPrintable(QString::number(psnr)));
    }

    // A flat colour stays that colour at any size: each target pixel's
    // weights add up to the whole.
    void flatStaysFlat_data()
    {
        QTest::addColumn<QSize>("to");
        for (QSize to : {QSize(70, 45), QSize(33, 17), QSize(1, 1), QSize(99, 1), QSize(64, 40)})
            QTest::addRow("%dx%d", to.width(), to.height()) << to;
    }
    void flatStaysFlat()
    {
        QFETCH(QSize, to);
        const uint32_t colour = 0xC0804020;
        const std::vector<uint32_t> src(100 * 50, colour);
        const Image got = shrinkInRows(src, 100, 50, uint32_t(to.width()), uint32_t(to.height()));
        for (uint32_t p : got.pixels)
            QCOMPARE(p, colour);
    }

    // A one-pixel line at the source's centre stays at the target's centre:
    // at one and a half source pixels a target pixel it falls half on each
    // of the middle two, a third of each (taking whole source pixels, it
    // went all to the left one).
    void staysInPlace()
    {
        std::vector<uint32_t> src(9, 0xFF000000u);
        src[4] = 0xFFFFFFFFu;
        const Image got = shrinkInRows(src, 9, 1, 6, 1);
        const uint32_t third = 0xFF000000u | 0x555555u;
        const std::vector<uint32_t> want{0xFF000000u, 0xFF000000u, third, third, 0xFF000000u, 0xFF000000u};
        QCOMPARE(got.pixels, want);
    }

    // Rows in any order, or from two threads either side of any row, come
    // to the same pixels; rows never given are transparent.
    void rowsInAnyOrder_data()
    {
        QTest::addColumn<QSize>("from");
        QTest::addColumn<QSize>("to");
        QTest::newRow("0.83") << QSize(120, 91) << QSize(100, 75);
        QTest::newRow("an eighth to the window") << QSize(750, 500) << QSize(485, 323);
        QTest::newRow("half") << QSize(64, 48) << QSize(32, 24);
        QTest::newRow("same size") << QSize(40, 30) << QSize(40, 30);
    }
    void rowsInAnyOrder()
    {
        QFETCH(QSize, from);
        QFETCH(QSize, to);
        const uint32_t sw = uint32_t(from.width()), sh = uint32_t(from.height());
        const uint32_t dw = uint32_t(to.width()), dh = uint32_t(to.height());
        const std::vector<uint32_t> src = noise(sw, sh, 5);
        const Image down = shrinkInRows(src, sw, sh, dw, dh);
        QVERIFY(shrinkInRows(src, sw, sh, dw, dh, true).pixels == down.pixels);
        for (uint32_t split : {1u, sh / 3, sh / 2, sh - 1}) {
            Shrinker s(sw, sh, dw, dh);
            s.splitAt(split);
            std::thread after([&] {
                for (uint32_t y = split; y < sh; ++y)
                    s.addRow(y, &src[size_t(y) * sw]);
            });
            for (uint32_t y = 0; y < split; ++y)
                s.addRow(y, &src[size_t(y) * sw]);
            after.join();
            QVERIFY2(s.finish().pixels == down.pixels, qPrintable(QString::number(split)));
        }
        Shrinker none(sw, sh, dw, dh);
        for (uint32_t p : none.finish().pixels)
            QCOMPARE(p, 0u);
    }

    // Turned: the same pixels, each where the orientation puts it.
    void turned_data()
    {
        QTest::addColumn<int>("orientation");
        for (int o = 1; o <= 8; ++o)
            QTest::addRow("%d", o) << o;
    }
    void turned()
    {
        QFETCH(int, orientation);
        const uint32_t sw = 30, sh = 20, dw = 12, dh = 8;
        const std::vector<uint32_t> src = noise(sw, sh, 11);
        const Image plain = shrinkInRows(src, sw, sh, dw, dh);
        Shrinker s(sw, sh, dw, dh, uint8_t(orientation));
        for (uint32_t y = 0; y < sh; ++y)
            s.addRow(y, &src[size_t(y) * sw]);
        const Image t = s.finish();
        const bool sideways = orientation >= 5;
        QCOMPARE(t.width, sideways ? dh : dw);
        QCOMPARE(t.height, sideways ? dw : dh);
        // Where stored pixel (x, y) shows.
        for (uint32_t y = 0; y < dh; ++y) {
            for (uint32_t x = 0; x < dw; ++x) {
                const uint32_t mx = dw - 1 - x, my = dh - 1 - y;
                const uint32_t at[8][2] = {{x, y}, {mx, y}, {mx, my}, {x, my}, {y, x}, {my, x}, {my, mx}, {y, mx}};
                const auto [tx, ty] = at[orientation - 1];
                QCOMPARE(t.pixels[size_t(ty) * t.width + tx], plain.pixels[size_t(y) * dw + x]);
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestShrink)
#include "tst_shrink.moc"
