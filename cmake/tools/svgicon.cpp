// Build tool: renders an SVG icon into the PNG sizes of the hicolor theme.
//   svgicon <icon.svg> <output folder> <name> <size>...
// writes <output folder>/<size>x<size>/<name>.png for each size.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: svgicon <icon.svg> <output folder> <name> <size>...\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
    if (!svg.isValid()) {
        std::fprintf(stderr, "svgicon: %s is not a usable SVG\n", argv[1]);
        return 1;
    }
    const QString outDir = QString::fromLocal8Bit(argv[2]);
    const QString name = QString::fromLocal8Bit(argv[3]);
    for (int i = 4; i < argc; ++i) {
        const int size = QByteArray(argv[i]).toInt();
        if (size <= 0) {
            std::fprintf(stderr, "svgicon: %s is not a size\n", argv[i]);
            return 2;
        }
        QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // Keep the drawing's proportions: a wide drawing sits centred.
        QSizeF s = svg.defaultSize();
        s.scale(size, size, Qt::KeepAspectRatio);
        svg.render(&p, QRectF((size - s.width()) / 2, (size - s.height()) / 2, s.width(), s.height()));
        p.end();
        const QString dir = QStringLiteral("%1/%2x%2").arg(outDir).arg(size);
        const QString file = dir + QLatin1Char('/') + name + QStringLiteral(".png");
        if (!QDir().mkpath(dir) || !img.save(file, "PNG")) {
            std::fprintf(stderr, "svgicon: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
