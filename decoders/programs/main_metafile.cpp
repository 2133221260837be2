// zorva-metafile-decoder: as zorva-picture-decoder, for Windows and enhanced
// metafiles, which are played onto Qt's painter (and so pay for Qt's start-up).
//
// With ZORVA_METAFILE_TRACE=1 it writes a line to its standard error for each
// record it plays, onto the standard error of the program that started it.
// By hand, within the same walls:
//   zorva-metafile-decoder --trace FILE [WIDTH HEIGHT]
// plays FILE (at its own size, or the one given) with that trace.
#include "decoders/metafile/metafile.h"
#include "decoders/programs/serve.h"

#include <QByteArray>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <fontconfig/fontconfig.h>

namespace {

using namespace zorva;

int traceFile(const char* path, uint32_t w, uint32_t h)
{
    QFile file(QFile::decodeName(path));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: %s\n", path, qPrintable(file.errorString()));
        return 1;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    sandbox::limitResources(codecs::BudgetBytes, codecs::CpuSeconds, codecs::TraceBytes);
    if (!sandbox::enter({.fonts = true, .threads = true})) {
        std::fprintf(stderr, "the decoder's walls could not be raised\n");
        return 3;
    }
    codecs::traceMetafiles(stderr);
    const codecs::Bytes b{reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())};
    const codecs::Info info = codecs::probeWithMetafiles(b);
    std::fprintf(stderr, "%s: %u x %u pixels, fault %d\n", path, info.width, info.height, int(info.fault));
    if (info.fault != codecs::Fault::None)
        return 1;
    const codecs::Image img = codecs::decodeWithMetafiles(b, info.kind, w ? w : info.width, h ? h : info.height);
    std::fprintf(stderr, "drawn at %u x %u, fault %d\n", img.width, img.height, int(img.fault));
    return img.fault == codecs::Fault::None ? 0 : 1;
}

} // namespace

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
    if (argc >= 3 && std::strcmp(argv[1], "--trace") == 0)
        return traceFile(argv[2], argc >= 5 ? uint32_t(std::strtoul(argv[3], nullptr, 10)) : 0,
                         argc >= 5 ? uint32_t(std::strtoul(argv[4], nullptr, 10)) : 0);
    const bool trace = qEnvironmentVariableIntValue("ZORVA_METAFILE_TRACE") == 1;
    if (trace)
        zorva::codecs::traceMetafiles(stderr);
    using namespace zorva::codecs;
    auto decode = [](Bytes b, Kind kind, uint32_t w, uint32_t h, uint32_t backdrop) {
        return decodeWithMetafiles(b, kind, w, h, backdrop);
    };
    return serve({.fonts = true, .threads = true}, {probeWithMetafiles, decode}, trace ? TraceBytes : 0);
}
