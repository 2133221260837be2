#pragma once
// Shrinks a picture row by row into a smaller one, area-true: each target
// pixel is the average of the source it covers, each source pixel weighed
// by the part of it that falls on the target pixel (a box filter). Rows may
// come in any order (GIF interlacing, bottom-up bitmaps) and rows never
// given count as transparent. The result can be turned as a camera's EXIF
// orientation says.
//
// Separable, in fixed point: a source row is first spread across the
// target's columns, then added to the one or two target rows it falls on.
// Weights are in 65536ths, made so that a target pixel's add up to 65536
// exactly: a flat picture stays flat, and halves, quarters and eighths come
// out as the exact average rounded.
#include "decoders/codecs/codecs.h"
#include "decoders/codecs/pagebuffer.h"

#include <cstddef>
#include <cstring>
#include <new>
#include <vector>

namespace zorva::codecs {

// Where one source pixel (a column or a row) falls: `part` of it on
// target pixel `first`, `rest` on the next, in 65536ths of a target pixel.
struct ShrinkSpan {
    uint32_t first, part, rest;
};

// A source pixel is `to` units long and a target pixel `from`; a target
// pixel's weights are differences of one rounded running sum, so they
// add up to 65536 exactly.
inline std::vector<ShrinkSpan> shrinkSpans(uint32_t from, uint32_t to)
{
    std::vector<ShrinkSpan> out(from);
    auto sum = [from](uint64_t units) { return uint32_t((units * 65536 + from / 2) / from); };
    for (uint32_t i = 0; i < from; ++i) {
        const uint64_t start = uint64_t(i) * to;
        const uint32_t first = uint32_t(start / from);
        const uint64_t in = start - uint64_t(first) * from, end = in + to;
        if (end <= from)
            out[i] = {first, sum(end) - sum(in), 0};
        else
            out[i] = {first, sum(from) - sum(in), sum(end - from)};
    }
    return out;
}

class Shrinker {
public:
    // dstW x dstH is the target as the picture is stored, no larger than the
    // source; `orientation` (EXIF, 1-8) turns it after, 5-8 swapping its
    // width and height. Throws std::bad_alloc when the target does not fit
    // the memory limit.
    Shrinker(uint32_t srcW, uint32_t srcH, uint32_t dstW, uint32_t dstH, uint8_t orientation = 1)
        : m_srcW(srcW), m_srcH(srcH), m_dstW(dstW < srcW ? dstW : srcW), m_dstH(dstH < srcH ? dstH : srcH), m_identity(m_srcW == m_dstW && m_srcH == m_dstH)
    {
        const uint64_t px = uint64_t(m_dstW) * m_dstH;
        const uint64_t need = px * 4
            + (m_identity ? 0
                          : px * 16 + (uint64_t(srcW) + srcH) * sizeof(Span) + (uint64_t(m_dstW) + 1) * 16 * 3);
        if (need > memoryLimit())
            throw std::bad_alloc();
        m_out.assign(px, 0);
        turn(orientation);
        if (m_identity)
            return;
        m_sums = PageBuffer(size_t(px) * 16);
        m_cols = spans(srcW, m_dstW);
        m_rows = spans(srcH, m_dstH);
        for (auto& s : m_scratch)
            s.assign((size_t(m_dstW) + 1) * 2, 0);
    }

    uint32_t srcWidth() const { return m_srcW; }

    // Rows from y on will be given by another thread than those before it:
    // the one target row both may fall on is summed apart until finish().
    void splitAt(uint32_t y)
    {
        if (m_identity || y == 0 || y >= m_srcH)
            return;
        m_split = y;
        m_splitRow = uint32_t(uint64_t(y) * m_dstH / m_srcH);
        m_spare.assign(size_t(m_dstW) * 2, 0);
    }

