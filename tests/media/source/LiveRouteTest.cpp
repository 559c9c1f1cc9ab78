// The wall's LIVE555 route against scripted cameras, for what the simulator never does: the
// packets of one H.264 picture with other traffic between them, read straight off the source.
// And the transport rule the wall and the command-line receiver share.
#include <QTest>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <malloc.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <thread>

#include "LoopbackPeers.h"
#include "ScriptedCamera.h"
#include "media/Movie.h"
#include "media/present/MovieView.h"
#include "media/source/live/LiveSource.h"
#include "media/source/live/TransportChoice.h"

namespace gw {
namespace {

using test::Deadline;
using test::h264Camera;
using test::kSsrc;
using test::rtp;
using test::ScriptedRtspServer;
using test::senderReport;

// The first packet the live route hands on from a scripted H.264 camera that sends `afterPlay`
// once PLAY is answered.
void readFirstPacket(const QByteArray& afterPlay, ff::PacketPtr& packet) {
  std::uint16_t port = 0;
  ScriptedRtspServer camera([&](const QByteArray& request) { return h264Camera(port, afterPlay)(request); });
  port = camera.port();

  Deadline deadline;
  Opened opened =
      live::openLiveSource("rtsp://127.0.0.1:" + std::to_string(port) + "/cam", {}, deadline.callback());
  ASSERT_NE(opened.source, nullptr) << opened.error.detail();
  packet = ff::makePacket();
  ASSERT_EQ(opened.source->read(*packet), 0);
}

// A SETUP's answer moves a session to the other transport once at most, never for a refusal
// of the credentials (the tile would blame the transport for a wrong password), and after
// something is set up only when the camera said 461.
TEST(TransportChoice, AnAnswerMovesToTheOtherTransportOnceAndNeverForTheCredentials) {
  using live::TransportChoice;
  using live::TransportOrder;
  const struct {
    TransportOrder order;
    int code;
    bool anythingSetUp;
    bool moves;
    bool tcpAfter;
  } cases[] = {
      {TransportOrder::TcpThenUdp, 461, false, true, false},
      {TransportOrder::TcpThenUdp, 400, false, true, false},  // a relay's word for "no interleaving"
      {TransportOrder::TcpThenUdp, -1, false, true, false},   // the camera dropped the connection
      {TransportOrder::TcpThenUdp, 401, false, false, true},
      {TransportOrder::TcpThenUdp, 403, false, false, true},
      {TransportOrder::TcpThenUdp, 0, false, false, true},
      {TransportOrder::UdpThenTcp, 461, true, true, true},  // set up again from the start
      {TransportOrder::UdpThenTcp, 404, true, false, false},
      {TransportOrder::UdpThenTcp, 500, false, true, true},
      {TransportOrder::TcpOnly, 461, false, false, true},
      {TransportOrder::UdpOnly, 461, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "order " << int(c.order) << ", code " << c.code << ", set up " << c.anythingSetUp);
    TransportChoice choice(c.order);
    EXPECT_EQ(choice.moveAfterSetup(c.code, c.anythingSetUp), c.moves);
    EXPECT_EQ(choice.overTcp(), c.tcpAfter);
    // Whatever comes next, there is no second move.
    const bool before = choice.overTcp();
    if (c.moves) {
      EXPECT_FALSE(choice.moveAfterSetup(461, false));
      EXPECT_FALSE(choice.move());
      EXPECT_EQ(choice.overTcp(), before);
    }
  }
  TransportChoice receiver(TransportOrder::UdpThenTcp);
  EXPECT_FALSE(receiver.overTcp());
  EXPECT_TRUE(receiver.move());  // nothing came over UDP
  EXPECT_TRUE(receiver.overTcp());
  EXPECT_FALSE(receiver.canMove());
}

TEST(LiveRoute, APictureWhoseSlicesASenderReportSeparatesGoesOnWhole) {
  // Two slices of one key picture, the report between them, then the next picture's slice that
  // ends the first picture for certain.
  const QByteArray first = "\x65" + QByteArray(300, 'a');
  const QByteArray second = "\x65" + QByteArray(200, 'b');
  const QByteArray next = "\x41" + QByteArray(100, 'c');
  const QByteArray afterPlay =
      rtp(1, 9000, false, first) + senderReport(9000) + rtp(2, 9000, true, second) + rtp(3, 12600, true, next);
  ff::PacketPtr packet;
  ASSERT_NO_FATAL_FAILURE(readFirstPacket(afterPlay, packet));
  const QByteArray startCode("\0\0\0\1", 4);
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(packet->data), packet->size),
            startCode + first + startCode + second);
  EXPECT_TRUE(packet->flags & AV_PKT_FLAG_KEY);
}

