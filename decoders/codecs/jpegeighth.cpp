// A JPEG shown at an eighth of its size or less needs one value of each 8 x 8
// block: its average, the DC coefficient. libjpeg still decodes every other
// coefficient into a block only to throw it away; here they are only stepped
// over. The result is the same as libjpeg's reference (C) code gives (its
// reduced IDCTs, rounding and colour conversion; its SIMD code may differ in
// the last bit), so which of the two made a picture does not show. Anything
// out of the ordinary is left to libjpeg, whose judgement of damaged data
// (warnings, resynchronising) then holds.
#include "decoders/codecs/jpegeighth.h"
#include "decoders/codecs/pagebuffer.h"

#include <array>
#include <atomic>
#include <cstring>
#include <jpeglib.h>
#include <system_error>
#include <thread>

namespace zorva::codecs {

namespace {

// Zigzag position to natural position; past 63 stays at 63, as libjpeg's does,
// so a run that overshoots lands on the last coefficient.
constexpr uint8_t NaturalOrder[64 + 16]
    = {0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5, 12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6, 7, 14, 21,
       28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61,
       54, 47, 55, 62, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63};

constexpr int LookBits = 9;
// An AC coefficient whose code and value bits together fit this many bits is
// stepped over (or read) by one look-up.
constexpr int CoefBits = 11;

struct Coef {
    int16_t value;
    uint8_t length;   // code and value bits; 0: decode it the long way
    uint8_t advance;   // positions moved on: run + 1; 16 for sixteen zeros; 0 ends the block
};

// A Huffman table ready for decoding: codes up to LookBits long by one
// look-up, longer ones by the canonical limits.
struct Table {
    uint16_t fast[1 << LookBits];   // length << 8 | symbol; 0 when longer
    Coef coef[1 << CoefBits];   // AC tables only
    int32_t maxcode[18];   // largest code of each length, -1 when none
    int32_t valoffset[18];
    uint8_t values[256];

    bool build(const JHUFF_TBL* t, bool dc)
    {
        if (!t)
            return false;
        int count = 0;
        for (int l = 1; l <= 16; ++l)
            count += t->bits[l];
        if (count > 256)
            return false;
        std::memcpy(values, t->huffval, sizeof values);
        std::memset(fast, 0, sizeof fast);
        int32_t code = 0;
        int index = 0;
        for (int l = 1; l <= 16; ++l) {
            const int n = t->bits[l];
            // More codes of this length than its bits hold (the all-ones code
            // is not one): a table no decoder can trust.
            if (n && code + n >= (1 << l))
                return false;
            valoffset[l] = index - code;
            maxcode[l] = n ? code + n - 1 : -1;
            for (int i = 0; i < n; ++i, ++code, ++index) {
                if (l <= LookBits) {
                    const int shift = LookBits - l;
                    for (int j = 0; j < 1 << shift; ++j)
                        fast[(code << shift) | j] = uint16_t(l << 8 | values[index]);
                }
            }
            code <<= 1;
        }
        maxcode[17] = 0x7FFFFFFF;   // ends the search
        valoffset[17] = 0;
        if (dc) {
            for (int i = 0; i < count; ++i)
                if (values[i] > 15)
                    return false;
            return true;
        }
        for (uint32_t i = 0; i < 1u << CoefBits; ++i) {
            const uint16_t e = fast[i >> (CoefBits - LookBits)];
            Coef& c = coef[i];
            c = Coef{0, 0, 0};
            if (!e)
                continue;
            const int l = e >> 8, run = (e & 0xFF) >> 4, size = e & 15;
            if (l + size > CoefBits)
                continue;
            c.length = uint8_t(l + size);
            if (size == 0) {
                c.advance = run == 15 ? 16 : 0;
            } else {
                c.advance = uint8_t(run + 1);
                const uint32_t v = (i >> (CoefBits - l - size)) & ((1u << size) - 1);
                c.value = int16_t(int(v) - (int(v >> (size - 1)) ^ 1) * ((1 << size) - 1));
            }
        }
        return true;
    }
};

// The entropy-coded bits, with the byte stuffing taken out. At a marker (or
// the end of the data) it goes on with zeros, and counts them, so that using
// any of them can be told afterwards.
class Bits {
public:
    Bits(const uint8_t* p, const uint8_t* end)
        : m_p(p), m_end(end)
    {
    }

