// Real RTSP from the camera simulator over loopback: MPEG-4 + AMR decoded at the view's size
// with intact pictures, a camera that stops and comes back is picked up again by itself, and
// every kind of stream the simulator serves plays at the first attempt; through every route the
// program receives cameras with. Every wait is bounded.
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "CamsimProcess.h"
#include "RtspRoutes.h"
#include "media/Movie.h"
#include "media/present/MovieView.h"
#include "stamp/send_timestamp.h"

namespace gw {
namespace {

class RtspCamera : public ::testing::TestWithParam<test::RtspRoute> {
 protected:
  MovieOptions routed() const {
    MovieOptions options;
    options.opener = GetParam().opener();
    return options;
  }
};

TEST_P(RtspCamera, PlaysMpeg4AndAmrAtTheViewsSizeWithIntactPictures) {
  gw::test::CamsimProcess simulator;
  ASSERT_TRUE(simulator.ready()) << simulator.error();
  const auto movie = Movie::movieWithURL(QUrl(QString::fromStdString(simulator.rtspUrl(1))), routed());
  movie->setTargetSize(QSize(320, 240));
  ASSERT_TRUE(QTest::qWaitFor([&] { return movie->state() == MovieState::Playing; }, 15000));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return movie->currentFrame().size() == QSize(320, 240); }, 5000));

  // The simulator stamps its send time into every picture; reading it back proves the picture
  // came through whole (the stamp carries a checksum).
  std::int64_t sent = 0;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    const QImage& image = movie->currentFrame();
    return gw::camsim::decodeSendTimestamp(image.constBits(), image.width(),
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

TEST_P(RtspCamera, ACameraThatStopsAndComesBackIsPlayedAgainByItself) {
  gw::test::CamsimProcess simulator;
  ASSERT_TRUE(simulator.ready()) << simulator.error();
  const auto movie = Movie::movieWithURL(QUrl(QString::fromStdString(simulator.rtspUrl(1))), routed());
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

// A camera that reboots (the simulator ended and started again on its port): the pause before
// the next attempt is a minute long here, yet the movie plays again within seconds of the
// camera's port answering, since the port is looked at every two seconds during the pause.
TEST(CameraReboot, PlaysAgainSoonAfterThePortAnswersNotAfterThePause) {
  auto simulator = std::make_unique<gw::test::CamsimProcess>();
  ASSERT_TRUE(simulator->ready()) << simulator->error();
  const int port = simulator->port(1);
  MovieOptions options;
  options.firstPause = std::chrono::seconds(60);
  options.maxPause = std::chrono::seconds(60);
  const auto movie = Movie::movieWithURL(QUrl(QString::fromStdString(simulator->rtspUrl(1))), options);
  ASSERT_TRUE(QTest::qWaitFor([&] { return movie->state() == MovieState::Playing; }, 15000));

  simulator.reset();  // the camera goes down
  ASSERT_TRUE(QTest::qWaitFor([&] { return movie->state() == MovieState::Reconnecting; }, 15000));
  QTest::qWait(5000);  // the minute's pause runs; the looks find the port shut
  const std::uint64_t attempts = movie->stats().attempts;

  gw::test::CamsimOptions again;
  again.basePort = port;
  simulator = std::make_unique<gw::test::CamsimProcess>(again);
  ASSERT_TRUE(simulator->ready()) << simulator->error();
  // Well inside the minute's pause: the answer ended it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return movie->state() == MovieState::Playing; }, 20000));
  EXPECT_EQ(movie->stats().attempts, attempts + 1);
}

// A camera that sends sound and no picture: the movie plays (its sound), says "Sound only" where
// a tile would say "Connecting…", and comes back after a loss like any other.
TEST(SoundOnlyCamera, PlaysItsSoundAndSaysSoundOnly) {
  auto simulator = std::make_unique<gw::test::CamsimProcess>(gw::test::CamsimOptions{.codec = "none", .audio = "aac"});
  ASSERT_TRUE(simulator->ready()) << simulator->error();
  const auto movie = Movie::movieWithURL(QUrl(QString::fromStdString(simulator->rtspUrl(1))));
  ASSERT_TRUE(QTest::qWaitFor([&] { return movie->state() == MovieState::Playing; }, 15000))
      << MovieView::connectionText(*movie).toStdString();
  EXPECT_TRUE(movie->soundOnly());
  EXPECT_EQ(movie->hasSound(), std::optional<bool>(true));
  EXPECT_EQ(MovieView::connectionText(*movie), "Sound only");
  const auto sound = [&] { return movie->stats().audioPacketsDecoded + movie->stats().audioPacketsSkipped; };
  const std::uint64_t heard = sound();
  ASSERT_TRUE(QTest::qWaitFor([&] { return sound() > heard + 20; }, 5000));
  EXPECT_TRUE(movie->currentFrame().isNull());

  ASSERT_TRUE(simulator->stopStream(1));
  ASSERT_TRUE(QTest::qWaitFor([&] { return movie->state() == MovieState::Reconnecting; }, 15000));
  ASSERT_TRUE(simulator->startStream(1));
  ASSERT_TRUE(QTest::qWaitFor([&] { return movie->state() == MovieState::Playing; }, 20000));
  EXPECT_EQ(MovieView::connectionText(*movie), "Sound only");
}

// One kind of stream a camera in the field serves, and how the movie is told to reach it.
struct StreamKind {
  const char* name;
  gw::test::CamsimOptions simulator;
  bool credentials = false;  // the movie has the camera's user name and password
  const char* query = "";    // after the path
  int waitMs = 15000;        // for the first picture
  bool joinLate = false;     // another client plays first: the movie joins between key frames
  bool inAddress = false;    // the credentials written into the address instead, percent-encoded
};

void PrintTo(const StreamKind& kind, std::ostream* out) { *out << kind.name; }

INSTANTIATE_TEST_SUITE_P(Routes, RtspCamera, ::testing::ValuesIn(test::rtspRoutes()),
                         [](const ::testing::TestParamInfo<test::RtspRoute>& info) { return std::string(info.param.name); });

class StreamKinds : public ::testing::TestWithParam<std::tuple<StreamKind, test::RtspRoute>> {};

// The password holds every character that has a meaning in a URL.
constexpr const char* kUser = "front door";
constexpr const char* kPassword = "p@ss:w/rd% 100";

TEST_P(StreamKinds, PlaysAtTheFirstAttempt) {
  const StreamKind& kind = std::get<0>(GetParam());
  gw::test::CamsimOptions simulatorOptions = kind.simulator;
  simulatorOptions.user = kUser;
  simulatorOptions.password = kPassword;
  gw::test::CamsimProcess simulator(simulatorOptions);
  ASSERT_TRUE(simulator.ready()) << simulator.error();

  MovieOptions options;
  options.opener = std::get<1>(GetParam()).opener();
  if (kind.credentials) {
    options.access.userName = kUser;
    options.access.password = kPassword;
  }
  QUrl url(QStringLiteral("rtsp://127.0.0.1:%1/").arg(simulator.port(1)) +
           QString::fromStdString(simulatorOptions.path) + QLatin1String(kind.query));
  if (kind.inAddress) {
    url.setUserName(QString::fromUtf8(kUser), QUrl::DecodedMode);
    url.setPassword(QString::fromUtf8(kPassword), QUrl::DecodedMode);
  }
  std::shared_ptr<Movie> first;
  if (kind.joinLate) {
    first = Movie::movieWithURL(url, options);
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->state() == MovieState::Playing; }, 15000));
    QTest::qWait(3000);
  }
  const auto movie = Movie::movieWithURL(url, options);
  movie->setTargetSize(QSize(320, 240));
  ASSERT_TRUE(QTest::qWaitFor([&] { return movie->state() == MovieState::Playing; }, kind.waitMs));
  ASSERT_TRUE(QTest::qWaitFor([&] {
    const QImage& image = movie->currentFrame();
    return !image.isNull() && (image.width() == 320 || image.height() == 240);
  }, 5000));
  // Whole pictures: the simulator's send stamp reads back (it carries a checksum).
  std::int64_t sent = 0;
  EXPECT_TRUE(QTest::qWaitFor([&] {
    const QImage& image = movie->currentFrame();
    return gw::camsim::decodeSendTimestamp(image.constBits(), image.width(), image.height(),
                                                  int(image.bytesPerLine()), &sent);
  }, 5000));
  const std::uint64_t shown = movie->stats().framesPublished;
  ASSERT_TRUE(QTest::qWaitFor([&] { return movie->stats().framesPublished > shown + 10; }, 5000));
  EXPECT_EQ(movie->stats().attempts, 1u);
}

