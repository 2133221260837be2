#pragma once
// Picture files made for the tests: solid pictures in each format the viewer
// reads, and the broken kinds (cut off, lying headers).
#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QString>
#include <QtEndian>
#include <zlib.h>

namespace testpictures {

inline bool writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A GIF of one colour, written without compression to speak of: a clear code
// before every second pixel keeps every code three bits wide.
inline QByteArray solidGif(int w, int h, QColor c)
{
    QByteArray d("GIF89a");
    auto put16 = [&d](int v) { d.append(char(v & 0xFF)); d.append(char(v >> 8)); };
    put16(w);
    put16(h);
    d.append(char(0x81));   // global colour table of 4 entries
    d.append(char(0));
    d.append(char(0));
    const QColor table[4] = {c, Qt::black, Qt::white, Qt::gray};
    for (const QColor& t : table) {
        d.append(char(t.red()));
        d.append(char(t.green()));
        d.append(char(t.blue()));
    }
    d.append(char(0x2C));
    put16(0);
    put16(0);
    put16(w);
    put16(h);
    d.append(char(0));
    d.append(char(2));   // LZW minimum code size
    QByteArray bits;
    quint32 acc = 0;
    int n = 0;
    auto code = [&](int v) {
        acc |= quint32(v) << n;
        n += 3;
        while (n >= 8) {
            bits.append(char(acc & 0xFF));
            acc >>= 8;
            n -= 8;
        }
    };
    const qint64 pixels = qint64(w) * h;
    for (qint64 i = 0; i < pixels; ++i) {
        if (i % 2 == 0)
            code(4);   // clear
        code(0);
    }
    code(5);   // end of information
    if (n > 0)
        bits.append(char(acc & 0xFF));
    for (qsizetype i = 0; i < bits.size(); i += 255) {
        const QByteArray block = bits.mid(i, 255);
        d.append(char(block.size()));
        d.append(block);
    }
    d.append(char(0));
    d.append(char(0x3B));
    return d;
}

inline quint32 crc32(const QByteArray& data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char ch : data) {
        crc ^= quint8(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline QByteArray pngChunk(const char* type, const QByteArray& body)
{
    QByteArray len(4, 0), crc(4, 0);
    qToBigEndian<quint32>(quint32(body.size()), len.data());
    const QByteArray typed = QByteArray(type) + body;
    qToBigEndian<quint32>(crc32(typed), crc.data());
    return len + typed + crc;
}

// A tiny PNG whose header claims the given size; it holds no pixel data.
inline QByteArray pngClaiming(quint32 w, quint32 h)
{
    QByteArray ihdr(13, 0);
    qToBigEndian<quint32>(w, ihdr.data());
    qToBigEndian<quint32>(h, ihdr.data() + 4);
    ihdr[8] = 8;   // bit depth
    ihdr[9] = 2;   // RGB
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr) + pngChunk("IDAT", QByteArray(16, 0))
        + pngChunk("IEND", {});
}

// A 54-byte bitmap header claiming the given size, with no pixels after it.
inline QByteArray bmpClaiming(qint32 w, qint32 h)
{
    QByteArray d(54, 0);
    d[0] = 'B';
    d[1] = 'M';
    qToLittleEndian<quint32>(54, d.data() + 10);
    qToLittleEndian<quint32>(40, d.data() + 14);
    qToLittleEndian<qint32>(w, d.data() + 18);
    qToLittleEndian<qint32>(h, d.data() + 22);
    qToLittleEndian<quint16>(1, d.data() + 26);
    qToLittleEndian<quint16>(24, d.data() + 28);
    qToLittleEndian<quint32>(quint32(d.size()), d.data() + 2);
    return d;
}

// A JPEG whose frame header is rewritten to claim the given size.
inline QByteArray jpegClaiming(const QByteArray& jpeg, quint16 w, quint16 h)
{
    QByteArray d = jpeg;
    for (qsizetype i = 2; i + 9 < d.size(); ++i) {
        if (quint8(d[i]) == 0xFF && (quint8(d[i + 1]) == 0xC0 || quint8(d[i + 1]) == 0xC2 || quint8(d[i + 1]) == 0xC9 || quint8(d[i + 1]) == 0xCA)) {
            qToBigEndian<quint16>(h, d.data() + i + 5);
            qToBigEndian<quint16>(w, d.data() + i + 7);
            return d;
        }
    }
    return {};
}

// A PNG of one colour at any size, compressed as it is made: an 8200 x 8200
// picture never exists whole in the test.
inline QByteArray pngSolid(quint32 w, quint32 h, QColor c, bool interlaced = false)
{
    QByteArray ihdr(13, 0);
    qToBigEndian<quint32>(w, ihdr.data());
    qToBigEndian<quint32>(h, ihdr.data() + 4);
    ihdr[8] = 8;
    ihdr[9] = 2;   // RGB
    ihdr[12] = interlaced ? 1 : 0;
    QByteArray idat;
    z_stream z{};
    deflateInit(&z, 1);
    QByteArray row(int(1 + 3 * w), 0);
    for (quint32 x = 0; x < w; ++x) {
        row[int(1 + 3 * x)] = char(c.red());
        row[int(2 + 3 * x)] = char(c.green());
        row[int(3 + 3 * x)] = char(c.blue());
    }
    // Adam7 passes of a solid picture are rows of the same bytes, only shorter.
    QList<QByteArray> rows;
    if (!interlaced) {
        for (quint32 y = 0; y < h; ++y)
            rows << row;
    } else {
        static const int xs[7] = {0, 4, 0, 2, 0, 1, 0}, ys[7] = {0, 0, 4, 0, 2, 0, 1};
        static const int dx[7] = {8, 8, 4, 4, 2, 2, 1}, dy[7] = {8, 8, 8, 4, 4, 2, 2};
        for (int p = 0; p < 7; ++p) {
            const quint32 pw = w > quint32(xs[p]) ? (w - xs[p] + dx[p] - 1) / dx[p] : 0;
            const quint32 ph = h > quint32(ys[p]) ? (h - ys[p] + dy[p] - 1) / dy[p] : 0;
            if (pw)
                for (quint32 y = 0; y < ph; ++y)
                    rows << row.left(int(1 + 3 * pw));
        }
    }
    QByteArray out(1 << 16, 0);
    auto pump = [&](const QByteArray& in, int flush) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
        z.avail_in = uInt(in.size());
        do {
            z.next_out = reinterpret_cast<Bytef*>(out.data());
            z.avail_out = uInt(out.size());
            deflate(&z, flush);
            idat.append(out.constData(), out.size() - int(z.avail_out));
        } while (z.avail_out == 0);
    };
    for (const QByteArray& r : rows)
        pump(r, Z_NO_FLUSH);
    pump({}, Z_FINISH);
    deflateEnd(&z);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr) + pngChunk("IDAT", idat) + pngChunk("IEND", {});
}