    [[gnu::always_inline]] void fill()
    {
        if (m_count > 56)
            return;
        // Eight bytes at once where none of them is 0xFF. A byte taken only in
        // part is taken again whole next time, to the same bits.
        if (!m_marker && m_end - m_p >= 8) {
            uint64_t w;
            std::memcpy(&w, m_p, 8);
            w = __builtin_bswap64(w);
            const uint64_t inverse = ~w;
            if (!((inverse - 0x0101010101010101ull) & ~inverse & 0x8080808080808080ull)) {
                m_buf |= w >> m_count;
                const int bytes = (64 - m_count) >> 3;
                m_p += bytes;
                m_count += bytes * 8;
                m_appended += uint64_t(bytes) * 8;
                return;
            }
        }
        while (m_count <= 56) {
            uint64_t byte = 0;
            if (m_p < m_end && !m_marker) {
                byte = *m_p;
                if (byte != 0xFF) {
                    ++m_p;
                    m_appended += 8;
                } else if (m_p + 1 < m_end && m_p[1] == 0) {
                    m_p += 2;
                    m_appended += 8;
                } else {
                    m_marker = true;
                    byte = 0;
                    m_padding += 8;
                }
            } else {
                m_padding += 8;
            }
            m_buf |= byte << (56 - m_count);
            m_count += 8;
        }
    }

    // At least 32 bits ready: a symbol and its value, however long.
    [[gnu::always_inline]] void need32()
    {
        if (m_count < 32)
            fill();
    }

    uint32_t peek(int n) const { return uint32_t(m_buf >> (64 - n)); }
    void drop(int n)
    {
        m_buf <<= n;
        m_count -= n;
    }
    uint32_t take(int n)
    {
        const uint32_t v = n ? peek(n) : 0;
        drop(n);
        return v;
    }

    // Bits of the stream itself still unread; negative once padding was used.
    int realLeft() const { return m_count - m_padding; }
    // Bits of the stream used so far, stuffing left out.
    uint64_t consumed() const { return m_appended - uint64_t(m_count - m_padding); }

