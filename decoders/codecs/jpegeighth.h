#pragma once
// The JPEG decoder's short way to an eighth of the size (see jpegeighth.cpp).
#include "decoders/codecs/shrink.h"

#include <cstddef>
#include <cstdio>
#include <jpeglib.h>

namespace zorva::codecs {

// Decodes the scan that follows the header libjpeg has read into `info`, at an
// eighth of the picture's size, into `out` (made for that size). False when
// the file is not of the plain kind it takes or its data is anything but
// clean; rows may then have been given to `out` already. A large scan is
// decoded by two threads; `halves`, if given, tells whether the second
// thread's half was used.
bool decodeEighth(jpeg_decompress_struct& info, const uint8_t* scan, size_t scanBytes, Shrinker& out,
                  bool* halves = nullptr);

} // namespace zorva::codecs
