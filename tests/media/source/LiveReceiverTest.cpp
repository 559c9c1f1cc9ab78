// LIVE555's receiving (the wall's route): every picture codec the wall plays, decoded whole from the real camera simulator, over TCP and over
// UDP, behind Basic and Digest with a password that must be percent-encoded; a picture shown
// with its last packet although no next picture ever comes (a scripted camera); and what the
// receivers read off a picture without decoding it. Healing through the program's openers:
// RtspCameraTest. Every wait is bounded.
#include <QTest>
#include <gtest/gtest.h>

#include "CamsimProcess.h"
#include "LoopbackPeers.h"
#include "PictureByPictureCamera.h"
#include "media/Movie.h"
#include "media/decode/PictureKinds.h"
#include "stamp/send_timestamp.h"
#include "media/source/live/LiveSource.h"

namespace gw {
namespace {

struct Receiver {
  const char* name;
  Opened (*open)(const std::string& url, const StreamAccess& access, const AVIOInterruptCB& interrupt);
  // The program's opener with this receiver for rtsp:// (libavformat for the rest).
  std::shared_ptr<StreamOpener> (*opener)();
};

void PrintTo(const Receiver& receiver, std::ostream* out) { *out << receiver.name; }

const Receiver kReceivers[] = {
    {"Live555", &live::openLiveSource, &StreamOpener::route},
};

// The receiver alone, without libavformat to fall back on.
class ReceiverOnly final : public StreamOpener {
 public:
  explicit ReceiverOnly(const Receiver& receiver) : receiver_(receiver) {}
  Opened open(const std::string& url, const StreamAccess& access, const AVIOInterruptCB& interrupt) override {
    return receiver_.open(url, access, interrupt);
  }

