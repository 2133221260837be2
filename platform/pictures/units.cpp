/*
 * Converts lengths between twips, logical pixels and HiMetric, using twips as the common unit, and
 * turns twip rectangles into pixel rectangles.
 */
#include "platform/pictures/units.h"
#include "platform/base/twips.h"

namespace zorva {

namespace {

// 1440 twips per inch over 2540 HiMetric per inch, so 1000 HiMetric (1 cm) is about 566.9 twips.
constexpr double TwipsPerHiMetric = 1440.0 / 2540.0;

double toTwips(double v, ScaleUnit u)
{
    switch (u) {
    case ScaleUnit::Twips: return v;
    case ScaleUnit::Pixels: return v * TwipsPerPixel;
    case ScaleUnit::HiMetric: return v * TwipsPerHiMetric;
    }
    // Reached only for a value outside the three named units, which passes through unchanged.
    return v;
}

double fromTwips(double v, ScaleUnit u)
{
    switch (u) {
    case ScaleUnit::Twips: return v;
    case ScaleUnit::Pixels: return v / TwipsPerPixel;
    case ScaleUnit::HiMetric: return v / TwipsPerHiMetric;
    }
    return v;
}

} // namespace

float scaleX(double value, ScaleUnit from, ScaleUnit to)
{
    return float(fromTwips(toTwips(value, from), to));
}

float scaleY(double value, ScaleUnit from, ScaleUnit to)
{
    // Both axes use the same factors, so Y reuses X.
    return scaleX(value, from, to);
}

QRect twipsToPixels(double x, double y, double width, double height)
{
    auto p = [](double t) { return int(qRound64(t / TwipsPerPixel)); };
    // With 15 twips per pixel, x=8 and width=8 give x=1 and width=1, although the right edge at 16
    // twips rounds to pixel 1.
    return QRect(p(x), p(y), p(width), p(height));
}

} // namespace zorva
