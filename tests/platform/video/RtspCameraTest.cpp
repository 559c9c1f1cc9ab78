// Real RTSP from the camera simulator over loopback: MPEG-4 + AMR decoded at the view's size
// with intact pictures, a camera that stops and comes back is picked up again by itself, and
// every kind of stream the simulator serves plays at the first attempt. Every wait is bounded.
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "CamsimProcess.h"
#include "platform/video/Movie.h"
#include "stamp/send_timestamp.h"

namespace gw {
namespace {

TEST(RtspCamera, PlaysMpeg4AndAmrAtTheViewsSizeWithIntactPictures) {
  gridwatch::testing::CamsimProcess simulator;
  ASSERT_TRUE(simulator.ready()) << simulator.error();
  const auto movie = Movie::movieWithURL(QUrl(QString::fromStdString(simulator.rtspUrl(1))));
  movie->setTargetSize(QSize(320, 240));
  ASSERT_TRUE(QTest::qWaitFor([&] { return movie->state() == MovieState::Playing; }, 15000));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return movie->currentFrame().size() == QSize(320, 240); }, 5000));

  // The simulator stamps its send time into every picture; reading it back proves the picture
  // came through whole (the stamp carries a checksum).
  std::int64_t sent = 0;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    const QImage& image = movie->currentFrame();
    return gridwatch::camsim::decodeSendTimestamp(image.constBits(), image.width(),
                                                  image.height(), int(image.bytesPerLine()),
                                                  &sent);
  }, 5000));
  EXPECT_GT(sent, 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return movie->stats().audioPacketsDecoded > 10; }, 5000));

  // Full size (a tile going full screen): decoding switches scale at the next key frame, well
  // long before the fallback for streams without key-frame flags (250 packets).
  movie->setTargetSize(QSize(640, 480));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return movie->currentFrame().size() == QSize(640, 480); }, 4000));
}

TEST(RtspCamera, ACameraThatStopsAndComesBackIsPlayedAgainByItself) {
  gridwatch::testing::CamsimProcess simulator;
  ASSERT_TRUE(simulator.ready()) << simulator.error();
  const auto movie = Movie::movieWithURL(QUrl(QString::fromStdString(simulator.rtspUrl(1))));
  QSignalSpy spy(movie.get(), &Movie::stateChanged);
  ASSERT_TRUE(QTest::qWaitFor([&] { return movie->state() == MovieState::Playing; }, 15000));

  ASSERT_TRUE(simulator.stopStream(1));
  ASSERT_TRUE(QTest::qWaitFor([&] { return movie->state() == MovieState::Reconnecting; }, 10000));
  QTest::qWait(1500);  // an attempt or two fail meanwhile
  ASSERT_TRUE(simulator.startStream(1));
  // The pause has grown to at most 4 s by now.
  ASSERT_TRUE(QTest::qWaitFor([&] { return movie->state() == MovieState::Playing; }, 15000));
  ASSERT_GE(spy.count(), 3);
  EXPECT_EQ(spy.at(0).at(0).value<MovieState>(), MovieState::Playing);
  EXPECT_EQ(spy.at(1).at(0).value<MovieState>(), MovieState::Reconnecting);
}

// One kind of stream a camera in the field serves, and how the movie is told to reach it.
struct StreamKind {
  const char* name;
  std::vector<std::string> simulator;  // options of the simulator
  bool credentials = false;            // the camera demands them, and the movie has them
  std::string path = "/live_mpeg4.sdp";
  int waitMs = 15000;                  // for the first picture
};

void PrintTo(const StreamKind& kind, std::ostream* out) { *out << kind.name; }

class StreamKinds : public ::testing::TestWithParam<StreamKind> {};

// The password holds every character that has a meaning in a URL.
constexpr const char* kUser = "front door";
constexpr const char* kPassword = "p@ss:w/rd% 100";

TEST_P(StreamKinds, PlaysAtTheFirstAttempt) {
  const StreamKind& kind = GetParam();
  gridwatch::testing::CamsimOptions simulatorOptions;
  simulatorOptions.extraArgs = kind.simulator;
  simulatorOptions.user = kUser;
  simulatorOptions.password = kPassword;
  gridwatch::testing::CamsimProcess simulator(simulatorOptions);
  ASSERT_TRUE(simulator.ready()) << simulator.error();

  MovieOptions options;
  if (kind.credentials) {
    options.access.userName = kUser;
    options.access.password = kPassword;
  }
  const QUrl url(QStringLiteral("rtsp://127.0.0.1:%1").arg(simulator.port(1)) +
                 QString::fromStdString(kind.path));
  const auto movie = Movie::movieWithURL(url, options);
  movie->setTargetSize(QSize(320, 240));
  ASSERT_TRUE(QTest::qWaitFor([&] { return movie->state() == MovieState::Playing; }, kind.waitMs));
  ASSERT_TRUE(QTest::qWaitFor([&] {
    const QImage& image = movie->currentFrame();
    return !image.isNull() && (image.width() == 320 || image.height() == 240);
  }, 5000));
  const std::uint64_t shown = movie->stats().framesPublished;
  ASSERT_TRUE(QTest::qWaitFor([&] { return movie->stats().framesPublished > shown + 10; }, 5000));
  EXPECT_EQ(movie->stats().attempts, 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Field, StreamKinds,
    ::testing::Values(StreamKind{"Mpeg4", {}}, StreamKind{"H264", {"--codec", "h264"}},
                      StreamKind{"BasicAuth", {"--rtsp-auth"}, true}),
    [](const ::testing::TestParamInfo<StreamKind>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gw
