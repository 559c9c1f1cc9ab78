// The motion client's chunk scan on whatever a camera sends, cut into chunks of every size the
// HTTP layer could deliver (the first byte picks the size): the scan must agree with a plain
// byte-by-byte walk and never read outside its chunk.
#include "recording/MotionChunk.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = std::size_t(data[0]) + 1;
  for (std::size_t at = 1; at < size; at += piece) {
    const std::size_t n = std::min(piece, size - at);
    // A copy of exactly the chunk's size, so that the sanitizer sees any read beyond it.
    const std::vector<char> chunk(data + at, data + at + n);
    bool expected = false;
    for (char c : chunk) expected |= c == 1;
    if (gw::chunkHoldsMotion(chunk.data(), chunk.size()) != expected) std::abort();
  }
  if (gw::chunkHoldsMotion(nullptr, 0)) std::abort();
  return 0;
}
