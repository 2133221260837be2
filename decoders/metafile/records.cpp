/*
 * Reads fields that the two metafile formats store alike: point runs, rectangles, text, face names
 * and advances. Reading goes through Rec, whose checked accessors give 0 outside the record and
 * mark it bad. points checks the whole run first, and the 8-bit text path reads the bytes directly
 * from `r.p`.
 */
#include "decoders/metafile/records.h"

namespace zorva::codecs::metafile {

QPolygonF points(const Rec& r, size_t at, uint32_t count, bool small)
{
    QPolygonF out;
    const size_t each = small ? 4 : 8;
    // The whole run is checked first, so a short record gives no points rather than some. The
    // length is computed in size_t.
    if (!r.has(at, size_t(count) * each))
        return out;
    out.reserve(qsizetype(count));
    for (uint32_t i = 0; i < count; ++i) {
        const size_t o = at + size_t(i) * each;
        out << (small ? QPointF(r.i16(o), r.i16(o + 2)) : QPointF(r.i32(o), r.i32(o + 4)));
    }
    return out;
}

QRectF rectl(const Rec& r, size_t at)
{
    // Corners are kept as stored, not normalized.
    return QRectF(QPointF(r.i32(at), r.i32(at + 4)), QPointF(r.i32(at + 8), r.i32(at + 12)));
}

QString fromAnsi(const uint8_t* s, size_t n)
{
    static const char16_t high[32] = {0x20AC, 0x81, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                      0x2039, 0x0152, 0x8D, 0x017D, 0x8F, 0x90, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D, 0x017E, 0x0178};
    QString out;
    out.reserve(qsizetype(n));
    for (size_t i = 0; i < n; ++i)
        out += s[i] >= 0x80 && s[i] < 0xA0 ? QChar(high[s[i] - 0x80]) : QChar(s[i]);
    return out;
}

QString text(const Rec& r, size_t at, size_t n, bool wide)
{
    if (!wide)
        return fromAnsi(r.p + at, n);
    QString str;
    str.reserve(qsizetype(n));
    // Each UTF-16 unit is read through the checked accessor; one past the record becomes 0.
    for (size_t i = 0; i < n; ++i)
        str += QChar(r.u16(at + i * 2));
    return str;
}

QString faceName(const Rec& r, size_t at, bool wide)
{
    QString face;
    if (wide) {
        // Reading stops at 32 characters, a NUL or the record's end. A name starting with NUL
        // gives an empty string.
        for (size_t i = 0; i < 32 && r.has(at + i * 2, 2); ++i) {
            const uint16_t c = r.u16(at + i * 2);
            if (!c)
                break;
            face += QChar(c);
        }
        return face;
    }
    size_t len = 0;
    while (len < 32 && at + len < r.n && r.p[at + len])
        ++len;
    if (len)
        face = fromAnsi(r.p + at, len);
    return face;
}

std::vector<double> advances(const Rec& r, size_t at, size_t n, bool small)
{
    std::vector<double> dx;
    dx.reserve(n);
    for (size_t i = 0; i < n; ++i)
        dx.push_back(small ? r.i16(at + i * 2) : r.i32(at + i * 4));
    return dx;
}

} // namespace zorva::codecs::metafile
