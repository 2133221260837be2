// zorva-emf-decoder: as zorva-picture-decoder, for enhanced metafiles, which
// are drawn through SVG by Qt (and so pay for Qt's start-up).
#include "serve.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <iconv.h>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "*=false");
    qputenv("QT_NO_GLIB", "1");
    QGuiApplication app(argc, argv);
    // Fonts are found before the sandbox closes.
    QFontDatabase::families();
    {
        QImage warm(16, 16, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&warm);
        p.drawText(0, 12, QStringLiteral("Ag"));
        // Bitmaps in a metafile come back as PNG inside the SVG: the image
        // readers are loaded now too.
        QByteArray png;
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        warm.save(&buf, "png");
        QImage::fromData(png, "png");
    }
    // The converter turns the metafile's UTF-16 text through iconv, whose
    // converters are loaded libraries: loaded now and kept.
    for (const char* from : {"UTF-16LE", "UTF-16"})
        iconv_open("UTF-8", from);
    return zorva::codecs::serve({.fonts = true, .threads = true});
}