    // At a restart marker RSTn after what is left of the byte: steps over it.
    bool restart(int n)
    {
        fill();
        if (!m_marker || realLeft() < 0 || realLeft() >= 8 || m_p + 1 >= m_end || m_p[1] != 0xD0 + n)
            return false;
        m_p += 2;
        m_marker = false;
        m_buf = 0;
        m_count = 0;
        m_padding = 0;
        m_appended = 0;
        return true;
    }

private:
    const uint8_t* m_p;
    const uint8_t* m_end;
    uint64_t m_buf = 0;
    int m_count = 0;
    int m_padding = 0;
    uint64_t m_appended = 0;
    bool m_marker = false;
};

inline int extend(uint32_t v, int s)
{
    return s == 0 ? 0 : int(v) - (int(v >> (s - 1)) ^ 1) * ((1 << s) - 1);
}

// One symbol; -1 for a code that is in no table.
[[gnu::always_inline]] inline int decodeSymbol(Bits& b, const Table& t)
{
    b.need32();
    const uint16_t e = t.fast[b.peek(LookBits)];
    if (e) {
        b.drop(e >> 8);
        return e & 0xFF;
    }
    int l = LookBits + 1;
    int32_t code = int32_t(b.peek(l));
    while (code > t.maxcode[l]) {
        code = code << 1 | int32_t(b.peek(l + 1) & 1);
        ++l;
    }
    if (l > 16)
        return -1;
    b.drop(l);
    const int at = code + t.valoffset[l];
    return at >= 0 && at < 256 ? t.values[at] : -1;
}

struct Component {
    const Table* dc;
    const Table* ac;
    const JQUANT_TBL* quant;
    int h, v;   // blocks in an MCU
    bool twoByTwo = false;   // drawn as 2 x 2 pixels a block, from its low coefficients
};

// The range limit of libjpeg's IDCT output: the centre added, and values
// that wrap past it mapped as its table maps them.
struct RangeLimit {
    uint8_t table[1024];
    RangeLimit()
    {
        // 0..127 and -128..-1 (as 896..1023) are the samples; beyond them it
        // saturates up to 511 and down from 512.
        for (int i = 0; i < 1024; ++i)
            table[i] = uint8_t(i < 128       ? i + 128
                                   : i < 512 ? 255
                                   : i < 896 ? 0
                                             : i - 896);
    }
    uint8_t operator()(int x) const { return table[x & 1023]; }
};

const RangeLimit& rangeLimit()
{
    static const RangeLimit r;
    return r;
}

// libjpeg's 2 x 2 reduced IDCT, with its constants and rounding.
void idct2x2(const int16_t* in, const UINT16* q, uint8_t out[4])
{
    constexpr int32_t Fix0_720959822 = 5906, Fix0_850430095 = 6967, Fix1_272758580 = 10426, Fix3_624509785 = 29692;
    auto deq = [&](int i) { return int32_t(in[i]) * int32_t(q[i]); };
    auto descale = [](int64_t x, int n) { return int32_t((x + (int64_t(1) << (n - 1))) >> n); };
    int32_t ws[16] = {};
    for (int col : {0, 1, 3, 5, 7}) {
        if (!in[8 + col] && !in[24 + col] && !in[40 + col] && !in[56 + col]) {
            const int32_t dc = deq(col) * 4;
            ws[col] = ws[8 + col] = dc;
            continue;
        }
        const int64_t even = int64_t(deq(col)) << 15;
        const int64_t odd = int64_t(deq(56 + col)) * -Fix0_720959822 + int64_t(deq(40 + col)) * Fix0_850430095
            + int64_t(deq(24 + col)) * -Fix1_272758580 + int64_t(deq(8 + col)) * Fix3_624509785;
        ws[col] = descale(even + odd, 13);
        ws[8 + col] = descale(even - odd, 13);
    }
    const RangeLimit& limit = rangeLimit();
    for (int row = 0; row < 2; ++row) {
        const int32_t* w = ws + row * 8;
        if (!w[1] && !w[3] && !w[5] && !w[7]) {
            out[row * 2] = out[row * 2 + 1] = limit(descale(w[0], 5));
            continue;
        }
        const int64_t even = int64_t(w[0]) << 15;
        const int64_t odd = int64_t(w[7]) * -Fix0_720959822 + int64_t(w[5]) * Fix0_850430095
            + int64_t(w[3]) * -Fix1_272758580 + int64_t(w[1]) * Fix3_624509785;
        out[row * 2] = limit(descale(even + odd, 20));
        out[row * 2 + 1] = limit(descale(even - odd, 20));
    }
}

// libjpeg's YCbCr to RGB, in its fixed point.
struct ColourTables {
    int crR[256], cbB[256];
    int32_t crG[256], cbG[256];
    ColourTables()
    {
        auto fix = [](double x) { return int32_t(x * 65536 + 0.5); };
        for (int i = 0; i < 256; ++i) {
            const int32_t x = i - 128;
            crR[i] = int((fix(1.40200) * x + 32768) >> 16);
            cbB[i] = int((fix(1.77200) * x + 32768) >> 16);
            crG[i] = -fix(0.71414) * x;
            cbG[i] = -fix(0.34414) * x + 32768;
        }
    }
};

inline uint8_t clampSample(int v)
{
    return uint8_t(v < 0         ? 0
                       : v > 255 ? 255
                                 : v);
}

// The coefficients libjpeg's 2 x 2 IDCT reads, in natural order: rows and
// columns 0, 1, 3, 5 and 7.
constexpr uint8_t LowCoefs[25]
    = {0, 1, 3, 5, 7, 8, 9, 11, 13, 15, 24, 25, 27, 29, 31, 40, 41, 43, 45, 47, 56, 57, 59, 61, 63};
// Zigzag position to its place among those, or -1.
constexpr std::array<int8_t, 80> LowPlace = [] {
    std::array<int8_t, 80> t{};
    for (int k = 0; k < 80; ++k) {
        t[k] = -1;
        for (int i = 0; i < 25; ++i)
            if (LowCoefs[i] == NaturalOrder[k])
                t[k] = int8_t(i);
    }
    return t;
}();

// What one MCU leaves: the DC of each luma block, and of each chroma block its
// DC and, when it is drawn 2 x 2, the coefficients that drawing reads.
struct Mcu {
    int32_t luma[4];
    int32_t chromaDc[2];
    int16_t chroma[2][25];
};

struct Frame {
    Component comps[3];
    int n = 0;
    bool grey = false;
    int mcuW = 1, mcuH = 1;
    uint32_t ow = 0, oh = 0, mcusAcross = 0, mcuRows = 0;
};

// One MCU's blocks; false for a code in no table or a read past the data.
[[gnu::always_inline]] inline bool decodeMcu(Bits& bits, const Frame& f, int32_t pred[3], Mcu& out)
{
    int lumaAt = 0;
    for (int ci = 0; ci < f.n; ++ci) {
        const Component& c = f.comps[ci];
        for (int b = 0; b < c.h * c.v; ++b) {
            const int s = decodeSymbol(bits, *c.dc);
            if (s < 0)
                return false;
            const int diff = extend(bits.take(s), s);
            // libjpeg refuses a DC that no longer fits an int.
            if ((diff > 0 && pred[ci] > (1 << 30)) || (diff < 0 && pred[ci] < -(1 << 30)))
                return false;
            pred[ci] += diff;
            int16_t* low = ci ? out.chroma[ci - 1] : nullptr;
            if (c.twoByTwo)
                std::memset(low, 0, sizeof out.chroma[0]);
            for (int k = 1; k < 64; ++k) {
                bits.need32();
                const Coef& e = c.ac->coef[bits.peek(CoefBits)];
                if (e.length) {
                    bits.drop(e.length);
                    if (!e.advance)
                        break;
                    k += e.advance - 1;
                    if (c.twoByTwo && LowPlace[k] >= 0)
                        low[LowPlace[k]] = e.value;
                    continue;
                }
                const int sym = decodeSymbol(bits, *c.ac);
                if (sym < 0)
                    return false;
                const int run = sym >> 4, size = sym & 15;
                if (size == 0) {
                    if (run != 15)
                        break;
                    k += 15;
                    continue;
                }
                k += run;
                const uint32_t v = bits.take(size);
                if (c.twoByTwo && LowPlace[k] >= 0)
                    low[LowPlace[k]] = int16_t(extend(v, size));
            }
            if (ci == 0)
                out.luma[lumaAt++] = pred[0];
            else
                out.chromaDc[ci - 1] = pred[ci];
        }
    }
    return bits.realLeft() >= 0;
}

// Pixels of one row of MCUs, a row at a time into the shrinker.
class Renderer {
public:
    Renderer(const Frame& f, Shrinker& out)
        : m_f(f), m_out(out), m_rowW(size_t(f.mcusAcross) * f.mcuW), m_planes(m_rowW * f.mcuH * 3), m_argb(f.ow)
    {
    }