// An icon file of the given entries, each a PNG or a bitmap (BMP without its
// file header, with the mask rows after the colour rows).
inline QByteArray icon(const QList<QByteArray>& entries, const QList<QSize>& sizes)
{
    QByteArray d;
    auto put16 = [&d](int v) { d.append(char(v & 0xFF)); d.append(char((v >> 8) & 0xFF)); };
    auto put32 = [&](quint32 v) { put16(int(v & 0xFFFF)); put16(int(v >> 16)); };
    put16(0);
    put16(1);
    put16(int(entries.size()));
    quint32 offset = quint32(6 + 16 * entries.size());
    for (int i = 0; i < entries.size(); ++i) {
        d.append(char(sizes[i].width() >= 256 ? 0 : sizes[i].width()));
        d.append(char(sizes[i].height() >= 256 ? 0 : sizes[i].height()));
        d.append(char(0));
        d.append(char(0));
        put16(1);
        put16(32);
        put32(quint32(entries[i].size()));
        put32(offset);
        offset += quint32(entries[i].size());
    }
    for (const QByteArray& e : entries)
        d += e;
    return d;
}

// A 32-bit icon bitmap of one colour, opaque, with its (empty) mask.
inline QByteArray iconBitmap(int w, int h, QColor c)
{
    QByteArray d;
    auto put16 = [&d](int v) { d.append(char(v & 0xFF)); d.append(char((v >> 8) & 0xFF)); };
    auto put32 = [&](quint32 v) { put16(int(v & 0xFFFF)); put16(int(v >> 16)); };
    put32(40);
    put32(quint32(w));
    put32(quint32(2 * h));
    put16(1);
    put16(32);
    for (int i = 0; i < 6; ++i)
        put32(0);
    for (int i = 0; i < w * h; ++i) {
        d.append(char(c.blue()));
        d.append(char(c.green()));
        d.append(char(c.red()));
        d.append(char(0xFF));
    }
    d.append(QByteArray((w + 31) / 32 * 4 * h, 0));
    return d;
}

// A 24-bit bitmap stored top-down (negative height): the top half `top`, the bottom half `bottom`.
inline QByteArray topDownBmp(int w, int h, QColor top, QColor bottom)
{
    const int stride = (w * 3 + 3) / 4 * 4;
    QByteArray d = bmpClaiming(w, -h);
    for (int y = 0; y < h; ++y) {
        QByteArray row(stride, 0);
        const QColor c = y < h / 2 ? top : bottom;
        for (int x = 0; x < w; ++x) {
            row[3 * x] = char(c.blue());
            row[3 * x + 1] = char(c.green());
            row[3 * x + 2] = char(c.red());
        }
        d += row;
    }
    qToLittleEndian<quint32>(quint32(d.size()), d.data() + 2);
    return d;
}

inline QImage solid(int w, int h, QColor c)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

} // namespace testpictures