using Sim = gw::test::CamsimOptions;

INSTANTIATE_TEST_SUITE_P(
    Field, StreamKinds,
    ::testing::Combine(::testing::Values(
        StreamKind{"Mpeg4Amr", Sim{}},
        StreamKind{"H264Aac", Sim{.codec = "h264", .audio = "aac"}},
        StreamKind{"H264FullHd", Sim{.width = 1920, .height = 1080, .fps = 30, .codec = "h264", .audio = "none"}},
        StreamKind{"H265", Sim{.codec = "h265", .audio = "pcmu"}},
        StreamKind{"Mjpeg", Sim{.codec = "mjpeg", .audio = "pcma"}},
        StreamKind{"BasicAuth", Sim{.rtspAuth = true}, true},
        StreamKind{"DigestAuth", Sim{.rtspAuth = true, .digestAuth = true}, true},
        StreamKind{"DigestAuthInTheAddress", Sim{.rtspAuth = true, .digestAuth = true}, false, "", 15000, false,
                   true},
        StreamKind{"UdpOnly", Sim{.transport = "udp"}},
        StreamKind{"TcpOnly", Sim{.transport = "tcp"}},
        StreamKind{"TcpSuffix", Sim{.transport = "tcp"}, false, "?tcp"},
        StreamKind{"RelayPath", Sim{.path = "cam/1/main?profile=2"}},
        // Ten seconds between key frames, joined between two: the connection waits for the next.
        StreamKind{"LongGop", Sim{.codec = "h264", .gop = 250}, false, "", 25000, true}),
        ::testing::ValuesIn(test::rtspRoutes())),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

}  // namespace
}  // namespace gw