    void row(uint32_t my, const Mcu* mcus)
    {
        static const ColourTables colour;
        const RangeLimit& limit = rangeLimit();
        const Frame& f = m_f;
        uint8_t* plane[3] = {m_planes.data(), m_planes.data() + m_rowW * f.mcuH, m_planes.data() + m_rowW * f.mcuH * 2};
        alignas(16) int16_t block[64];
        for (uint32_t mx = 0; mx < f.mcusAcross; ++mx) {
            const Mcu& m = mcus[mx];
            const size_t x = size_t(mx) * f.mcuW;
            const UINT16* q = f.comps[0].quant->quantval;
            for (int by = 0; by < f.mcuH; ++by)
                for (int bx = 0; bx < f.mcuW; ++bx)
                    plane[0][by * m_rowW + x + bx]
                        = limit((int32_t(int16_t(m.luma[by * f.mcuW + bx])) * q[0] + 4) >> 3);
            for (int ci = 1; ci < f.n; ++ci) {
                const Component& c = f.comps[ci];
                uint8_t* p = plane[ci];
                if (c.twoByTwo) {
                    std::memset(block, 0, sizeof block);
                    for (int i = 0; i < 25; ++i)
                        block[LowCoefs[i]] = m.chroma[ci - 1][i];
                    block[0] = int16_t(m.chromaDc[ci - 1]);
                    uint8_t px[4];
                    idct2x2(block, c.quant->quantval, px);
                    p[x] = px[0];
                    p[x + 1] = px[1];
                    p[m_rowW + x] = px[2];
                    p[m_rowW + x + 1] = px[3];
                } else {
                    const uint8_t v = limit((int32_t(int16_t(m.chromaDc[ci - 1])) * c.quant->quantval[0] + 4) >> 3);
                    for (int i = 0; i < f.mcuW; ++i)
                        p[x + i] = v;
                }
            }
        }
        for (int r = 0; r < f.mcuH; ++r) {
            const uint32_t y = my * f.mcuH + r;
            if (y >= f.oh)
                break;
            const uint8_t* yy = plane[0] + size_t(r) * m_rowW;
            if (f.grey) {
                for (uint32_t x = 0; x < f.ow; ++x)
                    m_argb[x] = 0xFF000000u | uint32_t(yy[x]) * 0x010101u;
            } else {
                const uint8_t* cb = plane[1] + size_t(r) * m_rowW;
                const uint8_t* cr = plane[2] + size_t(r) * m_rowW;
                for (uint32_t x = 0; x < f.ow; ++x) {
                    const int l = yy[x];
                    const uint32_t red = clampSample(l + colour.crR[cr[x]]);
                    const uint32_t green = clampSample(l + int((colour.cbG[cb[x]] + colour.crG[cr[x]]) >> 16));
                    const uint32_t blue = clampSample(l + colour.cbB[cb[x]]);
                    m_argb[x] = 0xFF000000u | red << 16 | green << 8 | blue;
                }
            }
            m_out.addRow(y, m_argb.data());
        }
    }

private:
    const Frame& m_f;
    Shrinker& m_out;
    size_t m_rowW;
    std::vector<uint8_t> m_planes;
    std::vector<uint32_t> m_argb;
};

// Row by row, with restarts: little memory, one processor.
bool decodeInRows(const Frame& f, unsigned interval, Bits& bits, Renderer& render)
{
    std::vector<Mcu> row(f.mcusAcross);
    int32_t pred[3] = {0, 0, 0};
    unsigned toRestart = interval;
    int nextRestart = 0;
    for (uint32_t my = 0; my < f.mcuRows; ++my) {
        for (uint32_t mx = 0; mx < f.mcusAcross; ++mx) {
            if (interval) {
                if (toRestart == 0) {
                    if (!bits.restart(nextRestart))
                        return false;
                    nextRestart = (nextRestart + 1) & 7;
                    toRestart = interval;
                    pred[0] = pred[1] = pred[2] = 0;
                }
                --toRestart;
            }
            if (!decodeMcu(bits, f, pred, row[mx]))
                return false;
        }
        render.row(my, row.data());
    }
    return true;
}

// Bits of data before `at`, stuffing left out.
uint64_t dataBitsBefore(const uint8_t* scan, const uint8_t* at)
{
    uint64_t stuffed = 0;
    for (const uint8_t* p = scan; p + 1 < at;) {
        const void* ff = std::memchr(p, 0xFF, size_t(at - 1 - p));
        if (!ff)
            break;
        p = static_cast<const uint8_t*>(ff);
        if (p[1] == 0)
            ++stuffed;
        p += 2;
    }
    return uint64_t(at - scan - stuffed) * 8;
}

// Two at once. The second half's MCUs cannot be found from its middle, so a
// helper decodes from there as if an MCU began at that byte, noting where
// each of its MCUs began. Huffman codes fall into step quickly: once the
// first thread reaches an MCU at a place the helper noted, the helper's
// MCUs from there on are the true ones, their DCs off by a constant each.
// Without such a meeting the first thread simply decodes it all. The two
// then draw a half each.
//
// The helper's side, in one word so that one wait sees all of it: how far
// it is, and how many MCUs it has decoded and noted.
class HelperProgress {
public:
    enum class Stage : uint32_t {
        Decoding = 0,
        Decoded = 1u << 30,   // it decodes no more; the count is final
        Drawn = 2u << 30,   // its half is drawn, or it was told to leave
        Failed = 3u << 30,   // out of memory: nothing it did counts
    };

