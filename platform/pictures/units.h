#pragma once
#include <QRect>

namespace zorva {

// Units of ScaleX/ScaleY, numbered as the era numbered them.
enum class ScaleUnit {
    Twips = 1,
    Pixels = 3,
    HiMetric = 8
};

// ScaleX/ScaleY: a length from one unit into another, in single precision as
// the era returned it. Pixels are logical pixels (15 twips).
float scaleX(double value, ScaleUnit from, ScaleUnit to);
float scaleY(double value, ScaleUnit from, ScaleUnit to);

// Pixel rectangle of a drawing place given in twips: each of place and size
// rounded on its own, as the era's painter did.
QRect twipsToPixels(double x, double y, double width, double height);

} // namespace zorva
