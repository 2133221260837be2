#pragma once
// Picture files made for the tests: solid pictures in each format the viewer
// reads, and the broken kinds (cut off, lying headers).
#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QString>
#include <QtEndian>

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
        if (quint8(d[i]) == 0xFF && (quint8(d[i + 1]) == 0xC0 || quint8(d[i + 1]) == 0xC2)) {
            qToBigEndian<quint16>(h, d.data() + i + 5);
            qToBigEndian<quint16>(w, d.data() + i + 7);
            return d;
        }
    }
    return {};
}

inline QImage solid(int w, int h, QColor c)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

} // namespace testpictures
