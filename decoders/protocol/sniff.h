#pragma once
// What a picture file is, from its first bytes alone: the loader picks its
// decoder by it, the decoders their codec.
#include <cstddef>
#include <cstdint>

namespace zorva::wire {

// Little-endian numbers, as every format here stores them.
inline uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

enum class Kind {
    Unknown,
    Png,
    Jpeg,
    Gif,
    Bmp,
    Ico,
    Cur,
    Wmf,
    Emf,
    Webp,
    Heic,
    Avif,
    Tiff
};
// As ProbeReply::format names it.
const char* kindName(Kind k);

Kind sniff(const uint8_t* d, size_t n);
inline bool isMetafile(Kind k) { return k == Kind::Wmf || k == Kind::Emf; }

} // namespace zorva::wire
