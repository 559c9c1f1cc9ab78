/*
 * Shrinks an 8-bit plane by taking its lines two at a time and averaging 2 × 2 squares.
 * halvePlane() picks the line pairs, and halveLine() averages along them, with SSE2 where
 * available and a scalar loop for what remains. Both paths round alike, so a pixel's value does
 * not depend on which one made it.
 */
#include "media/decode/HalfShrink.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gw {
namespace {

void halveLine(const std::uint8_t* a, const std::uint8_t* b, int width, std::uint8_t* out) {
  const int pairs = width / 2;
  int x = 0;
#if defined(__SSE2__)
  // 32 source pixels of each line to 16 output pixels: the even and odd bytes of each line
  // widened to 16 bits, the four summed with the rounding term, shifted, and packed back.
  const __m128i low = _mm_set1_epi16(0x00FF);
  const __m128i two = _mm_set1_epi16(2);
  const auto sums = [&](const std::uint8_t* p, const std::uint8_t* q) {
    const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
    // Four bytes plus rounding reach at most 4 × 255 + 2 = 1022, well within 16 bits.
    const __m128i s = _mm_add_epi16(_mm_add_epi16(_mm_and_si128(u, low), _mm_srli_epi16(u, 8)),
                                    _mm_add_epi16(_mm_and_si128(v, low), _mm_srli_epi16(v, 8)));
    return _mm_srli_epi16(_mm_add_epi16(s, two), 2);
  };
  // The bound keeps the 32-byte reads inside the line: at width 70 there are 35 pairs, so this
  // loop makes 32 pixels and the scalar one the last 3.
  for (; x + 16 <= pairs; x += 16) {
    const __m128i first = sums(a + 2 * x, b + 2 * x);
    const __m128i second = sums(a + 2 * x + 16, b + 2 * x + 16);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(first, second));
  }
#endif
  for (; x < pairs; ++x)
    out[x] = std::uint8_t((a[2 * x] + a[2 * x + 1] + b[2 * x] + b[2 * x + 1] + 2) >> 2);
  if (width & 1) out[pairs] = std::uint8_t((a[width - 1] + b[width - 1] + 1) >> 1);
}

}  // namespace

void halvePlane(const std::uint8_t* source, int sourceStride, int sourceWidth, int sourceLines,
                std::uint8_t* target, int targetStride) {
  for (int y = 0; y < sourceLines; y += 2) {
    const std::uint8_t* a = source + std::ptrdiff_t(y) * sourceStride;
    const std::uint8_t* b = y + 1 < sourceLines ? a + sourceStride : a;
    halveLine(a, b, sourceWidth, target + std::ptrdiff_t(y / 2) * targetStride);
  }
}

}  // namespace gw
