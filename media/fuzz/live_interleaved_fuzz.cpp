// Fuzzes the scan of what the live RTSP source reads off an RTSP connection that carries RTP and
// RTCP (InterleavedFrames): '$', a channel, a 16-bit length and the packet, or RTSP text. The
// first byte is the room for frames (1 to 64), the second where the bytes are cut for a first
// read; the rest is the connection's bytes.
//
// Every whole frame found must lie in the bytes with its header, one after the other from the
// start; what stops the scan must be true of the bytes; a frame not all there must need more
// than there is and no more than the largest frame; and a scan of the first read, continued
// from where it stopped, must find the frames a scan of all the bytes finds, in order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "media/source/live/InterleavedFrames.h"

namespace {

using gw::live::InterleavedFrame;
using gw::live::InterleavedScan;

void check(std::span<const std::uint8_t> bytes, const InterleavedScan& scan, std::span<const InterleavedFrame> frames) {
  if (scan.taken > bytes.size() || scan.frames > frames.size()) std::abort();
  std::size_t at = 0;
  for (std::size_t i = 0; i < scan.frames; ++i) {
    const InterleavedFrame& f = frames[i];
    if (f.offset != at + gw::live::kInterleavedHeader || bytes[at] != '$' || bytes[at + 1] != f.channel) std::abort();
    if (f.size != (std::size_t(bytes[at + 2]) << 8 | bytes[at + 3]) || f.offset + f.size > scan.taken) std::abort();
    at = f.offset + f.size;
  }
  if (at != scan.taken) std::abort();
  const std::span<const std::uint8_t> rest = bytes.subspan(scan.taken);
  switch (scan.stop) {
    case InterleavedScan::Stop::End:
      if (!rest.empty()) std::abort();
      break;
    case InterleavedScan::Stop::Text:
      if (rest.empty() || rest[0] == '$') std::abort();
      break;
    case InterleavedScan::Stop::Partial:
      if (rest.empty() || rest[0] != '$' || scan.needed <= rest.size() || scan.needed > gw::live::kMaxInterleavedFrame)
        std::abort();
      if (scan.needed != gw::live::interleavedFrameSize(rest.first(rest.size() < 4 ? rest.size() : 4))) std::abort();
      break;
    case InterleavedScan::Stop::Full:
      if (scan.frames != frames.size() || rest.empty() || rest[0] != '$') std::abort();
      if (gw::live::interleavedFrameSize(rest.first(rest.size() < 4 ? rest.size() : 4)) > rest.size()) std::abort();
      break;
  }
}

// Every frame of `bytes` in order, scanning with room for `room` at a time from `from`.
std::vector<InterleavedFrame> allFrames(std::span<const std::uint8_t> bytes, std::size_t room, std::size_t from,
                                        InterleavedScan::Stop& stop) {
  std::vector<InterleavedFrame> all;
  std::vector<InterleavedFrame> frames(room);
  for (;;) {
    const InterleavedScan scan = gw::live::scanInterleaved(bytes.subspan(from), frames);
    check(bytes.subspan(from), scan, frames);
    for (std::size_t i = 0; i < scan.frames; ++i) {
      InterleavedFrame f = frames[i];
      f.offset += from;
      all.push_back(f);
    }
    from += scan.taken;
    stop = scan.stop;
    if (scan.stop != InterleavedScan::Stop::Full) return all;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const std::size_t room = 1 + data[0] % 64;
  const std::span<const std::uint8_t> bytes(data + 2, size - 2);
  const std::size_t cut = bytes.size() * data[1] / 255;

  InterleavedScan::Stop wholeStop{};
  const std::vector<InterleavedFrame> whole = allFrames(bytes, room, 0, wholeStop);

  // The first read: the frames whole in it, then the rest read on from where it stopped.
  InterleavedScan::Stop firstStop{};
  std::vector<InterleavedFrame> split = allFrames(bytes.first(cut), room, 0, firstStop);
  const std::size_t resume = split.empty() ? 0 : split.back().offset + split.back().size;
  if (firstStop == InterleavedScan::Stop::Text) {
    // RTSP text in the first read: the scan of all the bytes stops at the same text.
    if (wholeStop != InterleavedScan::Stop::Text || whole.size() != split.size()) std::abort();
    return 0;
  }
  InterleavedScan::Stop restStop{};
  const std::vector<InterleavedFrame> rest = allFrames(bytes, room, resume, restStop);
  split.insert(split.end(), rest.begin(), rest.end());
  if (split.size() != whole.size() || restStop != wholeStop) std::abort();
  for (std::size_t i = 0; i < whole.size(); ++i) {
    if (split[i].offset != whole[i].offset || split[i].size != whole[i].size || split[i].channel != whole[i].channel)
      std::abort();
  }
  return 0;
}
