// zorva-metafile-decoder: as zorva-picture-decoder, for Windows and enhanced
// metafiles, which are played onto Qt's painter (and so pay for Qt's start-up).
#include "decoders/metafile/metafile.h"
#include "decoders/programs/serve.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <vector>
#include <fontconfig/fontconfig.h>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "*=false");
    qputenv("QT_NO_GLIB", "1");
    // Fontconfig's configuration and font list are read now, and never
    // looked at again: once walled, the decoder looks at no path, and
    // fontconfig's checks for changes are stats of its folders.
    FcInit();
    FcConfigSetRescanInterval(nullptr, 0);
    QGuiApplication app(argc, argv);
    QFontDatabase::families();
    // The faces the player asks for most (its default and the stock fonts'),
    // opened now and kept open; others are opened when text needs them.
    std::vector<QRawFont> kept;
    {
        QImage warm(16, 16, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&warm);
        for (const char* face : {"Arial", "Times New Roman", "Courier New"}) {
            for (QFont::Weight weight : {QFont::Normal, QFont::Bold}) {
                QFont font(QString::fromLatin1(face));
                font.setWeight(weight);
                p.setFont(font);
                p.drawText(0, 12, QStringLiteral("Ag"));
                kept.push_back(QRawFont::fromFont(font));
            }
        }
    }
    // Font folders this system's configuration adds to the usual ones stay
    // readable too.
    std::vector<std::string> dirs;
    for (FcStrList* list : {FcConfigGetFontDirs(nullptr), FcConfigGetCacheDirs(nullptr)}) {
        if (!list)
            continue;
        while (FcChar8* dir = FcStrListNext(list))
            dirs.emplace_back(reinterpret_cast<const char*>(dir));
        FcStrListDone(list);
    }
    zorva::sandbox::addFontPlaces(dirs);
    return zorva::codecs::serve({.fonts = true, .threads = true},
                                {zorva::codecs::probeWithMetafiles, zorva::codecs::decodeWithMetafiles});
}