    struct Seen {
        uint32_t word;
        Stage stage() const { return Stage(word & StageMask); }
        uint32_t count() const { return word & ~StageMask; }
        bool decoding() const { return stage() == Stage::Decoding; }
    };

    // The helper: `count` MCUs noted, or a new stage. A waiter is woken only
    // once what it waits for is there.
    void publish(uint32_t count, Stage stage = Stage::Decoding)
    {
        // Sequentially consistent, as is the waiter's side: either it sees
        // this word, or this sees what it waits for, never neither.
        m_word.store(count | uint32_t(stage));
        if (stage != Stage::Decoding || count >= m_wanted.load())
            m_word.notify_one();
    }

    Seen now() const { return {m_word.load()}; }

    // The first thread: until at least `count` MCUs are noted or the helper
    // has stopped decoding.
    Seen awaitCount(uint32_t count)
    {
        m_wanted.store(count);
        Seen s = now();
        while (s.decoding() && s.count() < count) {
            m_word.wait(s.word);
            s = now();
        }
        return s;
    }

    // The first thread: until the helper's stage is at least `stage`.
    Seen awaitStage(Stage stage)
    {
        Seen s = now();
        while (uint32_t(s.stage()) < uint32_t(stage)) {
            m_word.wait(s.word);
            s = now();
        }
        return s;
    }

