#pragma once
// Pictures of the newer kinds written by the real tools from Debian's
// archive (cwebp, webpmux, img2webp, heif-enc, ImageMagick's convert,
// tiffcp, tiffset), from a PNG drawn here.
#include <QColor>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QtEndian>

namespace toolpictures {

// Quarters as stored: red top left, blue top right, green bottom left, white
// bottom right.
inline const QColor quarterColours[4] = {QColor(230, 20, 20), QColor(20, 20, 230), QColor(20, 170, 20), QColor(250, 250, 250)};

inline QImage quarters(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixelColor(x, y, quarterColours[(y >= h / 2) * 2 + (x >= w / 2)]);
    return img;
}

// The first of the programs that is missing, or empty.
inline QString missingTool(const QStringList& programs)
{
    for (const QString& p : programs)
        if (QStandardPaths::findExecutable(p).isEmpty())
            return p;
    return {};
}

// Runs a tool in `dir`; its error output on failure, empty on success.
inline QString run(const QString& dir, const QString& program, const QStringList& args)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(program, args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return program + " " + args.join(' ') + ": " + QString::fromLocal8Bit(p.readAllStandardError());
    return {};
}

inline quint32 be32(const QByteArray& d, qsizetype at) { return qFromBigEndian<quint32>(d.constData() + at); }
inline void setBe32(QByteArray& d, qsizetype at, quint32 v) { qToBigEndian(v, d.data() + at); }

// Gives a HEIF file's primary picture more properties (whole boxes), in
// that order, by adding them to its meta box; the data behind it moves, and
// its places with it. The layout is heif-enc's: meta before mdat, one meta,
// pitm, iloc, iprp/ipco/ipma. Empty when the file is laid out otherwise.
inline QByteArray heifWithProperties(QByteArray d, const QList<QByteArray>& boxes)
{
    const QByteArray props = boxes.join();
    const int added = int(boxes.size());
    auto find = [&](qsizetype from, qsizetype end, const char* type) -> qsizetype {
        for (qsizetype at = from; at + 8 <= end; at += be32(d, at))
            if (d.mid(at + 4, 4) == type)
                return at;
            else if (be32(d, at) < 8)
                break;
        return -1;
    };
    const qsizetype meta = find(0, d.size(), "meta");
    const qsizetype metaEnd = meta + be32(d, meta);
    const qsizetype pitm = find(meta + 12, metaEnd, "pitm"), iloc = find(meta + 12, metaEnd, "iloc");
    const qsizetype iprp = find(meta + 12, metaEnd, "iprp");
    const qsizetype ipco = find(iprp + 8, iprp + be32(d, iprp), "ipco"), ipma = find(iprp + 8, iprp + be32(d, iprp), "ipma");
    if (meta < 0 || pitm < 0 || iloc < 0 || ipco < 0 || ipma < 0 || d[pitm + 8] != 0 || d[ipma + 8] != 0 || (d[ipma + 11] & 1))
        return {};
    const quint16 primary = qFromBigEndian<quint16>(d.constData() + pitm + 12);
    int first = 0;   // the new properties' numbers follow the existing ones
    for (qsizetype at = ipco + 8; at < ipco + be32(d, ipco); at += be32(d, at))
        ++first;
    // ipma (version 0, 7-bit indices): the primary's count goes up, its new
    // entries follow (marked essential).
    QByteArray assoc;
    for (int i = 0; i < added; ++i)
        assoc += char(0x80 | (first + 1 + i));
    qsizetype at = ipma + 16;
    for (quint32 n = be32(d, ipma + 12); n--;) {
        const quint16 item = qFromBigEndian<quint16>(d.constData() + at);
        const int count = quint8(d[at + 2]);
        if (item == primary) {
            d[at + 2] = char(count + added);
            d.insert(at + 3 + count, assoc);
            break;
        }
        at += 3 + count;
    }
    d.insert(ipco + be32(d, ipco), props);
    const int grown = int(props.size() + assoc.size());
    setBe32(d, ipco, be32(d, ipco) + quint32(props.size()));
    setBe32(d, ipma + (ipma > ipco ? props.size() : 0), be32(d, ipma + (ipma > ipco ? props.size() : 0)) + quint32(assoc.size()));
    setBe32(d, iprp, be32(d, iprp) + quint32(grown));
    setBe32(d, meta, be32(d, meta) + quint32(grown));
    // iloc (before iprp, so not moved): file offsets of items in the file move.
    const int version = quint8(d[iloc + 8]);
    const int offSize = quint8(d[iloc + 12]) >> 4, lenSize = quint8(d[iloc + 12]) & 15, baseSize = quint8(d[iloc + 13]) >> 4;
    const int indexSize = version ? quint8(d[iloc + 13]) & 15 : 0;
    at = iloc + 14;
    const quint32 items = version < 2 ? qFromBigEndian<quint16>(d.constData() + at) : be32(d, at);
    at += version < 2 ? 2 : 4;
    auto bump = [&](qsizetype where, int size) {
        if (size == 4)
            setBe32(d, where, be32(d, where) + quint32(grown));
        else if (size == 8)
            qToBigEndian(qFromBigEndian<quint64>(d.constData() + where) + quint64(grown), d.data() + where);
    };
    for (quint32 i = 0; i < items; ++i) {
        at += version < 2 ? 2 : 4;
        const int method = version ? quint8(d[at + 1]) & 15 : 0;
        if (version)
            at += 2;
        at += 2;   // data reference
        if (method == 0)
            bump(at, baseSize);
        at += baseSize;
        const int extents = qFromBigEndian<quint16>(d.constData() + at);
        at += 2;
        for (int e = 0; e < extents; ++e) {
            at += indexSize;
            if (method == 0 && baseSize == 0)
                bump(at, offSize);
            at += offSize + lenSize;
        }
    }
    return d;
}

} // namespace toolpictures
