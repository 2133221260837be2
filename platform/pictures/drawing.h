#pragma once
#include "platform/pictures/picture.h"

namespace zorva {

class Surface;

// PaintPicture on a surface with twips scale: the picture's source rectangle
// (twips of its natural size) stretched or shrunk into the target rectangle.
// An undecoded picture is decoded at the drawn size first.
void paintPicture(Surface& s, Picture& pic, double x, double y, double width, double height,
                  double sx, double sy, double swidth, double sheight);

} // namespace zorva