 private:
  const Receiver& receiver_;
};

class RtspReceiver : public ::testing::TestWithParam<Receiver> {};

bool showsIntactStamp(Movie& movie) {
  const QImage& image = movie.currentFrame();
  std::int64_t sent = 0;
  return !image.isNull() &&
         gw::camsim::decodeSendTimestamp(image.constBits(), image.width(), image.height(),
                                                int(image.bytesPerLine()), &sent);
}

TEST_P(RtspReceiver, EveryCodecOfTheWallDecodesWholePicturesWithItsSound) {
  struct Kind {
    const char* codec;
    const char* audio;
    const char* transport;  // the only one the camera serves
    StreamAccess::Transport asked;
    bool auth;
    bool digest;
  };
  const Kind kinds[] = {
      {"mpeg4", "amr", "tcp", StreamAccess::Transport::Tcp, false, false},
      {"h264", "aac", "udp", StreamAccess::Transport::PreferTcp, true, false},
      {"h265", "pcmu", "tcp", StreamAccess::Transport::PreferTcp, true, true},
      {"mjpeg", "pcma", "udp", StreamAccess::Transport::Udp, true, true},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(std::string(kind.codec) + " + " + kind.audio + " over " + kind.transport);
    gw::test::CamsimProcess camera({.user = "joe",
                                              .password = "p@ss:w/rd% x",
                                              .rtspAuth = kind.auth,
                                              .digestAuth = kind.digest,
                                              .codec = kind.codec,
                                              .audio = kind.audio,
                                              .transport = kind.transport});
    ASSERT_TRUE(camera.ready()) << camera.error();
    MovieOptions options;
    options.opener = std::make_shared<ReceiverOnly>(GetParam());
    options.access = {"joe", "p@ss:w/rd% x", kind.asked};
    const auto movie = Movie::movieWithURL(QUrl(QString::fromStdString(camera.rtspUrl(1))), options);
    movie->setTargetSize(QSize(320, 240));
    // The stamp in every picture carries a checksum: read back, the picture came through whole.
    ASSERT_TRUE(QTest::qWaitFor([&] { return showsIntactStamp(*movie); }, 15000));
    EXPECT_EQ(movie->currentFrame().size(), QSize(320, 240));
    EXPECT_TRUE(QTest::qWaitFor([&] { return movie->stats().audioPacketsDecoded > 5; }, 5000));
    // The wall's receiver plays at its first attempt.
    EXPECT_EQ(movie->stats().attempts, 1u);
  }
}

TEST_P(RtspReceiver, WrongCredentialsAreReportedAsRefused) {
  gw::test::CamsimProcess camera({.user = "joe", .password = "right", .rtspAuth = true,
                                            .digestAuth = true});
  ASSERT_TRUE(camera.ready()) << camera.error();
  const AVIOInterruptCB never{[](void*) { return 0; }, nullptr};
  const Opened received =
      GetParam().open(camera.rtspUrl(1), {"joe", "wrong", StreamAccess::Transport::PreferTcp}, never);
  EXPECT_EQ(received.source, nullptr);
  EXPECT_EQ(received.error.kind(), OpenError::Kind::RefusedCredentials) << received.error.detail();
}

TEST_P(RtspReceiver, EachPictureIsShownWithItsLastPacketBeforeTheNextOneIsSent) {
  test::PictureByPictureCamera camera(test::mpeg4KeyPictures(3));
  ASSERT_EQ(camera.pictures(), 3);
  // The low-latency opener (it takes the receiver for rtsp:// addresses), with deadlines
  // longer than the test: a receiver that waits for the next picture would otherwise show the
  // one it holds when a deadline cuts the wait short.
  MovieOptions options;
  options.openTimeout = std::chrono::minutes(1);
  options.readStallTimeout = std::chrono::minutes(1);
  options.opener = GetParam().opener();
  const auto movie = Movie::movieWithURL(QUrl(QString::fromStdString(camera.url())), options);
  for (std::uint64_t shown = 1; shown <= 3; ++shown) {
    camera.sendNext();
    ASSERT_TRUE(QTest::qWaitFor([&] { return movie->stats().framesPublished >= shown; }, 10000))
        << "picture " << shown;
  }
  EXPECT_EQ(movie->currentFrame().size(), QSize(320, 240));
  EXPECT_EQ(movie->state(), MovieState::Playing);
  EXPECT_EQ(movie->stats().attempts, 1u);
}

// AMR reaches the decoder in its storage form: each frame behind its one-byte header, whose
// frame type says how long the frame is (a receiver that drops the header hands libavcodec
// speech bits it reads as a header, and the sound is noise).
TEST_P(RtspReceiver, AmrFramesCarryTheirHeader) {
  test::CamsimProcess camera({.audio = "amr"});
  ASSERT_TRUE(camera.ready()) << camera.error();
  const AVIOInterruptCB never{[](void*) { return 0; }, nullptr};
  const Opened received = GetParam().open(camera.rtspUrl(1), {}, never);
  ASSERT_NE(received.source, nullptr);
  // Bytes of a frame with its header, by frame type (12.2 kbit/s is 7, 8 comfort noise).
  constexpr int kFrameBytes[16] = {13, 14, 16, 18, 20, 21, 27, 32, 6, 0, 0, 0, 0, 0, 0, 1};
  ff::PacketPtr packet = ff::makePacket();
  int frames = 0;
  for (int read = 0; read < 2000 && frames < 20; ++read) {
    ASSERT_EQ(received.source->read(*packet), 0);
    if (packet->stream_index == StreamSource::kAudio) {
      ASSERT_NE(received.source->audioParameters(), nullptr);
      EXPECT_EQ(received.source->audioParameters()->codec_id, AV_CODEC_ID_AMR_NB);
      const int type = (packet->data[0] >> 3) & 0x0F;
      EXPECT_EQ(packet->size, kFrameBytes[type]) << "frame " << frames << ", header " << int(packet->data[0]);
      ++frames;
    }
    av_packet_unref(packet.get());
  }
  EXPECT_EQ(frames, 20);
}

// A camera whose picture codec has no depacketizer here is left to libavformat, not failed: the
// receiver says "unsupported" and sends nothing but its DESCRIBE. LIVE555's receiver does the
// same for sound it cannot depacketize, so such a camera keeps its sound.
TEST_P(RtspReceiver, AStreamWithoutDepacketizerIsLeftToLibavformat) {
  struct Case {
    const char* media;
  };
  const Case cases[] = {
      {"m=video 0 RTP/AVP 96\r\na=rtpmap:96 H263-1998/90000\r\na=control:video\r\n"},
      {"m=video 0 RTP/AVP 26\r\na=rtpmap:26 JPEG/90000\r\na=control:video\r\n"
       "m=audio 0 RTP/AVP 97\r\na=rtpmap:97 MP4A-LATM/16000\r\na=control:audio\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.media);
    test::ScriptedRtspServer camera([&](const QByteArray& request) -> test::ScriptedRtspServer::Answer {
      const QByteArray sdp = QByteArray("v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=camera\r\nt=0 0\r\n") + c.media;
      const qsizetype at = request.indexOf("CSeq:");
      const QByteArray seq = request.mid(at, request.indexOf("\r\n", at) - at);
      if (request.startsWith("DESCRIBE"))
        return {"RTSP/1.0 200 OK\r\n" + seq + "\r\nContent-Type: application/sdp\r\nContent-Length: " +
                QByteArray::number(sdp.size()) + "\r\n\r\n" + sdp};
      return {"RTSP/1.0 200 OK\r\n" + seq + "\r\nPublic: OPTIONS, DESCRIBE, SETUP, PLAY\r\n\r\n"};
    });
    const AVIOInterruptCB never{[](void*) { return 0; }, nullptr};
    const Opened received =
        GetParam().open("rtsp://127.0.0.1:" + std::to_string(camera.port()) + "/cam", {}, never);
    EXPECT_EQ(received.source, nullptr);
    EXPECT_EQ(received.error.kind(), OpenError::Kind::Unsupported) << received.error.detail();
    for (const QByteArray& request : camera.requests()) EXPECT_FALSE(request.startsWith("SETUP"));
  }
}

INSTANTIATE_TEST_SUITE_P(Receivers, RtspReceiver, ::testing::ValuesIn(kReceivers),
                         [](const ::testing::TestParamInfo<Receiver>& info) { return std::string(info.param.name); });

TEST(PictureKinds, TellsKeyPicturesAndSplitsPacketsOfSeveralPictures) {
  using Bytes = std::vector<std::uint8_t>;
  struct Case {
    AVCodecID codec;
    Bytes data;
    bool key;
    std::vector<std::size_t> starts;
  };
  const Case cases[] = {
      // MPEG-4 Part 2: headers and an I-VOP; a P-VOP; two VOPs in one packet, then three.
      {AV_CODEC_ID_MPEG4, {0, 0, 1, 0xB0, 1, 0, 0, 1, 0xB6, 0x10, 0xAA}, true, {0}},
      {AV_CODEC_ID_MPEG4, {0, 0, 1, 0xB6, 0x50, 0xAA}, false, {0}},
      {AV_CODEC_ID_MPEG4, {0, 0, 1, 0xB6, 0x10, 0xAA, 0, 0, 1, 0xB6, 0x50}, true, {0, 6}},
      {AV_CODEC_ID_MPEG4, {0, 0, 1, 0xB6, 0x50, 0, 0, 1, 0xB6, 0x50, 0, 0, 1, 0xB6, 0x90}, false, {0, 5, 10}},
      // H.264: SPS, PPS, IDR slice; an access unit delimiter then a non-IDR slice.
      {AV_CODEC_ID_H264, {0, 0, 0, 1, 0x67, 1, 0, 0, 1, 0x68, 1, 0, 0, 1, 0x65, 0x88}, true, {0}},
      {AV_CODEC_ID_H264, {0, 0, 0, 1, 0x09, 0xF0, 0, 0, 1, 0x41, 0x9A}, false, {0}},
      // H.265: VPS, SPS, PPS, IDR_W_RADL (19); a TRAIL_R slice (1).
      {AV_CODEC_ID_HEVC, {0, 0, 1, 0x40, 1, 0, 0, 1, 0x42, 1, 0, 0, 1, 0x44, 1, 0, 0, 1, 0x26, 1}, true, {0}},
      {AV_CODEC_ID_HEVC, {0, 0, 1, 0x02, 1, 0xAF}, false, {0}},
      {AV_CODEC_ID_MJPEG, {0xFF, 0xD8, 0xFF, 0xD9}, true, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(avcodec_get_name(c.codec)) + ", " + std::to_string(c.data.size()) + " bytes");
    EXPECT_EQ(isKeyPicture(c.codec, c.data.data(), c.data.size()), c.key);
    EXPECT_EQ(pictureStarts(c.codec, c.data.data(), c.data.size()), c.starts);
  }
}

}  // namespace
}  // namespace gw
