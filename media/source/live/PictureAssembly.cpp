#include "media/source/live/PictureAssembly.h"

#include <algorithm>

#include "media/decode/PictureKinds.h"

namespace gw::live {
namespace {

constexpr std::uint8_t kStartCode[] = {0, 0, 0, 1};

// Whether a NAL unit carries a slice of the picture (not a parameter set, SEI or delimiter).
bool isSlice(AVCodecID codec, std::span<const std::uint8_t> nal) {
  if (nal.empty()) return false;
  if (codec == AV_CODEC_ID_H264) {
    const int type = nal[0] & 0x1f;
    return type >= 1 && type <= 5;
  }
  return ((nal[0] >> 1) & 0x3f) < 32;
}

// A picture is shown when at least this share of its packets could be used: with more than
// three quarters of it made up by the decoder's concealment (from the picture before), it would
// show the scene as it was rather than as it is.
constexpr struct {
  std::uint32_t num, den;
} kShownShare{1, 4};

}  // namespace

PictureAssembly::PictureAssembly(AVCodecID codec, std::size_t maxPictureBytes, Deliver deliver)
    : codec_(codec),
      nalUnits_(codec == AV_CODEC_ID_H264 || codec == AV_CODEC_ID_HEVC),
      maxBytes_(maxPictureBytes),
      deliver_(std::move(deliver)) {}

// What a picture's first packet looks like: a start code (MPEG-4 Part 2 puts its headers and
// the VOP header there), or a NAL unit that stands before the first slice or is the first
// slice (its first macroblock or segment is the picture's first).
bool PictureAssembly::beginsPicture(const Piece& piece) const {
  const auto& d = piece.data;
  if (!nalUnits_) return d.size() >= 3 && d[0] == 0 && d[1] == 0 && d[2] == 1;
  if (piece.part != Part::Whole && piece.part != Part::First) return false;
  if (!isSlice(codec_, d)) return true;
  if (codec_ == AV_CODEC_ID_H264) return d.size() >= 2 && (d[1] & 0x80);  // first_mb_in_slice 0
  return d.size() >= 3 && (d[2] & 0x80);  // first_slice_segment_in_pic_flag
}

// The marker bit is the picture's last packet; in a packet of several NAL units (STAP) every
// one carries it, so the picture ends with the first of its slices among them.
bool PictureAssembly::endsPicture(const Piece& piece) const {
  if (!piece.marker) return false;
  if (!nalUnits_ || piece.part == Part::Last || piece.part == Part::Middle) return true;
  return isSlice(codec_, piece.data);
}

void PictureAssembly::add(const Piece& piece) {
  if (piece.data.empty()) return;
  std::uint32_t gap = 0;
  bool newPacket = true;
  if (piece.sequence) {
    if (lastSequence_) {
      const std::uint16_t delta = std::uint16_t(*piece.sequence - *lastSequence_);
      // LIVE555 hands packets on in order; a step back is another sender (a camera that
      // restarted its encoder), whose numbers start afresh.
      if (delta == 0) newPacket = false;  // another NAL unit of the same packet
      else if (delta < 0x8000) gap = delta - 1u;
    }
    lastSequence_ = piece.sequence;
  }
  const bool begins = beginsPicture(piece);
  if (open_ && piece.timestamp != timestamp_) {
    // The picture before did not get its marker packet (or the camera sets none): what is
    // missing in between is its end, and this one's start too if this does not begin as a
    // picture does.
    if (gap > 0) {
      const std::uint32_t tail = begins ? gap : std::max<std::uint32_t>(1, gap - 1);
      lost_ += tail;
      gap -= std::min(gap, tail);
    }
    finish();
  }
  if (!open_) {
    start(piece, gap);
    // What went missing before a picture that begins as pictures do was whole pictures (or the
    // parameter sets in front of its first slice, which the decoder has from before).
    if (gap > 0 && begins) ++counts_.lost;
  } else if (gap > 0) {
    // A hole inside the picture. MPEG-4 Part 2 ends at it: nothing after it can be read (no
    // resynchronisation points here), and its decoder finds the end at once. An H.264/H.265
    // slice goes on after it as it came: its decoder reads on until the data stops making
    // sense and conceals back from there over a margin (50 macroblocks) meant for errors found
    // late; a slice that ended at the hole lost that margin of what came whole before it, its
    // first rows often among them (bench/README.md, "A lossy link"). What follows the hole
    // counts as lost.
    lost_ += gap;
    if (!nalUnits_) holed_ = true;
    else if (inNalUnit_) afterHole_ = true;
  }
  append(piece, newPacket);
  if (endsPicture(piece)) finish();
}

void PictureAssembly::start(const Piece& piece, std::uint32_t lostBefore) {
  open_ = true;
  pts_ = piece.pts;
  timestamp_ = piece.timestamp;
  packets_ = unused_ = lost_ = 0;
  unusable_ = hasSlice_ = holed_ = inNalUnit_ = afterHole_ = false;
  headLost_ = !beginsPicture(piece);
  if (headLost_) {
    lost_ = std::max<std::uint32_t>(1, lostBefore);
    holed_ = true;  // MPEG-4 Part 2: the VOP header is gone
  }
}

void PictureAssembly::append(const Piece& piece, bool newPacket) {
  if (newPacket) ++packets_;
  if (unusable_) return;
  const std::size_t room = maxBytes_ - std::min(maxBytes_, bytes_.size());
  if (piece.cut || piece.data.size() + sizeof kStartCode > room) {
    // A piece cut short damages the whole picture, the slices before it included.
    unusable_ = true;
    bytes_.clear();
    return;
  }
  bool used = false;
  auto put = [&](bool startCode) {
    if (startCode) bytes_.insert(bytes_.end(), std::begin(kStartCode), std::end(kStartCode));
    bytes_.insert(bytes_.end(), piece.data.begin(), piece.data.end());
    used = true;
  };
  if (!nalUnits_) {
    if (!holed_) {
      put(false);
      hasSlice_ = true;
    }
  } else if (piece.part == Part::Whole || piece.part == Part::First) {
    put(true);
    hasSlice_ = hasSlice_ || isSlice(codec_, piece.data);
    inNalUnit_ = piece.part == Part::First;
    afterHole_ = false;
  } else if (inNalUnit_) {
    put(false);
    used = !afterHole_;
    if (piece.part == Part::Last) inNalUnit_ = false;
  }
  if (newPacket && !used) ++unused_;
}

void PictureAssembly::finish() {
  if (!open_) return;
  open_ = false;
  if (unusable_) {
    ++counts_.lost;
    deliver_(nullptr, 0, pts_, Fate::Cut);
  } else if (!hasSlice_) {
    ++counts_.lost;
    // Parameter sets that came without their picture still go on: the decoder keeps them.
    if (!bytes_.empty()) deliver_(bytes_.data(), bytes_.size(), pts_, Fate::Withhold);
  } else {
    const std::uint32_t used = packets_ - unused_;
    const bool show = !headLost_ && kShownShare.den * used >= kShownShare.num * (packets_ + lost_);
    ++counts_.pictures;
    if (!show) ++counts_.withheld;
    deliver_(bytes_.data(), bytes_.size(), pts_, show ? Fate::Show : Fate::Withhold);
  }
  bytes_.clear();
}

}  // namespace gw::live