    // Counts fit beside the stage: held MCUs are bounded by the memory limit.
    static constexpr uint32_t MaxCount = (1u << 30) - 1;

private:
    static constexpr uint32_t StageMask = 3u << 30;
    std::atomic<uint32_t> m_word{0};
    std::atomic<uint32_t> m_wanted{UINT32_MAX};
};

// What the first thread asks of the helper.
enum class Order : uint32_t {
    Decode,
    StopDecoding,   // its MCUs are not wanted any more
    Draw,   // draw from drawFrom on, then leave
    Leave,
};

bool decodeInHalves(const Frame& f, const uint8_t* scan, size_t scanBytes, Shrinker& out, bool* halves)
{
    const size_t total = size_t(f.mcusAcross) * f.mcuRows;
    if (total > HelperProgress::MaxCount)
        return false;
    const PageBuffer mcuMemory(total * sizeof(Mcu)), theirMemory(total * sizeof(Mcu)),
        placeMemory(total * sizeof(uint64_t)), predMemory(total * sizeof(std::array<int32_t, 3>));
    Mcu* const mcus = mcuMemory.as<Mcu>();
    Mcu* const theirs = theirMemory.as<Mcu>();
    uint64_t* const theirPlace = placeMemory.as<uint64_t>();
    auto* const theirPred = predMemory.as<std::array<int32_t, 3>>();

    using Stage = HelperProgress::Stage;
    HelperProgress progress;
    std::atomic<Order> order{Order::Decode};
    uint32_t drawFrom = 0;   // an MCU row; written before Order::Draw

    const uint8_t* mid = scan + scanBytes / 2;
    while (mid < scan + scanBytes && mid[-1] == 0xFF)
        ++mid;
    const uint64_t midBits = dataBitsBefore(scan, mid);
    std::thread helper;
    try {
        helper = std::thread([&] {
            uint32_t j = 0;
            try {
                Bits bits(mid, scan + scanBytes);
                int32_t pred[3] = {0, 0, 0};
                for (; j < total && order.load(std::memory_order_relaxed) == Order::Decode; ++j) {
                    theirPlace[j] = midBits + bits.consumed();
                    theirPred[j] = {pred[0], pred[1], pred[2]};
                    if (!decodeMcu(bits, f, pred, theirs[j]))
                        break;
                    // In batches: the first thread seldom waits, and telling
                    // it costs more than decoding a few MCUs.
                    if ((j + 1) % 32 == 0)
                        progress.publish(j + 1);
                }
                progress.publish(j, Stage::Decoded);
                Order o;
                while ((o = order.load()) == Order::Decode || o == Order::StopDecoding)
                    order.wait(o);
                if (o == Order::Draw) {
                    Renderer render(f, out);
                    for (uint32_t my = drawFrom; my < f.mcuRows; ++my)
                        render.row(my, &mcus[size_t(my) * f.mcusAcross]);
                }
                progress.publish(j, Stage::Drawn);
            } catch (const std::bad_alloc&) {
                progress.publish(j, Stage::Failed);
            }
        });
    } catch (const std::system_error&) {
        Bits bits(scan, scan + scanBytes);
        Renderer render(f, out);
        return decodeInRows(f, 0, bits, render);
    }
    auto tell = [&](Order o) {
        order.store(o);
        order.notify_one();
    };
    // However this ends, the helper is told, and joined.
    struct Finish {
        std::thread& t;
        decltype(tell)& tellIt;
        ~Finish()
        {
            tellIt(Order::Leave);
            t.join();
        }
    } finish{helper, tell};

    Bits bits(scan, scan + scanBytes);
    int32_t pred[3] = {0, 0, 0};
    uint64_t meetFrom = midBits;
    size_t cursor = 0, m = 0;
    for (; m < total; ++m) {
        const uint64_t here = bits.consumed();
        if (here >= meetFrom) {
            // Waits for the helper to have noted a place at or past this one:
            // decoding on alone would leave it behind, of no use.
            HelperProgress::Seen seen = progress.now();
            for (;;) {
                while (cursor < seen.count() && theirPlace[cursor] < here)
                    ++cursor;
                if (cursor < seen.count() || !seen.decoding())
                    break;
                seen = progress.awaitCount(uint32_t(cursor + 1));
            }
            if (cursor < seen.count() && theirPlace[cursor] == here) {
                if (cursor + (total - m) <= total)
                    break;   // in step
                meetFrom = UINT64_MAX;   // more MCUs than it can hold: no use
            }
            if (cursor == seen.count())
                meetFrom = UINT64_MAX;   // it has stopped short of here
        }
        if (!decodeMcu(bits, f, pred, mcus[m]))
            return false;
    }
    if (m < total) {
        // The rest is the helper's once it has got that far; where it fails
        // first, the true decoding fails too.
        const size_t need = cursor + (total - m);
        if (progress.awaitCount(uint32_t(need)).count() < need)
            return false;
        tell(Order::StopDecoding);
        // DCs are the helper's plus what the first thread had at the meeting.
        // One the decoding in rows would have refused as too large leaves the
        // picture to libjpeg, as it would have.
        const std::array<int32_t, 3>& at = theirPred[cursor];
        const int64_t shift[3] = {int64_t(pred[0]) - at[0], int64_t(pred[1]) - at[1], int64_t(pred[2]) - at[2]};
        auto shifted = [](int32_t& dc, int64_t by) {
            const int64_t v = dc + by;
            dc = int32_t(v);
            return v >= -(int64_t(1) << 30) && v <= int64_t(1) << 30;
        };
        for (size_t j = cursor; j < need; ++j, ++m) {
            Mcu& mcu = mcus[m];
            mcu = theirs[j];
            bool fits = true;
            for (int32_t& l : mcu.luma)
                fits &= shifted(l, shift[0]);
            fits &= shifted(mcu.chromaDc[0], shift[1]);
            fits &= shifted(mcu.chromaDc[1], shift[2]);
            if (!fits)
                return false;
        }
        if (halves)
            *halves = true;
    }
    // A half each; the shrunk picture's row that both halves fall on is
    // summed apart.
    tell(Order::StopDecoding);
    if (progress.awaitStage(Stage::Decoded).stage() == Stage::Failed)
        return false;
    const uint32_t split = f.mcuRows / 2;
    out.splitAt(split * uint32_t(f.mcuH));
    drawFrom = split;
    tell(Order::Draw);
    Renderer render(f, out);
    for (uint32_t my = 0; my < split; ++my)
        render.row(my, &mcus[size_t(my) * f.mcusAcross]);
    return progress.awaitStage(Stage::Drawn).stage() == Stage::Drawn;
}

// Whether a marker ends the scan's data. Without one, libjpeg reading ahead
// meets the end of the file and calls it damaged, even where every MCU was
// there; the readers here stop at the first marker, so any will do.
bool markerFollows(const uint8_t* scan, size_t n)
{
    for (size_t at = n; at >= 2;) {
        const void* ff = memrchr(scan, 0xFF, at - 1);
        if (!ff)
            return false;
        const size_t i = size_t(static_cast<const uint8_t*>(ff) - scan);
        if (scan[i + 1] != 0x00 && scan[i + 1] != 0xFF)
            return true;
        at = i + 1;
    }
    return false;
}

}   // namespace

bool decodeEighth(jpeg_decompress_struct& info, const uint8_t* scan, size_t scanBytes, Shrinker& out, bool* halves)
{
    if (halves)
        *halves = false;
    if (info.progressive_mode || info.arith_code || info.data_precision != 8 || info.Ss != 0 || info.Se != 63
        || info.Ah != 0 || info.Al != 0 || info.comps_in_scan != info.num_components || info.image_width == 0
        || info.image_height == 0 || out.srcWidth() != (info.image_width + 7) / 8 || !markerFollows(scan, scanBytes))
        return false;
    Frame f;
    f.grey = info.num_components == 1 && info.jpeg_color_space == JCS_GRAYSCALE;
    const bool ycc = info.num_components == 3 && info.jpeg_color_space == JCS_YCbCr;
    if (!f.grey && !ycc)
        return false;
    Table tables[6];
    f.n = info.num_components;
    for (int i = 0; i < f.n; ++i) {
        const jpeg_component_info* c = info.cur_comp_info[i];
        if (!c || c->component_index != i || c->quant_tbl_no < 0 || c->quant_tbl_no >= NUM_QUANT_TBLS
            || c->dc_tbl_no < 0 || c->dc_tbl_no >= NUM_HUFF_TBLS || c->ac_tbl_no < 0 || c->ac_tbl_no >= NUM_HUFF_TBLS)
            return false;
        Component& k = f.comps[i];
        k.quant = info.quant_tbl_ptrs[c->quant_tbl_no];
        if (!k.quant || !tables[2 * i].build(info.dc_huff_tbl_ptrs[c->dc_tbl_no], true)
            || !tables[2 * i + 1].build(info.ac_huff_tbl_ptrs[c->ac_tbl_no], false))
            return false;
        k.dc = &tables[2 * i];
        k.ac = &tables[2 * i + 1];
        k.h = f.grey ? 1 : c->h_samp_factor;
        k.v = f.grey ? 1 : c->v_samp_factor;
    }
    // Chroma at full size; at half in both directions, which libjpeg draws
    // at 2 x 2 a block; or at half across (4:2:2), which it draws at one
    // sample a block and, at this scale, repeats without smoothing.
    if (ycc) {
        const Component* c = f.comps;
        const bool sizes = (c[0].h == 1 && c[0].v == 1) || (c[0].h == 2 && c[0].v == 2) || (c[0].h == 2 && c[0].v == 1);
        if (c[1].h != 1 || c[1].v != 1 || c[2].h != 1 || c[2].v != 1 || !sizes)
            return false;
        f.mcuW = c[0].h;
        f.mcuH = c[0].v;
        f.comps[1].twoByTwo = f.comps[2].twoByTwo = f.mcuW == 2 && f.mcuH == 2;
    }
    f.ow = (info.image_width + 7) / 8;
    f.oh = (info.image_height + 7) / 8;
    f.mcusAcross = (f.ow + f.mcuW - 1) / f.mcuW;
    f.mcuRows = (f.oh + f.mcuH - 1) / f.mcuH;
    const size_t rowW = size_t(f.mcusAcross) * f.mcuW;
    const uint64_t total = uint64_t(f.mcusAcross) * f.mcuRows;
    if (rowW * f.mcuH * 3 + f.ow * 4 + rowW * sizeof(Mcu) > memoryLimit())
        return false;
    // Two halves pay for themselves on a large scan without restarts, while
    // the MCUs held whole stay a small part of the budget.
    const uint64_t held = total * (2 * sizeof(Mcu) + sizeof(uint64_t) + 3 * sizeof(int32_t));
    if (info.restart_interval == 0 && scanBytes >= (size_t(256) << 10) && held <= memoryLimit() / 4)
        return decodeInHalves(f, scan, scanBytes, out, halves);
    Bits bits(scan, scan + scanBytes);
    Renderer render(f, out);
    return decodeInRows(f, info.restart_interval, bits, render);
}

}   // namespace zorva::codecs
