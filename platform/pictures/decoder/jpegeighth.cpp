// A JPEG shown at an eighth of its size or less needs one value of each 8 x 8
// block: its average, the DC coefficient. libjpeg still decodes every other
// coefficient into a block only to throw it away; here they are only stepped
// over. The result is libjpeg's own to the bit (same reduced IDCTs, same
// rounding, same colour conversion), so which of the two made a picture never
// shows. Anything out of the ordinary is left to libjpeg, whose judgement of
// damaged data (warnings, resynchronising) then holds.
#include "jpegeighth.h"

#include <cstring>
#include <jpeglib.h>

namespace zorva::codecs {

namespace {

// Zigzag position to natural position; past 63 stays at 63, as libjpeg's does,
// so a run that overshoots lands on the last coefficient.
constexpr uint8_t NaturalOrder[64 + 16] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13,
    6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51, 58, 59, 52, 45, 38, 31,
    39, 46, 53, 60, 61, 54, 47, 55, 62, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63};

constexpr int LookBits = 9;
// An AC coefficient whose code and value bits together fit this many bits is
// stepped over (or read) by one look-up.
constexpr int CoefBits = 11;

struct Coef {
    int16_t value;
    uint8_t length;   // code and value bits; 0: decode it the long way
    uint8_t advance;  // positions moved on: run + 1, 16 for a run of 16 zeros, 0 at the end of the block
};

// A Huffman table ready for decoding: codes up to LookBits long by one
// look-up, longer ones by the canonical limits.
struct Table {
    uint16_t fast[1 << LookBits];   // length << 8 | symbol; 0 when longer
    Coef coef[1 << CoefBits];       // AC tables only
    int32_t maxcode[18];            // largest code of each length, -1 when none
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
            valoffset[l] = index - code;
            maxcode[l] = n ? code + n - 1 : -1;
            for (int i = 0; i < n; ++i, ++code, ++index) {
                if (l <= LookBits) {
                    const int shift = LookBits - l;
                    for (int j = 0; j < 1 << shift; ++j)
                        fast[(code << shift) | j] = uint16_t(l << 8 | values[index]);
                }
            }
            // Codes of this length that run past its bits: a table no
            // decoder can trust.
            if (code >= (1 << l) && n)
                return false;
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
    Bits(const uint8_t* p, const uint8_t* end) : m_p(p), m_end(end) {}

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
                return;
            }
        }
        while (m_count <= 56) {
            uint64_t byte = 0;
            if (m_p < m_end && !m_marker) {
                byte = *m_p;
                if (byte != 0xFF) {
                    ++m_p;
                } else if (m_p + 1 < m_end && m_p[1] == 0) {
                    m_p += 2;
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
    int count() const { return m_count; }

    // Bits of the stream itself still unread; negative once padding was used.
    int realLeft() const { return m_count - m_padding; }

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
        return true;
    }

private:
    const uint8_t* m_p;
    const uint8_t* m_end;
    uint64_t m_buf = 0;
    int m_count = 0;
    int m_padding = 0;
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
    int h, v;            // blocks in an MCU
    bool twoByTwo = false;   // drawn as 2 x 2 pixels a block, from its low coefficients
    int pred = 0;        // the previous block's DC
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
            table[i] = uint8_t(i < 128 ? i + 128 : i < 512 ? 255 : i < 896 ? 0 : i - 896);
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
    return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
}

} // namespace

