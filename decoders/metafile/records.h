#pragma once
// A metafile's records as the players read them: one record's bytes, every
// read checked against its length, and what both formats store alike
// (colours, points, rectangles, text).
#include "decoders/codecs/codecs.h"

#include <QColor>
#include <QPolygonF>
#include <QRectF>
#include <QString>

#include <cstring>
#include <vector>

namespace zorva::codecs::metafile {

// One record's bytes. A read outside them gives 0 and marks the record bad.
struct Rec {
    const uint8_t* p = nullptr;
    size_t n = 0;
    mutable bool bad = false;

    bool has(size_t at, size_t len) const
    {
        if (at <= n && len <= n - at)
            return true;
        bad = true;
        return false;
    }
    uint8_t u8(size_t at) const { return has(at, 1) ? p[at] : 0; }
    uint16_t u16(size_t at) const { return has(at, 2) ? uint16_t(p[at] | p[at + 1] << 8) : 0; }
    int16_t i16(size_t at) const { return int16_t(u16(at)); }
    uint32_t u32(size_t at) const
    {
        return has(at, 4) ? uint32_t(p[at]) | uint32_t(p[at + 1]) << 8 | uint32_t(p[at + 2]) << 16 | uint32_t(p[at + 3]) << 24 : 0;
    }
    int32_t i32(size_t at) const { return int32_t(u32(at)); }
    float f32(size_t at) const
    {
        const uint32_t v = u32(at);
        float f;
        std::memcpy(&f, &v, 4);
        return f;
    }
    Bytes bytes() const { return {p, n}; }
};

inline QColor colorref(uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

// `count` points at `at`: 16-bit pairs when `small`, else 32-bit; none if
// they run past the record.
QPolygonF points(const Rec& r, size_t at, uint32_t count, bool small);
// A rectangle by its left, top, right and bottom, 32 bits each.
QRectF rectl(const Rec& r, size_t at);

// Windows-1252, the code page of 8-bit metafile text on the systems that write it.
QString fromAnsi(const uint8_t* s, size_t n);
// `n` characters at `at`, UTF-16 when `wide`, else 8-bit; the caller has
// checked that they lie in the record.
QString text(const Rec& r, size_t at, size_t n, bool wide);
// A face name: up to 32 characters, to the first NUL or the record's end.
QString faceName(const Rec& r, size_t at, bool wide);
// `n` advances between characters, 16-bit when `small`, else 32-bit.
std::vector<double> advances(const Rec& r, size_t at, size_t n, bool small);

} // namespace zorva::codecs::metafile
