#pragma once
// Colour profiles made with lcms2's own API, and JPEGs tagged with them.
#include <QByteArray>
#include <QList>
#include <lcms2.h>

namespace testpictures {

inline QByteArray profileBytes(cmsHPROFILE p)
{
    cmsUInt32Number n = 0;
    cmsSaveProfileToMem(p, nullptr, &n);
    QByteArray out(int(n), 0);
    cmsSaveProfileToMem(p, out.data(), &n);
    cmsCloseProfile(p);
    return out;
}

inline QByteArray displayP3()
{
    const cmsCIExyY white{0.3127, 0.3290, 1};
    const cmsCIExyYTRIPLE primaries{{0.680, 0.320, 1}, {0.265, 0.690, 1}, {0.150, 0.060, 1}};
    const cmsFloat64Number srgb[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, srgb);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE p = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(curve);
    return profileBytes(p);
}

// A grey profile whose levels are linear light.
inline QByteArray linearGrey()
{
    cmsCIExyY white{0.3127, 0.3290, 1};
    cmsToneCurve* curve = cmsBuildGamma(nullptr, 1.0);
    cmsHPROFILE p = cmsCreateGrayProfile(&white, curve);
    cmsFreeToneCurve(curve);
    return profileBytes(p);
}

// APP2 ICC_PROFILE markers right after the JPEG's start, the profile cut into
// `pieces` numbered pieces, written in the order given (1-based numbers).
inline QByteArray jpegTagged(const QByteArray& jpeg, const QByteArray& icc, QList<int> order = {1})
{
    const int pieces = int(order.size());
    const int each = (int(icc.size()) + pieces - 1) / pieces;
    QByteArray markers;
    for (int n : order) {
        const QByteArray piece = icc.mid((n - 1) * each, each);
        QByteArray m("\xFF\xE2", 2);
        const int length = 2 + 14 + int(piece.size());
        m.append(char(length >> 8)).append(char(length & 0xFF));
        m.append("ICC_PROFILE", 12).append(char(n)).append(char(pieces)).append(piece);
        markers += m;
    }
    return jpeg.left(2) + markers + jpeg.mid(2);
}

} // namespace testpictures
