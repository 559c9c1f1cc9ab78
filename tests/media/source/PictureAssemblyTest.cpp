// What the live route makes of a picture stream that lost packets on the way: which pictures go
// to the decoder, with which of their bytes, and which of them are shown.
#include <QByteArray>
#include <gtest/gtest.h>

#include <vector>

#include "media/source/live/PictureAssembly.h"

namespace gw {
namespace {

using live::PictureAssembly;
using Part = PictureAssembly::Part;
using Fate = PictureAssembly::Fate;

// One piece as the packet-by-packet sources hand it on; `sequence` 0 for a source without
// numbers (LIVE555's own).
struct In {
  std::uint16_t sequence;
  std::uint32_t timestamp;
  bool marker;
  QByteArray data;
  // How the piece relates to its NAL unit: a whole one by default, or the First, Middle or Last
  // fragment. A row that leaves this out is a complete unit, or an MPEG-4 packet.
  Part part = Part::Whole;
  bool cut = false;
};

// One picture as the assembly's callback received it. `data` is empty when the fate is Cut.
struct Out {
  QByteArray data;
  Fate fate;
  // Comparing two vectors of Out therefore checks the number of pictures, their order, their bytes
  // and their fate at once.
  bool operator==(const Out&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it when an expectation fails, so a
// mismatch shows the fate and the bytes in hex.
void PrintTo(const Out& out, std::ostream* os) {
  *os << (out.fate == Fate::Show ? "show " : out.fate == Fate::Withhold ? "withhold " : "cut ")
      << out.data.toHex().constData();
}

// Plays the pieces through a fresh PictureAssembly and collects what it hands on. Nothing is
// called after the last piece, so each list in this file ends with a marker piece, which completes
// the last picture.
std::vector<Out> assemble(AVCodecID codec, const std::vector<In>& pieces, PictureAssembly::Counts* counts = nullptr,
                          std::size_t maxBytes = 1 << 20) {
  // Declared before the assembly because the callback writes into it by reference and so must not
  // outlive it.
  std::vector<Out> out;
  PictureAssembly assembly(codec, maxBytes, [&](const std::uint8_t* data, std::size_t size, std::int64_t, Fate fate) {
    out.push_back({QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), fate});
  });
  for (const In& in : pieces) {
    PictureAssembly::Piece piece;
    // Points into `pieces`, which stays alive until the function returns.
    piece.data = {reinterpret_cast<const std::uint8_t*>(in.data.constData()), std::size_t(in.data.size())};
    piece.timestamp = in.timestamp;
    piece.marker = in.marker;
    piece.part = in.part;
    piece.cut = in.cut;
    if (in.sequence != 0) piece.sequence = in.sequence;
    assembly.add(piece);
  }
  if (counts) *counts = assembly.counts();
  return out;
}

// The length is given because a plain string constructor would stop at the first zero byte and
// leave nothing.
const QByteArray kStart("\0\0\0\1", 4);
// H.264 slices of a P picture: the first (first_mb_in_slice 0), and one further down.
const QByteArray kFirstSlice = QByteArray("\x41\x88", 2) + QByteArray(20, 'a');
// first_mb_in_slice is an Exp-Golomb number at the top of the second byte: 0x88 begins with bit 1,
// which reads as 0, while 0x40 begins with 010, which reads as 1. So this slice cannot be the
// start of a picture.
const QByteArray kLaterSlice = QByteArray("\x41\x40", 2) + QByteArray(20, 'b');
const QByteArray kNextPicture = QByteArray("\x41\x88", 2) + QByteArray(20, 'n');
QByteArray fill(char c) { return QByteArray(30, c); }

// What decides between Show and Withhold is how much came before the first hole, not how much came
// in all. With fragment 3 of 4 lost, two of four precede the hole and the picture is shown; with
// fragment 2 of 8 lost, seven arrive but only one precedes it, so it is withheld. The bytes behind
// the hole are handed on in both.
TEST(PictureAssembly, APictureThatLostPacketsIsDecodedAsFarAsItCameAndShownUnlessMostOfItIsMissing) {
  // Only the First fragment carries these two bytes, so without it the remaining fragments have no
  // NAL header and yield no picture.
  const QByteArray fuHeader("\x41\x88", 2);  // the NAL unit's header and the slice's first byte
  struct Case {
    const char* what;
    std::vector<In> in;
    std::vector<Out> out;
  };
  // Pieces with one timestamp belong to one picture; 12600 is 3600 ticks of the 90 kHz RTP clock
  // after 9000, or 40 ms. In the expected bytes each whole NAL unit gets its own start code, while
  // fragments are joined behind a single one.
  const Case cases[] = {
      {"a slice in four fragments, all there",
       {{1, 9000, false, fuHeader + fill('1'), Part::First},
        {2, 9000, false, fill('2'), Part::Middle},
        {3, 9000, false, fill('3'), Part::Middle},
        {4, 9000, true, fill('4'), Part::Last}},
       {{kStart + fuHeader + fill('1') + fill('2') + fill('3') + fill('4'), Fate::Show}}},
      {"its third fragment lost: the slice as it came, the decoder conceals from where it breaks",
       {{1, 9000, false, fuHeader + fill('1'), Part::First},
        {2, 9000, false, fill('2'), Part::Middle},
        {4, 9000, true, fill('4'), Part::Last}},
       {{kStart + fuHeader + fill('1') + fill('2') + fill('4'), Fate::Show}}},
      {"only the first and the last of eight fragments: decoded, not shown",
       {{1, 9000, false, fuHeader + fill('1'), Part::First}, {8, 9000, true, fill('8'), Part::Last}},
       {{kStart + fuHeader + fill('1') + fill('8'), Fate::Withhold}}},
      {"the second of eight fragments lost: what follows the hole goes on, but counts as lost",
       {{1, 9000, false, fuHeader + fill('1'), Part::First},
        {3, 9000, false, fill('3'), Part::Middle},
        {4, 9000, false, fill('4'), Part::Middle},
        {5, 9000, false, fill('5'), Part::Middle},
        {6, 9000, false, fill('6'), Part::Middle},
        {7, 9000, false, fill('7'), Part::Middle},
        {8, 9000, true, fill('8'), Part::Last}},
       {{kStart + fuHeader + fill('1') + fill('3') + fill('4') + fill('5') + fill('6') + fill('7') + fill('8'),
         Fate::Withhold}}},
      {"its first fragment lost: nothing to decode",
       {{2, 9000, false, fill('2'), Part::Middle}, {3, 9000, true, fill('3'), Part::Last},
        {4, 12600, true, kNextPicture}},
       {{kStart + kNextPicture, Fate::Show}}},
      {"the first of two slices lost: the rest decoded, not shown (its top would be the picture before)",
       {{2, 9000, true, kLaterSlice}, {3, 12600, true, kNextPicture}},
       {{kStart + kLaterSlice, Fate::Withhold}, {kStart + kNextPicture, Fate::Show}}},
      {"the last of two slices lost, with the marker: the picture ends with the next one's start",
       {{1, 9000, false, kFirstSlice}, {3, 12600, true, kNextPicture}},
       {{kStart + kFirstSlice, Fate::Show}, {kStart + kNextPicture, Fate::Show}}},
      {"a whole picture lost between two: the next one is shown",
       {{1, 9000, true, kFirstSlice}, {4, 16200, true, kNextPicture}},
       {{kStart + kFirstSlice, Fate::Show}, {kStart + kNextPicture, Fate::Show}}},
      {"numbers that wrap round lose nothing",
       {{65535, 9000, false, kFirstSlice}, {0, 9000, true, kLaterSlice}},
       {{kStart + kFirstSlice + kStart + kLaterSlice, Fate::Show}}},
      {"a step back is another sender, not a loss",
       {{500, 9000, true, kFirstSlice}, {7, 12600, true, kNextPicture}},
       {{kStart + kFirstSlice, Fate::Show}, {kStart + kNextPicture, Fate::Show}}},
      {"a source without numbers: NAL units joined by timestamp, a picture without marker ends with the next",
       {{0, 9000, false, kFirstSlice}, {0, 9000, false, kLaterSlice}, {0, 12600, true, kNextPicture}},
       {{kStart + kFirstSlice + kStart + kLaterSlice, Fate::Show}, {kStart + kNextPicture, Fate::Show}}},
      {"a piece cut short by the receiver: the picture is lost with its data",
       {{1, 9000, false, kFirstSlice}, {2, 9000, true, kLaterSlice, Part::Whole, true}},
       {{{}, Fate::Cut}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(assemble(AV_CODEC_ID_H264, c.in), c.out);
  }
}

// Unlike H.264, bytes behind a hole are dropped here, and no start code is added because the VOP
// brings its own. One packet of three is still enough to show the picture; one of five is not.
TEST(PictureAssembly, Mpeg4PicturesAreReadUpToTheirFirstHole) {
  const QByteArray vop = QByteArray("\0\0\1\xb6", 4) + fill('v');
  const QByteArray nextVop = QByteArray("\0\0\1\xb6", 4) + fill('w');
  struct Case {
    const char* what;
    std::vector<In> in;
    std::vector<Out> out;
    // Pictures of which nothing could be decoded. A withheld picture still goes to the decoder, so
    // it leaves this at 0.
    std::uint64_t lost;
  };
  const Case cases[] = {
      {"three packets, the middle one lost: the first alone, shown",
       {{1, 9000, false, vop}, {3, 9000, true, fill('3')}, {4, 12600, true, nextVop}},
       {{vop, Fate::Show}, {nextVop, Fate::Show}},
       0},
      {"five packets, all but the first lost: decoded, not shown",
       {{1, 9000, false, vop}, {5, 9000, true, fill('5')}, {6, 12600, true, nextVop}},
       {{vop, Fate::Withhold}, {nextVop, Fate::Show}},
       0},
      {"the first packet lost: the rest cannot be read without the VOP header",
       {{2, 9000, false, fill('2')}, {3, 9000, true, fill('3')}, {4, 12600, true, nextVop}},
       {{nextVop, Fate::Show}},
       1},
      {"the marker packet lost: the picture goes on when the next begins",
       {{1, 9000, false, vop}, {2, 9000, false, fill('2')}, {4, 12600, true, nextVop}},
       {{vop + fill('2'), Fate::Show}, {nextVop, Fate::Show}},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PictureAssembly::Counts counts;
    EXPECT_EQ(assemble(AV_CODEC_ID_MPEG4, c.in, &counts), c.out);
    EXPECT_EQ(counts.lost, c.lost);
  }
}

// The sequence numbers run from 1 to 40 without a gap, so size is the only reason for the loss.
// The 39 slices at timestamp 9000 hold 22 bytes each, 858 together, well over the bound of 512
// even before start codes.
TEST(PictureAssembly, APictureLargerThanItsBoundIsLostWithoutHoldingItsBytes) {
  std::vector<In> in{{1, 9000, false, kFirstSlice}};
  for (std::uint16_t s = 2; s < 40; ++s) in.push_back({s, 9000, false, kLaterSlice});
  // None of the slices before had a marker, so it is this new timestamp that ends the oversized
  // picture. At 22 bytes this one fits, which shows that the assembly recovers.
  in.push_back({40, 12600, true, kNextPicture});
  PictureAssembly::Counts counts;
  const std::vector<Out> out = assemble(AV_CODEC_ID_H264, in, &counts, 512);
  // Fatal, because the lines below index both elements.
  ASSERT_EQ(out.size(), 2u);
  // The extra parentheses keep the macro from splitting its argument at the comma inside the
  // braces.
  EXPECT_EQ(out[0], (Out{{}, Fate::Cut}));
  EXPECT_EQ(out[1], (Out{kStart + kNextPicture, Fate::Show}));
  // Counted once for the picture, not once for each slice that was refused.
  EXPECT_EQ(counts.lost, 1u);
}

}  // namespace
}  // namespace gw
