#pragma once
// Joins the pieces an RTP picture stream arrives in (MPEG-4 Part 2, H.264, H.265) into whole
// pictures, and tells for each, from the RTP sequence numbers, how much of it the link lost:
//
//   - a piece lost inside a picture leaves the picture with a hole. MPEG-4 Part 2 goes to the
//     decoder up to the hole, H.264/H.265 with every piece that came (the rest of the slice
//     with the hole, and every slice after it); the decoder's error concealment fills what is
//     missing from the picture before;
//   - a picture is shown when its first rows came (its first slice, its first packet) and at
//     least a quarter of its packets could be used; one more damaged than that would show more
//     made up than received, and the last good picture stays instead. It still goes to the
//     decoder (marked not to be shown), which keeps its references as close to the camera's as
//     it can;
//   - the pictures after a lost one are shown, as other players show them: the decoder builds
//     them on the picture before the lost one, which is wrong only where the scene moved in
//     between, up to the next key picture. Holding them all back until then (1 to 10 s on
//     cameras) showed 6.8 whole-topped pictures a second behind 10 % loss against 10 to 11
//     (bench/README.md, "A lossy link").
//
// Sources that hand on LIVE555's whole frames give no sequence numbers: their pictures count as
// whole unless one was cut short. No LIVE555 here; the loop thread's PacketSink owns one.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace gw::live {

class PictureAssembly {
 public:
  // Where a piece stands in its NAL unit (H.264/H.265): a whole one (alone in its packet or one
  // of an aggregation packet), or the first, a middle or the last piece of a fragmented one.
  // MPEG-4 Part 2 pieces are packet payloads, all Whole.
  enum class Part { Whole, First, Middle, Last };

  struct Piece {
    std::span<const std::uint8_t> data;  // a NAL unit (or its piece) without start code
    std::int64_t pts = 0;
    std::uint32_t timestamp = 0;  // RTP's, shared by a picture's pieces
    bool marker = false;           // its packet is the picture's last
    bool cut = false;              // the receiver's buffer cut it short
    std::optional<std::uint16_t> sequence;  // its packet's RTP sequence number, when known
    Part part = Part::Whole;
  };

  // What becomes of a picture: shown; decoded for its references but not shown; or lost to a
  // piece cut short (the receiver's buffer) or a picture too large, which no data comes with.
  enum class Fate { Show, Withhold, Cut };
  // A picture for the decoder: Annex B for H.264/H.265, the elementary stream for MPEG-4.
  using Deliver = std::function<void(const std::uint8_t* data, std::size_t size, std::int64_t pts, Fate fate)>;

  struct Counts {
    std::uint64_t pictures = 0;  // handed on
    std::uint64_t withheld = 0;  // of those, not to be shown
    std::uint64_t lost = 0;      // lost whole (or their leading units), or with nothing usable
  };

  PictureAssembly(AVCodecID codec, std::size_t maxPictureBytes, Deliver deliver);

  void add(const Piece& piece);
  const Counts& counts() const { return counts_; }

 private:
  bool beginsPicture(const Piece& piece) const;
  bool endsPicture(const Piece& piece) const;
  void start(const Piece& piece, std::uint32_t lostBefore);
  void append(const Piece& piece, bool newPacket);
  void finish();

  const AVCodecID codec_;
  const bool nalUnits_;  // H.264/H.265
  const std::size_t maxBytes_;
  const Deliver deliver_;
  Counts counts_;

  // The picture being joined.
  std::vector<std::uint8_t> bytes_;
  bool open_ = false;
  std::int64_t pts_ = 0;
  std::uint32_t timestamp_ = 0;
  std::uint32_t packets_ = 0;  // received
  std::uint32_t unused_ = 0;   // received, but behind a hole (not read, or read as damaged)
  std::uint32_t lost_ = 0;
  bool headLost_ = false;   // its first rows did not come
  bool unusable_ = false;   // cut short or too large: nothing of it goes on
  bool hasSlice_ = false;   // H.264/H.265: some slice data came
  bool holed_ = false;      // MPEG-4: a piece was lost; nothing after it is readable
  bool inNalUnit_ = false;  // H.264/H.265: within a fragmented NAL unit
  bool afterHole_ = false;    // ... which lost a piece: the rest of it counts as lost

  std::optional<std::uint16_t> lastSequence_;  // across pictures
};

}  // namespace gw::live