    // A row of srcW premultiplied ARGB32 pixels.
    void addRow(uint32_t y, const uint32_t* row)
    {
        if (y >= m_srcH)
            return;
        if (m_identity) {
            if (m_xStep == 1)
                std::memcpy(&m_out[size_t(m_origin + ptrdiff_t(y) * m_yStep)], row, size_t(m_srcW) * 4);
            else
                for (uint32_t x = 0; x < m_srcW; ++x)
                    m_out[at(x, y)] = row[x];
            return;
        }
        const bool after = y >= m_split;
        // Across: each target column's two lanes (blue and red, green and
        // alpha) in 32-bit halves of a word; a column's weights add up to
        // 65536, so a lane never passes 255 * 65536. One column more than
        // the target has takes a last pixel's empty second part.
        uint64_t* across = m_scratch[after].data();
        std::memset(across, 0, m_scratch[after].size() * sizeof(uint64_t));
        for (uint32_t x = 0; x < m_srcW; ++x) {
            const uint32_t p = row[x];
            const uint64_t br = (p & 0xFF) | uint64_t((p >> 16) & 0xFF) << 32;
            const uint64_t ga = ((p >> 8) & 0xFF) | uint64_t(p >> 24) << 32;
            const Span& c = m_cols[x];
            uint64_t* t = across + size_t(c.first) * 2;
            t[0] += br * c.part;
            t[1] += ga * c.part;
            t[2] += br * c.rest;
            t[3] += ga * c.rest;
        }
        // Down: to 1/256ths of a level, then weighed onto the target rows.
        const Span& r = m_rows[y];
        uint64_t* sums = m_sums.as<uint64_t>();
        auto down = [&](uint64_t* target, uint32_t weight) {
            constexpr uint64_t Half = uint64_t(0x80) << 32 | 0x80, Lanes = uint64_t(0xFFFFFF) << 32 | 0xFFFFFF;
            for (size_t i = 0; i < size_t(m_dstW) * 2; ++i)
                target[i] += ((across[i] + Half) >> 8 & Lanes) * weight;
        };
        down(after && r.first == m_splitRow ? m_spare.data() : sums + size_t(r.first) * m_dstW * 2, r.part);
        if (r.rest)
            down(sums + size_t(r.first + 1) * m_dstW * 2, r.rest);
    }

    Image finish()
    {
        Image img;
        img.width = m_swapped ? m_dstH : m_dstW;
        img.height = m_swapped ? m_dstW : m_dstH;
        if (!m_identity) {
            uint64_t* sums = m_sums.as<uint64_t>();
            if (!m_spare.empty())
                for (size_t i = 0; i < m_spare.size(); ++i)
                    sums[size_t(m_splitRow) * m_dstW * 2 + i] += m_spare[i];
            // Each lane is the level times 2^24, under 256 * 2^24.
            auto level = [](uint64_t lanes, int high) { return uint32_t(((lanes >> (high ? 32 : 0) & 0xFFFFFFFF) + (1u << 23)) >> 24); };
            for (uint32_t dy = 0; dy < m_dstH; ++dy) {
                for (uint32_t dx = 0; dx < m_dstW; ++dx) {
                    const uint64_t* a = sums + (size_t(dy) * m_dstW + dx) * 2;
                    m_out[at(dx, dy)] = level(a[1], 1) << 24 | level(a[0], 1) << 16 | level(a[1], 0) << 8 | level(a[0], 0);
                }
            }
            m_sums = PageBuffer();
        }
        img.pixels = std::move(m_out);
        return img;
    }

private:
    using Span = ShrinkSpan;
    static std::vector<Span> spans(uint32_t from, uint32_t to) { return shrinkSpans(from, to); }

    // Where target pixel (x, y), as stored, goes in the turned picture:
    // origin + x * xStep + y * yStep.
    void turn(uint8_t orientation)
    {
        const ptrdiff_t w = m_dstW, h = m_dstH;
        struct Steps {
            ptrdiff_t origin, xStep, yStep;
        };
        const Steps steps[8] = {
            {0, 1, w},   // as stored
            {w - 1, -1, w},   // mirrored left to right
            {(h - 1) * w + w - 1, -1, -w},   // half a turn
            {(h - 1) * w, 1, -w},   // mirrored top to bottom
            {0, h, 1},   // mirrored across the diagonal from the top left
            {h - 1, h, -1},   // a quarter turn clockwise
            {(w - 1) * h + h - 1, -h, -1},   // mirrored across the other diagonal
            {(w - 1) * h, -h, 1},   // a quarter turn anticlockwise
        };
        const Steps& s = steps[orientation >= 1 && orientation <= 8 ? orientation - 1 : 0];
        m_origin = s.origin;
        m_xStep = s.xStep;
        m_yStep = s.yStep;
        m_swapped = orientation >= 5 && orientation <= 8;
    }
    size_t at(uint32_t x, uint32_t y) const { return size_t(m_origin + ptrdiff_t(x) * m_xStep + ptrdiff_t(y) * m_yStep); }

    uint32_t m_srcW, m_srcH, m_dstW, m_dstH;
    bool m_identity;
    ptrdiff_t m_origin = 0, m_xStep = 1, m_yStep = 0;
    bool m_swapped = false;
    std::vector<uint32_t> m_out;
    PageBuffer m_sums;   // per target pixel two words of two 32-bit lanes
    std::vector<Span> m_cols, m_rows;
    std::vector<uint64_t> m_scratch[2];   // a row across, for rows before and after the split
    uint32_t m_split = UINT32_MAX, m_splitRow = 0;
    std::vector<uint64_t> m_spare;   // the target row both sides of the split fall on, from after it
};

inline uint32_t premultiply(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    if (a == 255)
        return 0xFF000000u | r << 16 | g << 8 | b;
    auto m = [a](uint32_t c) { return (c * a + 127) / 255; };
    return a << 24 | m(r) << 16 | m(g) << 8 | m(b);
}

} // namespace zorva::codecs