TEST(LiveRoute, AKeyPictureWithASliceTooLargeToReceiveIsDroppedWithWhatFollowsUpToTheNextKeyPicture) {
  // The first slice arrives whole; the second, in fragments, outgrows the sink's 4 MiB.
  QByteArray afterPlay = rtp(1, 9000, false, "\x65" + QByteArray(300, 'a'));
  std::uint16_t sequence = 2;
  const int fragments = (5 << 20) / 1400;
  for (int i = 0; i < fragments; ++i) {
    const char header = char((i == 0 ? 0x80 : i + 1 == fragments ? 0x40 : 0) | 5);
    afterPlay += rtp(sequence++, 9000, i + 1 == fragments, QByteArray("\x7c", 1) + header + QByteArray(1400, 'b'));
  }
  afterPlay += rtp(sequence++, 12600, true, "\x41" + QByteArray(100, 'c'));  // smears without its reference
  const QByteArray nextKey = "\x65" + QByteArray(100, 'd');
  afterPlay += rtp(sequence++, 16200, true, nextKey);
  ff::PacketPtr packet;
  ASSERT_NO_FATAL_FAILURE(readFirstPacket(afterPlay, packet));
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(packet->data), packet->size), QByteArray("\0\0\0\1", 4) + nextKey);
}

// A camera of many tracks describes itself at length: up to 64 KiB is read whole; a longer
// description is refused with its reason, which the tile shows.
TEST(LiveRoute, ALongDescriptionIsReadWholeOrRefusedWithItsReason) {
  // Tracks of a kind the route does not take, each a few hundred bytes of SDP.
  auto tracks = [](int kib) {
    QByteArray sdp;
    for (int n = 2; sdp.size() < kib * 1024; ++n)
      sdp += "m=application 0 RTP/AVP 107\r\na=rtpmap:107 x-metadata/90000\r\na=control:track" +
             QByteArray::number(n) + "\r\na=x-description:" + QByteArray(300, 'd') + "\r\n";
    return sdp;
  };
  const QByteArray key = "\x65" + QByteArray(100, 'k');
  for (const int kib : {40, 63, 80}) {
    SCOPED_TRACE(std::to_string(kib) + " KiB");
    std::uint16_t port = 0;
    ScriptedRtspServer camera([&, sdp = tracks(kib)](const QByteArray& request) {
      return h264Camera(port, rtp(1, 9000, true, key), "127.0.0.1", sdp)(request);
    });
    port = camera.port();
    Deadline deadline;
    Opened opened =
        live::openLiveSource("rtsp://127.0.0.1:" + std::to_string(port) + "/cam", {}, deadline.callback());
    if (kib < 64) {
      ASSERT_NE(opened.source, nullptr) << opened.error.detail();
      ff::PacketPtr packet = ff::makePacket();
      ASSERT_EQ(opened.source->read(*packet), 0);
      EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(packet->data), packet->size), QByteArray("\0\0\0\1", 4) + key);
    } else {
      EXPECT_EQ(opened.source, nullptr);
      EXPECT_EQ(opened.error.kind(), OpenError::Kind::DescriptionTooLong) << opened.error.detail();
      EXPECT_LT(Deadline::Clock::now(), deadline.until) << "refused at once, not after the open time-out";
      // The tile says why instead of "Connecting…".
      const auto movie = Movie::movieWithURL(QUrl("rtsp://127.0.0.1:" + QString::number(port) + "/cam"), {});
      ASSERT_TRUE(QTest::qWaitFor([&] { return movie->openError().kind() == OpenError::Kind::DescriptionTooLong; }, 10000));
      EXPECT_EQ(MovieView::connectionText(*movie), QStringLiteral("The camera's description is too long"));
    }
  }
}

