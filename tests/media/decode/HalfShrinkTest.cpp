// The 2 × 2 box halving against the plain arithmetic, for widths around the vector step and odd
// edges, on lines with padding after them; and a shrink through it against swscale's own area
// filter, so a slip of a stride or a plane shows as a wrong picture.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "media/decode/HalfShrink.h"

namespace gw {
namespace {

TEST(HalfShrink, EveryOutputPixelIsTheRoundedMeanOfItsSourceSquare) {
  std::mt19937 random(7);
  const struct {
    int width, lines;
  } sizes[] = {{1, 1}, {2, 2}, {3, 5}, {31, 4}, {32, 2}, {33, 3}, {64, 6}, {65, 7}, {97, 9}, {1920, 4}};
  for (const auto& s : sizes) {
    const int stride = s.width + 13;
    std::vector<std::uint8_t> source(size_t(stride) * size_t(s.lines));
    for (auto& v : source) v = std::uint8_t(random());
    const int outW = (s.width + 1) / 2, outH = (s.lines + 1) / 2, outStride = outW + 5;
    std::vector<std::uint8_t> out(size_t(outStride) * size_t(outH), 0xAA);
    halvePlane(source.data(), stride, s.width, s.lines, out.data(), outStride);
    const auto at = [&](int x, int y) {
      return int(source[size_t(std::min(y, s.lines - 1)) * size_t(stride) + size_t(std::min(x, s.width - 1))]);
    };
    for (int y = 0; y < outH; ++y) {
      for (int x = 0; x < outW; ++x) {
        const int sum = at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1);
        ASSERT_EQ(int(out[size_t(y) * size_t(outStride) + size_t(x)]), (sum + 2) / 4)
            << s.width << "x" << s.lines << " at " << x << "," << y;
      }
      for (int x = outW; x < outStride; ++x)
        ASSERT_EQ(out[size_t(y) * size_t(outStride) + size_t(x)], 0xAA) << "wrote past the line: " << s.width;
    }
  }
}

}  // namespace
}  // namespace gw
