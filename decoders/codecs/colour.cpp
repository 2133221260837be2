#include "decoders/codecs/colour.h"

#include <cmath>
#include <lcms2.h>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "ARGB32 words are BGRA bytes");

namespace zorva::codecs {

namespace {

// lcms2 tells of a damaged profile through its error handler, then fails
// the call: the failure is what counts here.
void quiet(cmsContext, cmsUInt32Number, const char*) {}

// One conversion's lcms2 state, in a context of its own (no state shared
// between decodes), freed whichever way the conversion ends.
struct Lcms {
    cmsContext ctx = nullptr;
    cmsHPROFILE from = nullptr, to = nullptr;
    cmsHTRANSFORM transform = nullptr;
    Lcms()
    {
        ctx = cmsCreateContext(nullptr, nullptr);
        if (ctx)
            cmsSetLogErrorHandlerTHR(ctx, quiet);
    }
    ~Lcms()
    {
        if (transform)
            cmsDeleteTransform(transform);
        if (from)
            cmsCloseProfile(from);
        if (to)
            cmsCloseProfile(to);
        if (ctx)
            cmsDeleteContext(ctx);
    }
    Lcms(const Lcms&) = delete;
    Lcms& operator=(const Lcms&) = delete;
};

constexpr double SrgbChrm[8] = {0.3127, 0.3290, 0.64, 0.33, 0.30, 0.60, 0.15, 0.06};

bool plausible(const double (&c)[8])
{
    for (int i = 0; i < 8; ++i)
        if (!(c[i] >= 0 && c[i] <= 1) || ((i & 1) && c[i] < 1e-4))
            return false;
    return true;
}

bool srgbChromaticities(const double (&c)[8])
{
    for (int i = 0; i < 8; ++i)
        if (std::fabs(c[i] - SrgbChrm[i]) > 0.001)
            return false;
    return true;
}

// PNG's gAMA and cHRM as a profile, as browsers build it: sRGB's primaries
// where cHRM is missing, sRGB's curve where gAMA is.
cmsHPROFILE pngProfile(cmsContext ctx, const ColourSpace& c)
{
    const double* x = c.chromaticities ? c.chrm : SrgbChrm;
    const cmsCIExyY white{x[0], x[1], 1};
    const cmsCIExyYTRIPLE primaries{{x[2], x[3], 1}, {x[4], x[5], 1}, {x[6], x[7], 1}};
    static const cmsFloat64Number srgbCurve[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    cmsToneCurve* curve
        = c.gamma ? cmsBuildGamma(ctx, 100000.0 / c.gamma) : cmsBuildParametricToneCurve(ctx, 4, srgbCurve);
    if (!curve)
        return nullptr;
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE p = cmsCreateRGBProfileTHR(ctx, &white, &primaries, curves);
    cmsFreeToneCurve(curve);
    return p;
}

// The profile the picture's data is in, or none to leave it alone.
cmsHPROFILE sourceProfile(cmsContext ctx, const ColourSpace& c)
{
    if (!c.icc.empty()) {
        // One that says it is longer than what was found is cut off, as
        // browsers take it.
        const size_t n = c.icc.size();
        const uint32_t said = n >= 4 ? uint32_t(c.icc[0]) << 24 | c.icc[1] << 16 | c.icc[2] << 8 | c.icc[3] : 0;
        if (n < 128 || n > UINT32_MAX || said > n || said < 128)
            return nullptr;
        cmsHPROFILE p = cmsOpenProfileFromMemTHR(ctx, c.icc.data(), cmsUInt32Number(c.icc.size()));
        if (!p)
            return nullptr;
        const cmsColorSpaceSignature space = cmsGetColorSpace(p);
        const cmsProfileClassSignature cls = cmsGetDeviceClass(p);
        const bool fits = (c.data == ColourSpace::Data::Rgb && space == cmsSigRgbData)
            || (c.data == ColourSpace::Data::Grey && space == cmsSigGrayData);
        const bool describesDevice = cls == cmsSigInputClass || cls == cmsSigDisplayClass || cls == cmsSigOutputClass
            || cls == cmsSigColorSpaceClass;
        if (!fits || !describesDevice) {
            cmsCloseProfile(p);
            return nullptr;
        }
        return p;
    }
    if (c.chromaticities && !plausible(c.chrm))
        return nullptr;
    const bool srgbGamma = !c.gamma || srgbLikeGamma(c.gamma);
    if (srgbGamma && (!c.chromaticities || srgbChromaticities(c.chrm)))
        return nullptr;
    return pngProfile(ctx, c);
}

uint32_t unpremultiplied(uint32_t p)
{
    const uint32_t a = p >> 24;
    if (a == 255 || a == 0)
        return p;
    auto u = [a](uint32_t c) { return (c * 255 + a / 2) / a > 255 ? 255u : (c * 255 + a / 2) / a; };
    return a << 24 | u((p >> 16) & 0xFF) << 16 | u((p >> 8) & 0xFF) << 8 | u(p & 0xFF);
}

uint32_t premultiplied(uint32_t p)
{
    const uint32_t a = p >> 24;
    if (a == 255)
        return p;
    auto m = [a](uint32_t c) { return (c * a + 127) / 255; };
    return a << 24 | m((p >> 16) & 0xFF) << 16 | m((p >> 8) & 0xFF) << 8 | m(p & 0xFF);
}

} // namespace

bool srgbLikeGamma(uint32_t gamma)
{
    // 1/2.2 as writers round it (45454, 45455): a power curve so near sRGB's
    // that converting would only shift the darkest levels by one.
    return gamma >= 45355 && gamma <= 45555;
}

void toSrgb(Image& img)
{
    const ColourSpace colour = std::move(img.colour);
    img.colour = {};
    if (colour.isSrgb() || img.pixels.empty())
        return;
    Lcms lcms;
    if (!lcms.ctx || !(lcms.from = sourceProfile(lcms.ctx, colour)) || !(lcms.to = cmsCreate_sRGBProfileTHR(lcms.ctx)))
        return;
    const bool grey = cmsGetColorSpace(lcms.from) == cmsSigGrayData;
    lcms.transform = cmsCreateTransformTHR(lcms.ctx, lcms.from, grey ? TYPE_GRAY_8 : TYPE_BGRA_8, lcms.to,
                                           grey ? TYPE_BGR_8 : TYPE_BGRA_8, INTENT_PERCEPTUAL, 0);
    if (!lcms.transform)
        return;
    uint32_t* px = img.pixels.data();
    const size_t n = img.pixels.size();
    bool opaque = true;
    for (size_t i = 0; i < n && opaque; ++i)
        opaque = px[i] >> 24 == 255;
    if (!opaque)
        for (size_t i = 0; i < n; ++i)
            px[i] = unpremultiplied(px[i]);
    if (grey) {
        // A grey picture's levels, each through the profile once; its
        // pixels are grey in every channel.
        uint8_t levels[256], bgr[256 * 3];
        for (int i = 0; i < 256; ++i)
            levels[i] = uint8_t(i);
        cmsDoTransform(lcms.transform, levels, bgr, 256);
        for (size_t i = 0; i < n; ++i) {
            const uint32_t p = px[i];
            px[i] = (p & 0xFF000000u) | uint32_t(bgr[((p >> 16) & 0xFF) * 3 + 2]) << 16
                | uint32_t(bgr[((p >> 8) & 0xFF) * 3 + 1]) << 8 | bgr[(p & 0xFF) * 3];
        }
    } else {
        // In place: the alpha bytes are left as they are.
        for (size_t at = 0; at < n;) {
            const size_t count = n - at < (size_t(1) << 24) ? n - at : size_t(1) << 24;
            cmsDoTransform(lcms.transform, px + at, px + at, cmsUInt32Number(count));
            at += count;
        }
    }
    if (!opaque)
        for (size_t i = 0; i < n; ++i)
            px[i] = premultiplied(px[i]);
}

} // namespace zorva::codecs
