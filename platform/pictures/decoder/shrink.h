#pragma once
// Shrinks a picture row by row into a smaller one by averaging the source
// pixels that fall on each target pixel. Rows may come in any order (GIF
// interlacing, bottom-up bitmaps) and rows never given count as transparent.
// The result can be turned as a camera's EXIF orientation says.
#include "codecs.h"
#include "pagebuffer.h"

#include <cstddef>
#include <cstring>
#include <new>

namespace zorva::codecs {

class Shrinker {
public:
    // dstW x dstH is the target as the picture is stored; `orientation` (EXIF,
    // 1-8) turns it after, 5-8 swapping its width and height. Throws
    // std::bad_alloc when the target does not fit the memory limit.
    Shrinker(uint32_t srcW, uint32_t srcH, uint32_t dstW, uint32_t dstH, uint8_t orientation = 1)
        : m_srcW(srcW), m_srcH(srcH), m_dstW(dstW), m_dstH(dstH), m_identity(srcW == dstW && srcH == dstH)
    {
        const uint64_t px = uint64_t(dstW) * dstH;
        const uint64_t need = px * 4 + (m_identity ? 0 : px * 16 + uint64_t(srcW) * 4);
        if (need > memoryLimit())
            throw std::bad_alloc();
        m_out.assign(px, 0);
        turn(orientation);
        if (m_identity)
            return;
        m_sums = PageBuffer(size_t(px) * 4 * sizeof(float));
        m_xmap.resize(srcW);
        for (uint32_t x = 0; x < srcW; ++x)
            m_xmap[x] = uint32_t(uint64_t(x) * dstW / srcW);
        m_colCount.assign(dstW, 0);
        for (uint32_t x = 0; x < srcW; ++x)
            ++m_colCount[m_xmap[x]];
    }

    uint32_t srcWidth() const { return m_srcW; }

    // Whether source row y is the first to land on its target row: rows
    // given from two threads either side of it never meet.
    bool startsRow(uint32_t y) const
    {
        return m_identity || y == 0 || uint64_t(y) * m_dstH / m_srcH != uint64_t(y - 1) * m_dstH / m_srcH;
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
        float* acc = m_sums.as<float>() + size_t(uint64_t(y) * m_dstH / m_srcH) * m_dstW * 4;
        for (uint32_t x = 0; x < m_srcW; ++x) {
            const uint32_t p = row[x];
            float* a = acc + size_t(m_xmap[x]) * 4;
            a[0] += float(p >> 24);
            a[1] += float((p >> 16) & 0xFF);
            a[2] += float((p >> 8) & 0xFF);
            a[3] += float(p & 0xFF);
        }
    }

    Image finish()
    {
        Image img;
        img.width = m_swapped ? m_dstH : m_dstW;
        img.height = m_swapped ? m_dstW : m_dstH;
        if (!m_identity) {
            for (uint32_t dy = 0; dy < m_dstH; ++dy) {
                // Source rows that land on this target row.
                const uint64_t first = (uint64_t(dy) * m_srcH + m_dstH - 1) / m_dstH;
                const uint64_t next = (uint64_t(dy + 1) * m_srcH + m_dstH - 1) / m_dstH;
                const float rows = float(next - first);
                for (uint32_t dx = 0; dx < m_dstW; ++dx) {
                    const float* a = m_sums.as<float>() + (size_t(dy) * m_dstW + dx) * 4;
                    const float n = rows * float(m_colCount[dx]);
                    auto c = [&](int i) { return uint32_t(a[i] / n + 0.5f) & 0xFF; };
                    m_out[at(dx, dy)] = c(0) << 24 | c(1) << 16 | c(2) << 8 | c(3);
                }
            }
            m_sums = PageBuffer();
        }
        img.pixels = std::move(m_out);
        return img;
    }

private:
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
    PageBuffer m_sums;   // float sums of each target pixel's four channels
    std::vector<uint32_t> m_xmap;
    std::vector<uint32_t> m_colCount;
};

inline uint32_t premultiply(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    if (a == 255)
        return 0xFF000000u | r << 16 | g << 8 | b;
    auto m = [a](uint32_t c) { return (c * a + 127) / 255; };
    return a << 24 | m(r) << 16 | m(g) << 8 | m(b);
}

} // namespace zorva::codecs