bool decodeEighth(jpeg_decompress_struct& info, const uint8_t* scan, size_t scanBytes, Shrinker& out)
{
    if (info.progressive_mode || info.arith_code || info.data_precision != 8 || info.Ss != 0 || info.Se != 63
        || info.Ah != 0 || info.Al != 0 || info.comps_in_scan != info.num_components || info.image_width == 0
        || info.image_height == 0 || out.srcWidth() != (info.image_width + 7) / 8)
        return false;
    const bool grey = info.num_components == 1 && info.jpeg_color_space == JCS_GRAYSCALE;
    const bool ycc = info.num_components == 3 && info.jpeg_color_space == JCS_YCbCr;
    if (!grey && !ycc)
        return false;

    Table tables[6];
    Component comps[3];
    const int n = info.num_components;
    for (int i = 0; i < n; ++i) {
        const jpeg_component_info* c = info.cur_comp_info[i];
        if (!c || c->component_index != i || c->quant_tbl_no < 0 || c->quant_tbl_no >= NUM_QUANT_TBLS
            || c->dc_tbl_no < 0 || c->dc_tbl_no >= NUM_HUFF_TBLS || c->ac_tbl_no < 0 || c->ac_tbl_no >= NUM_HUFF_TBLS)
            return false;
        Component& k = comps[i];
        k.quant = info.quant_tbl_ptrs[c->quant_tbl_no];
        if (!k.quant || !tables[2 * i].build(info.dc_huff_tbl_ptrs[c->dc_tbl_no], true)
            || !tables[2 * i + 1].build(info.ac_huff_tbl_ptrs[c->ac_tbl_no], false))
            return false;
        k.dc = &tables[2 * i];
        k.ac = &tables[2 * i + 1];
        k.h = grey ? 1 : c->h_samp_factor;
        k.v = grey ? 1 : c->v_samp_factor;
    }
    // Full-size chroma, or half in both directions, which libjpeg draws at
    // 2 x 2 a block: no upsampling either way.
    int mcuW = 1, mcuH = 1;
    if (ycc) {
        if (comps[1].h != 1 || comps[1].v != 1 || comps[2].h != 1 || comps[2].v != 1 || comps[0].h != comps[0].v
            || (comps[0].h != 1 && comps[0].h != 2))
            return false;
        mcuW = mcuH = comps[0].h;
        comps[1].twoByTwo = comps[2].twoByTwo = mcuW == 2;
    }

    const uint32_t ow = (info.image_width + 7) / 8, oh = (info.image_height + 7) / 8;
    const uint32_t mcusAcross = (ow + mcuW - 1) / mcuW, mcuRows = (oh + mcuH - 1) / mcuH;
    // One MCU row of samples: the luma at its own size, each chroma at full size.
    const size_t rowW = size_t(mcusAcross) * mcuW;
    if (rowW * mcuH * 3 + ow * 4 > memoryLimit())
        return false;
    std::vector<uint8_t> planes(rowW * mcuH * 3);
    std::vector<uint32_t> argb(ow);
    uint8_t* const plane[3] = {planes.data(), planes.data() + rowW * mcuH, planes.data() + rowW * mcuH * 2};

    static const ColourTables colour;
    const RangeLimit& limit = rangeLimit();
    Bits bits(scan, scan + scanBytes);
    const unsigned interval = info.restart_interval;
    unsigned toRestart = interval;
    int nextRestart = 0;
    alignas(16) int16_t block[64];

    for (uint32_t my = 0; my < mcuRows; ++my) {
        for (uint32_t mx = 0; mx < mcusAcross; ++mx) {
            if (interval) {
                if (toRestart == 0) {
                    if (!bits.restart(nextRestart))
                        return false;
                    nextRestart = (nextRestart + 1) & 7;
                    toRestart = interval;
                    for (int i = 0; i < n; ++i)
                        comps[i].pred = 0;
                }
                --toRestart;
            }
            for (int ci = 0; ci < n; ++ci) {
                Component& c = comps[ci];
                for (int by = 0; by < c.v; ++by) {
                    for (int bx = 0; bx < c.h; ++bx) {
                        const int s = decodeSymbol(bits, *c.dc);
                        if (s < 0)
                            return false;
                        const int diff = extend(bits.take(s), s);
                        // libjpeg refuses a DC that no longer fits an int.
                        if ((diff > 0 && c.pred > (1 << 30)) || (diff < 0 && c.pred < -(1 << 30)))
                            return false;
                        c.pred += diff;
                        if (c.twoByTwo) {
                            std::memset(block, 0, sizeof block);
                            block[0] = int16_t(c.pred);
                        }
                        for (int k = 1; k < 64; ++k) {
                            bits.need32();
                            const Coef& f = c.ac->coef[bits.peek(CoefBits)];
                            if (f.length) {
                                bits.drop(f.length);
                                if (!f.advance)
                                    break;
                                k += f.advance - 1;
                                if (c.twoByTwo)
                                    block[NaturalOrder[k]] = f.value;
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
                            if (c.twoByTwo)
                                block[NaturalOrder[k]] = int16_t(extend(v, size));
                        }
                        if (bits.realLeft() < 0)
                            return false;   // read past the data into a marker
                        // The block's pixels in this MCU row's planes.
                        const size_t x = size_t(mx) * mcuW;
                        uint8_t* p = plane[ci];
                        if (c.twoByTwo) {
                            uint8_t px[4];
                            idct2x2(block, c.quant->quantval, px);
                            p[x] = px[0];
                            p[x + 1] = px[1];
                            p[rowW + x] = px[2];
                            p[rowW + x + 1] = px[3];
                        } else {
                            const int32_t dc = int32_t(int16_t(c.pred)) * int32_t(c.quant->quantval[0]);
                            p[size_t(by) * rowW + x + bx] = limit((dc + 4) >> 3);
                        }
                    }
                }
            }
        }
        for (int r = 0; r < mcuH; ++r) {
            const uint32_t y = my * mcuH + r;
            if (y >= oh)
                break;
            const uint8_t* yy = plane[0] + size_t(r) * rowW;
            if (grey) {
                for (uint32_t x = 0; x < ow; ++x)
                    argb[x] = 0xFF000000u | uint32_t(yy[x]) * 0x010101u;
            } else {
                const uint8_t* cb = plane[1] + size_t(r) * rowW;
                const uint8_t* cr = plane[2] + size_t(r) * rowW;
                for (uint32_t x = 0; x < ow; ++x) {
                    const int l = yy[x];
                    const uint32_t red = clampSample(l + colour.crR[cr[x]]);
                    const uint32_t green = clampSample(l + int((colour.cbG[cb[x]] + colour.crG[cr[x]]) >> 16));
                    const uint32_t blue = clampSample(l + colour.cbB[cb[x]]);
                    argb[x] = 0xFF000000u | red << 16 | green << 8 | blue;
                }
            }
            out.addRow(y, argb.data());
        }
    }
    return bits.realLeft() >= 0;
}

} // namespace zorva::codecs
