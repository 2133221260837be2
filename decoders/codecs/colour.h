#pragma once
// A decoded picture's colours turned into sRGB, the colours the screen is
// taken to show, through lcms2. A codec hands up what its file says of its
// colours in Image::colour (an embedded ICC profile, or PNG's gamma and
// chromaticities); decode() then converts the finished, shrunk picture: the
// transform is per pixel, so it costs least at the drawn size, and averaging
// before it instead of after moves a colour by a level or two at most.
//
// A picture that says nothing is sRGB and is left untouched, no transform
// built. A profile that cannot be read, or that describes other data than
// the picture's (a CMYK profile on RGB pixels), is ignored as browsers
// ignore it: the picture is then shown as sRGB.
#include "decoders/codecs/codecs.h"

namespace zorva::codecs {

// Converts img's pixels into sRGB as img.colour says, and clears it.
void toSrgb(Image& img);

// Whether a PNG's gAMA (the encoding gamma times 100000), without
// chromaticities of its own, is sRGB's near enough to leave alone.
bool srgbLikeGamma(uint32_t gamma);

} // namespace zorva::codecs
