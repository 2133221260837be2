#pragma once
// What the loader and its decoder process say to each other over their
// socket. Plain structs in the machine's own byte order: both ends are built
// together and run on the same machine.
#include <cstdint>

namespace zorva::wire {

constexpr uint32_t Magic = 0x5a50494e;   // "ZPIN"

// Outcomes, in the loader's own numbering (PictureFault).
enum Fault : int32_t {
    None = 0,
    Unreadable = 1,
    NotAPicture = 2,
    Damaged = 3,
    TooLarge = 4,
    TimedOut = 5,
    Failed = 6
};

// loader -> decoder, once: the file's length, then its bytes.
struct FileHeader {
    uint32_t magic;
    uint32_t reserved;
    uint64_t length;
};

// decoder -> loader, after the file: what it is.
struct ProbeReply {
    uint32_t magic;
    int32_t fault;
    char format[8];   // "png", "jpeg", "gif", "bmp", "ico", "cur", "wmf", "emf",
                      // "webp", "heic", "avif", "tiff"
    uint32_t width, height;             // pixels at 96 per inch
    int32_t himetricWidth, himetricHeight;
};

// loader -> decoder, any number of times: decode at this size (never more
// than the natural size), for drawing on `backdrop` (ARGB; a metafile is
// played onto it where it is opaque, its raster operations combining with it).
struct DecodeRequest {
    uint32_t magic;
    uint32_t width, height;
    uint32_t backdrop;
};

// decoder -> loader: the pixels, premultiplied ARGB32 rows without padding.
struct DecodeReply {
    uint32_t magic;
    int32_t fault;
    uint32_t width, height;
};

} // namespace zorva::wire
