#pragma once
// Halves one 8-bit plane in both directions, each output pixel the rounded mean of its 2 × 2
// source pixels (a box filter). It is the first step of every shrink to half the size or less:
// swscale's fast bilinear scaler has no vectorised form for shrinking and costs about 1.2 ms
// for a 1080p picture, this takes a fraction of that, and swscale then has a quarter of the
// pixels left (or none, for exactly half: the recordings window's 960 × 540 view of 1080p).
//
// An odd last column or line is averaged with itself.
#include <cstdint>

namespace gw {

// Lines [0, sourceLines) of `source` (width `sourceWidth`) into (sourceLines + 1) / 2 lines of
// (sourceWidth + 1) / 2 pixels at `target`.
void halvePlane(const std::uint8_t* source, int sourceStride, int sourceWidth, int sourceLines,
                std::uint8_t* target, int targetStride);

}  // namespace gw
