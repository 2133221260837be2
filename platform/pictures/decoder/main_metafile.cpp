// zorva-metafile-decoder: as zorva-picture-decoder, for Windows and enhanced
// metafiles, which are played onto Qt's painter (and so pay for Qt's start-up).
#include "serve.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "*=false");
    qputenv("QT_NO_GLIB", "1");
    QGuiApplication app(argc, argv);
    // Fonts are found before the sandbox closes: fontconfig's configuration
    // and cache are read now, the font files themselves when text needs them.
    QFontDatabase::families();
    {
        QImage warm(16, 16, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&warm);
        p.drawText(0, 12, QStringLiteral("Ag"));
    }
    return zorva::codecs::serve({.fonts = true, .threads = true});
}
