// zorva-metafile-decoder: as zorva-picture-decoder, for Windows and enhanced
// metafiles, which are played onto Qt's painter (and so pay for Qt's start-up).
#include "decoders/metafile/metafile.h"
#include "decoders/programs/serve.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <fontconfig/fontconfig.h>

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
