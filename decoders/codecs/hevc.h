#pragma once
// HEIC's pictures decoded by libde265 with worker threads of its own. The
// decoder libheif 1.15 brings gives libde265 one worker, so a photograph's
// rows are decoded one at a time; libde265 decodes the rows of a picture
// coded for it (wavefronts, as x265 and phones write them) side by side, and
// filters its edges on all the workers. Registered with libheif once, ahead
// of libheif's own; the pixels are the same.
namespace zorva::codecs {

void useThreadedHevc();

} // namespace zorva::codecs
