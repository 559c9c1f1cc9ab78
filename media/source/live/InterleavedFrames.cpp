/*
 * Splits a buffer into frames without copying: entries are offsets into the caller's bytes, valid
 * only while those stay unchanged.
 */
#include "media/source/live/InterleavedFrames.h"

namespace gw::live {

std::size_t interleavedFrameSize(std::span<const std::uint8_t> head) {
  if (head.size() < kInterleavedHeader) return kInterleavedHeader;
  // Length bytes 0x01 0x02 give 258, so the frame takes 262 bytes.
  return kInterleavedHeader + (std::size_t(head[2]) << 8 | head[3]);
}

InterleavedScan scanInterleaved(std::span<const std::uint8_t> bytes, std::span<InterleavedFrame> frames) {
  InterleavedScan scan;
  while (scan.taken < bytes.size()) {
    const std::span<const std::uint8_t> rest = bytes.subspan(scan.taken);
    if (rest[0] != '$') {
      scan.stop = InterleavedScan::Stop::Text;
      return scan;
    }
    const std::size_t size = interleavedFrameSize(rest.first(rest.size() < kInterleavedHeader ? rest.size() : kInterleavedHeader));
    // With 100 bytes of a 262-byte frame present, needed is 262 and taken stays at its '$'.
    if (rest.size() < kInterleavedHeader || rest.size() < size) {
      scan.stop = InterleavedScan::Stop::Partial;
      scan.needed = size;
      return scan;
    }
    // Tested after text and partial frames, so Full means another whole frame is waiting at taken.
    if (scan.frames == frames.size()) {
      scan.stop = InterleavedScan::Stop::Full;
      return scan;
    }
    frames[scan.frames++] = {rest[1], scan.taken + kInterleavedHeader, size - kInterleavedHeader};
    scan.taken += size;
  }
  scan.stop = InterleavedScan::Stop::End;
  return scan;
}

}  // namespace gw::live
