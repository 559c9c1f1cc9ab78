// The reader of RTP and RTCP inside the RTSP connection (InterleavedReader): its scan of the
// framing, and the LIVE555 route over it against scripted cameras that send what a byte-wise
// reader stumbles over (a frame on a channel never set up, the largest frame, an empty one), a
// network that splits frames, RTSP text between frames, and a connection that ends mid-frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "LoopbackPeers.h"
#include "ScriptedCamera.h"
#include "media/source/live/InterleavedFrames.h"
#include "media/source/live/InterleavedReader.h"
#include "media/source/live/LiveSource.h"

namespace gw {
namespace {

using live::InterleavedFrame;
using live::InterleavedReader;
using live::InterleavedScan;
using test::Deadline;
using test::h264Camera;
using test::rtp;
using test::ScriptedRtspServer;

std::vector<std::uint8_t> bytes(const QByteArray& text) { return {text.begin(), text.end()}; }

QByteArray frame(std::uint8_t channel, const QByteArray& packet) {
  QByteArray framed;
  framed.append('$').append(char(channel)).append(char(packet.size() >> 8)).append(char(packet.size() & 0xff));
  return framed + packet;
}

TEST(InterleavedFrames, AScanTakesTheWholeFramesAndSaysWhatStopsIt) {
  const QByteArray a = frame(0, "abc");
  const QByteArray b = frame(1, QByteArray(300, 'b'));
  const QByteArray largest = frame(2, QByteArray(0xffff, '$'));
  const struct {
    const char* what;
    QByteArray data;
    std::size_t room;  // frames the scan may write
    InterleavedScan::Stop stop;
    std::vector<std::size_t> sizes;  // of the packets found
    std::size_t taken;
    std::size_t needed;
  } cases[] = {
      {"nothing", "", 8, InterleavedScan::Stop::End, {}, 0, 0},
      {"two frames", a + b, 8, InterleavedScan::Stop::End, {3, 300}, std::size_t(a.size() + b.size()), 0},
      {"an empty frame", frame(0, "") + a, 8, InterleavedScan::Stop::End, {0, 3}, std::size_t(4 + a.size()), 0},
      {"the largest frame", largest, 8, InterleavedScan::Stop::End, {0xffff}, std::size_t(largest.size()), 0},
      {"text first", "RTSP/1.0 200 OK\r\n\r\n" + a, 8, InterleavedScan::Stop::Text, {}, 0, 0},
      {"text after a frame", a + "GET_PARAMETER", 8, InterleavedScan::Stop::Text, {3}, std::size_t(a.size()), 0},
      {"one byte of a header", a + "$", 8, InterleavedScan::Stop::Partial, {3}, std::size_t(a.size()), 4},
      {"three bytes of a header", a + b.left(3), 8, InterleavedScan::Stop::Partial, {3}, std::size_t(a.size()), 4},
      {"a header without its packet", a + b.left(4), 8, InterleavedScan::Stop::Partial, {3}, std::size_t(a.size()), 304},
      {"all of a packet but its last byte", b.chopped(1), 8, InterleavedScan::Stop::Partial, {}, 0, 304},
      {"more frames than room", a + a + a, 2, InterleavedScan::Stop::Full, {3, 3}, std::size_t(2 * a.size()), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::uint8_t> data = bytes(c.data);
    std::vector<InterleavedFrame> frames(c.room);
    const InterleavedScan scan = live::scanInterleaved(data, frames);
    EXPECT_EQ(scan.stop, c.stop);
    EXPECT_EQ(scan.taken, c.taken);
    if (c.stop == InterleavedScan::Stop::Partial) {
      EXPECT_EQ(scan.needed, c.needed);
    }
    ASSERT_EQ(scan.frames, c.sizes.size());
    std::size_t at = 0;
    for (std::size_t i = 0; i < scan.frames; ++i) {
      EXPECT_EQ(frames[i].size, c.sizes[i]);
      EXPECT_EQ(frames[i].offset, at + 4);
      EXPECT_EQ(data[at + 1], frames[i].channel);
      at += 4 + frames[i].size;
    }
  }
}

// Pictures of one RTP packet each: a key picture, then the next ones.
QByteArray picturePayload(int n) { return QByteArray(1, n == 0 ? '\x65' : '\x41') + QByteArray(200 + n, char('a' + n)); }
QByteArray picture(int n) { return rtp(std::uint16_t(n + 1), std::uint32_t(9000 + 3600 * n), true, picturePayload(n)); }
QByteArray pictures(int from, int to) {
  QByteArray all;
  for (int n = from; n < to; ++n) all += picture(n);
  return all;
}

struct Counted {
  std::uint64_t handed = InterleavedReader::counts.handed;
  std::uint64_t skipped = InterleavedReader::counts.skipped;
  std::uint64_t live555Turns = InterleavedReader::counts.live555Turns;
};

// The first `count` packets the route hands on from a scripted camera that sends `afterPlay`
// with PLAY's answer; `script`, when given, answers first (an empty answer: the camera's).
struct Receiving {
  std::uint16_t port = 0;
  std::function<std::optional<ScriptedRtspServer::Answer>(const QByteArray&)> script;
  ScriptedRtspServer camera;
  explicit Receiving(ScriptedRtspServer::Answer afterPlay,
                     std::function<std::optional<ScriptedRtspServer::Answer>(const QByteArray&)> first = {})
      : script(std::move(first)), camera([this, afterPlay](const QByteArray& request) {
          if (script)
            if (auto answer = script(request)) return *answer;
          return h264Camera(port, afterPlay)(request);
        }) {
    port = camera.port();
  }
  std::string url() const { return "rtsp://127.0.0.1:" + std::to_string(port) + "/cam"; }
};

// The route's source for `camera`, opened within the deadline.
std::unique_ptr<StreamSource> open(const Receiving& camera, Deadline& deadline) {
  Opened opened = live::openLiveSource(camera.url(), {}, deadline.callback());
  EXPECT_NE(opened.source, nullptr) << opened.error.detail();
  return std::move(opened.source);
}

QByteArrayList readPackets(StreamSource& source, int count) {
  QByteArrayList read;
  for (int i = 0; i < count; ++i) {
    ff::PacketPtr packet = ff::makePacket();
    if (source.read(*packet) != 0) break;
    read.append(QByteArray(reinterpret_cast<const char*>(packet->data), packet->size));
  }
  return read;
}

QByteArrayList expectedPictures(int count) {
  QByteArrayList expected;
  for (int n = 0; n < count; ++n) expected.append(QByteArray("\0\0\0\1", 4) + picturePayload(n));
  return expected;
}

// LIVE555's reader would take the length and packet of a frame on a channel it does not know
// for RTSP text, and a '$' in them for the next frame.
TEST(InterleavedRoute, FramesOnAChannelNeverSetUpAndEmptyFramesAreSkippedWholeAndThePicturesGoOn) {
  QByteArray lookalikes;
  while (lookalikes.size() + 4 <= 0xffff) lookalikes += QByteArray("$\x00\x00\x10", 4);
  const QByteArray afterPlay = pictures(0, 3) + frame(7, lookalikes.left(0xffff)) + frame(0, "") +
                               frame(1, "") + pictures(3, 6);
  Receiving camera({afterPlay});
  const Counted before;
  Deadline deadline;
  const std::unique_ptr<StreamSource> source = open(camera, deadline);
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(readPackets(*source, 6), expectedPictures(6));
  EXPECT_EQ(InterleavedReader::counts.skipped - before.skipped, 3u);
  EXPECT_GE(InterleavedReader::counts.handed - before.handed, 3u);  // the pictures after them
}

// PLAY's answer with one picture after it, in one write: LIVE555 reads that picture before the
// reader is called at all; the reader still takes the junk after it (where LIVE555 would read it
// a byte at a time, as RTSP text).
TEST(InterleavedRoute, TheReaderTakesOverAfterThePictureThatCameWithPlaysAnswer) {
  const QByteArray junk = frame(7, QByteArray(0xffff, 'j'));
  ScriptedRtspServer::Answer afterPlay{picture(0) + junk + junk + junk};
  afterPlay.later = {pictures(1, 3)};
  Receiving camera(afterPlay);
  const Counted before;
  Deadline deadline;
  const std::unique_ptr<StreamSource> source = open(camera, deadline);
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(readPackets(*source, 3), expectedPictures(3));
  EXPECT_EQ(InterleavedReader::counts.skipped - before.skipped, 3u);
  EXPECT_EQ(InterleavedReader::counts.live555Turns - before.live555Turns, 0u);
}

TEST(InterleavedRoute, FramesTheNetworkSplitsAnywhereComeThroughWhole) {
  const QByteArray fourth = picture(3);
  const QByteArray fifth = picture(4);
  ScriptedRtspServer::Answer afterPlay{pictures(0, 3)};
  afterPlay.later = {fourth.left(1), fourth.mid(1, 2), fourth.mid(3, 100), fourth.mid(103) + fifth.left(6), fifth.mid(6),
                     pictures(5, 7)};
  Receiving camera(afterPlay);
  const Counted before;
  Deadline deadline;
  const std::unique_ptr<StreamSource> source = open(camera, deadline);
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(readPackets(*source, 7), expectedPictures(7));
  EXPECT_GE(InterleavedReader::counts.handed - before.handed, 4u);
}

// The camera's request arrives between pictures: LIVE555's client reads it (and answers), and
// the reader takes the pictures after it.
TEST(InterleavedRoute, RtspTextBetweenFramesGoesToTheClientAndThePicturesGoOn) {
  const QByteArray request = "GET_PARAMETER rtsp://127.0.0.1/cam RTSP/1.0\r\nCSeq: 77\r\nSession: 4711\r\n\r\n";
  ScriptedRtspServer::Answer afterPlay{pictures(0, 3) + request + pictures(3, 5)};
  afterPlay.later = {pictures(5, 9)};
  // What the client answers to the camera's request is no request to answer.
  Receiving camera(afterPlay, [](const QByteArray& text) -> std::optional<ScriptedRtspServer::Answer> {
    if (text.contains("RTSP/1.0 ") && text.contains("CSeq: 77")) {
      ScriptedRtspServer::Answer none;
      none.silent = true;
      return none;
    }
    return std::nullopt;
  });
  const Counted before;
  Deadline deadline;
  const std::unique_ptr<StreamSource> source = open(camera, deadline);
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(readPackets(*source, 9), expectedPictures(9));
  EXPECT_TRUE(camera.camera.requests().join().contains("CSeq: 77")) << "the client never answered the camera";
  EXPECT_GT(InterleavedReader::counts.live555Turns - before.live555Turns, 0u);
  EXPECT_GE(InterleavedReader::counts.handed - before.handed, 5u);  // the fourth and the later ones
}

TEST(InterleavedRoute, AConnectionThatEndsInTheMiddleOfAFrameEndsTheStream) {
  ScriptedRtspServer::Answer afterPlay{pictures(0, 3)};
  afterPlay.later = {picture(3).left(50)};
  afterPlay.closeAfter = true;
  Receiving camera(afterPlay);
  Deadline deadline;
  const std::unique_ptr<StreamSource> source = open(camera, deadline);
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(readPackets(*source, 3), expectedPictures(3));
  ff::PacketPtr packet = ff::makePacket();
  EXPECT_EQ(source->read(*packet), AVERROR_EOF);
}

}  // namespace
}  // namespace gw
