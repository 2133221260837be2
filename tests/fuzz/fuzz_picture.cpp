// libFuzzer target for one family of the picture decoders (chosen at build
// time by ZORVA_FUZZ_FAMILY): what it is, then its pixels at a small size
// and, for small pictures, at their own size. The metafile target takes
// both kinds of metafile and draws them stretched as well.
#include "decoders/metafile/metafile.h"

#include <cstdlib>
#include <utility>

#ifdef ZORVA_FUZZ_QT
#include <QGuiApplication>
#endif

using namespace zorva::codecs;

namespace {

Info probeOne(Bytes b)
{
    if (ZORVA_FUZZ_FAMILY == Kind::Bmp && sniff(b) == Kind::Ico)
        return probeIco(b);
    switch (ZORVA_FUZZ_FAMILY) {
    case Kind::Jpeg: return probeJpeg(b);
    case Kind::Png: return probePng(b);
    case Kind::Gif: return probeGif(b);
    case Kind::Bmp: return probeBmp(b);
    case Kind::Webp: return probeWebp(b);
    case Kind::Heic: return probeHeif(b);
    case Kind::Tiff: return probeTiff(b);
    case Kind::Wmf: return probeWmf(b);
    case Kind::Emf: return probeEmf(b);
    default: return probeWithMetafiles(b);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Small enough that a hostile size meets the limit instead of the fuzzer's own.
    setMemoryLimit(size_t(64) << 20);
    // libjpeg-turbo's reference C code, which the short way matches; read
    // once, at its first use.
    setenv("JSIMD_FORCENONE", "1", 1);
#ifdef ZORVA_FUZZ_QT
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(*argc, *argv);
#else
    (void)argc;
    (void)argv;
#endif
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Bytes b{data, size};
    const Info info = probeOne(b);
    if (info.fault != Fault::None)
        return 0;
    const Kind kind = info.kind;
#ifdef ZORVA_FUZZ_METAFILE
    if (kind != Kind::Wmf && kind != Kind::Emf)
        return 0;
    if (uint64_t(info.width) * info.height > uint64_t(16) << 20)
        return 0;
    // Squeezed and stretched: every mapping meets odd scales.
    for (auto [w, h] : {std::pair<uint32_t, uint32_t>{1, 1}, {info.width, 3}, {5, info.height}, {97, 61}}) {
        const Image img = decodeWithMetafiles(b, kind, w, h);
        if (img.fault == Fault::None && img.pixels.size() != size_t(img.width) * img.height)
            std::abort();
    }
#endif
    // A few bytes can claim a billion pixels that decode, correctly, for
    // seconds: the tests cover those; here they would crowd out the rest.
    if (uint64_t(info.width) * info.height > uint64_t(16) << 20)
        return 0;
    Image small = decodeWithMetafiles(b, kind, 48, 48);
    if (small.fault == Fault::None && small.pixels.size() != size_t(small.width) * small.height)
        std::abort();
    // At an eighth, a plain JPEG takes the decoder's short way: it must give
    // what libjpeg's C code gives, pixels and verdict (its SIMD code, which
    // may differ in the last bit, is turned off above).
    if (kind == Kind::Jpeg) {
        const uint32_t w = (info.width + 7) / 8, h = (info.height + 7) / 8;
        const Image shortWay = decodeJpeg(b, w, h);
        setJpegEighthShortcut(false);
        const Image library = decodeJpeg(b, w, h);
        setJpegEighthShortcut(true);
        if (shortWay.fault != library.fault || shortWay.width != library.width || shortWay.height != library.height
            || shortWay.pixels != library.pixels)
            std::abort();
    }
    if (uint64_t(info.width) * info.height <= 256 * 256) {
        Image whole = decodeWithMetafiles(b, kind, info.width, info.height);
        if (whole.fault == Fault::None && whole.pixels.size() != size_t(whole.width) * whole.height)
            std::abort();
    }
    return 0;
}
