// Build tool: stores a picture decoded, for the platform's loadImage to read
// back without a decoder (platform/controls/properties.cpp).
//   pixels <picture> <output>
// The output: "ZPX1", width, height and QImage format as little-endian
// 32-bit numbers, then the rows, 4 bytes a pixel in the byte order of the
// machine that builds (it is the one that runs the programs).
#include <QFile>
#include <QImage>
#include <QtEndian>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: pixels <picture> <output>\n");
        return 2;
    }
    QImage image(QString::fromLocal8Bit(argv[1]));
    if (image.isNull()) {
        std::fprintf(stderr, "pixels: %s is not a picture\n", argv[1]);
        return 1;
    }
    image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    QByteArray out("ZPX1");
    for (const quint32 v : {quint32(image.width()), quint32(image.height()), quint32(image.format())}) {
        const quint32 le = qToLittleEndian(v);
        out.append(reinterpret_cast<const char*>(&le), 4);
    }
    for (int y = 0; y < image.height(); ++y)
        out.append(reinterpret_cast<const char*>(image.constScanLine(y)), image.width() * 4);
    QFile f(QString::fromLocal8Bit(argv[2]));
    if (!f.open(QIODevice::WriteOnly) || f.write(out) != out.size() || (f.close(), f.error() != QFile::NoError)) {
        std::fprintf(stderr, "pixels: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