// Run by slow-resolver (beside this file): every name lookup takes 3 s. Whatever name a camera
// gives, no other camera waits for it.
TEST(LiveRouteNames, ACameraWhoseNamesTakeLongToResolveHoldsUpNoOtherCamera) {
  if (!qEnvironmentVariableIsSet("GW_SLOW_RESOLVER")) GTEST_SKIP() << "runs under slow-resolver";
  test::Fd dns(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(53);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(dns.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);  // and never answers

  struct Case {
    const char* name;
    bool named;  // the camera's address is a name; else its answers give one
    QByteArray connection;
  };
  const Case cases[] = {
      {"its address", true, "127.0.0.1"},
      {"its SDP's connection address", false, "camera.example"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::uint16_t farPort = 0;
    ScriptedRtspServer farCamera([&](const QByteArray& request) {
      return h264Camera(farPort, QByteArray(), c.connection)(request);
    });
    farPort = farCamera.port();
    const std::string farUrl =
        c.named ? "rtsp://camera.example/live" : "rtsp://127.0.0.1:" + std::to_string(farPort) + "/cam";
    std::thread far([&] {
      Deadline deadline(std::chrono::seconds(1));
      live::openLiveSource(farUrl, {}, deadline.callback());
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // its lookup has begun

    const QByteArray key = "\x65" + QByteArray(100, 'k');
    std::uint16_t port = 0;
    ScriptedRtspServer near([&](const QByteArray& request) { return h264Camera(port, rtp(1, 9000, true, key))(request); });
    port = near.port();
    Deadline deadline(std::chrono::milliseconds(1500));
    Opened opened =
        live::openLiveSource("rtsp://127.0.0.1:" + std::to_string(port) + "/cam", {}, deadline.callback());
    EXPECT_NE(opened.source, nullptr) << "a camera on this machine waited for another's name";
    opened.source.reset();
    far.join();
  }
}

// What the process has allocated: AddressSanitizer's count where it runs, else malloc's.
extern "C" __attribute__((weak)) std::size_t __sanitizer_get_current_allocated_bytes();
std::size_t allocatedBytes() {
  if (__sanitizer_get_current_allocated_bytes) return __sanitizer_get_current_allocated_bytes();
  return mallinfo2().uordblks;
}

TEST(LiveRoute, PacketsUnderEverNewSendersTakeNoMemoryAndTheCamerasPicturesGoOn) {
  // The camera's picture, 60 000 RTP packets and sender reports each under an SSRC of its own
  // (1.1 MB on the wire), then the camera's next picture.
  const QByteArray key = "\x65" + QByteArray(100, 'k');
  const QByteArray nextKey = "\x65" + QByteArray(100, 'n');
  QByteArray afterPlay = rtp(1, 9000, true, key);
  for (std::uint32_t i = 1; i <= 30000; ++i) {
    for (QByteArray packet : {rtp(std::uint16_t(i), 9000, false, "\x41"), senderReport(9000)}) {
      const int at = packet[1] == 0 ? 12 : 8;  // the SSRC's offset, behind the 4 bytes of framing
      for (int k = 0; k < 4; ++k) packet[at + k] = char(((kSsrc + i) >> (24 - 8 * k)) & 0xff);
      afterPlay += packet;
    }
  }
  afterPlay += rtp(2, 16200, true, nextKey);
  std::uint16_t port = 0;
  ScriptedRtspServer camera([&](const QByteArray& request) { return h264Camera(port, afterPlay)(request); });
  port = camera.port();

  const std::size_t before = allocatedBytes();
  Deadline deadline;
  Opened opened =
      live::openLiveSource("rtsp://127.0.0.1:" + std::to_string(port) + "/cam", {}, deadline.callback());
  ASSERT_NE(opened.source, nullptr) << opened.error.detail();
  // The few senders let in may make a picture of their own; the camera's come through.
  const QByteArray startCode("\0\0\0\1", 4);
  QByteArrayList read;
  while (read.size() < 4 && !read.contains(startCode + nextKey)) {
    ff::PacketPtr packet = ff::makePacket();
    ASSERT_EQ(opened.source->read(*packet), 0);
    read.append(QByteArray(reinterpret_cast<const char*>(packet->data), packet->size));
  }
  EXPECT_EQ(read.first(), startCode + key);
  EXPECT_TRUE(read.contains(startCode + nextKey));
  // The sink's picture buffer (4 MiB) and the session; not a record per sender.
  EXPECT_LT(allocatedBytes() - before, std::size_t(6) << 20);
}

}  // namespace
}  // namespace gw
