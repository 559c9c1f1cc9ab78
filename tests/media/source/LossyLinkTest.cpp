// The live route behind a lossy UDP link (tests/support/lossy-link, 50 ± 30 ms jitter): the
// pictures a lossy link lets through are shown, and one the link left too little of is not.
// The simulator draws its checksummed send timestamp along the top of every frame: a picture
// shows a readable stamp when its first rows came through.
#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>

#include "CamsimProcess.h"
#include "LossyLink.h"
#include "media/Movie.h"
#include "stamp/send_timestamp.h"

namespace gw {
namespace {

// The stamps of the pictures shown over `seconds`, from the first one on.
std::set<std::int64_t> stampsShown(Movie& movie, int seconds) {
  std::set<std::int64_t> stamps;
  QObject context;
  QObject::connect(&movie, &Movie::frameAvailable, &context, [&] {
    const QImage& image = movie.currentFrame();
    std::int64_t ms = 0;
    if (!image.isNull() && camsim::decodeSendTimestamp(image.constBits(), image.width(), std::min(image.height(), 40),
                                                       int(image.bytesPerLine()), &ms))
      stamps.insert(ms);
  });
  if (!QTest::qWaitFor([&] { return !stamps.empty(); }, 20000)) return stamps;
  QTest::qWait(seconds * 1000);
  return stamps;
}

std::shared_ptr<Movie> watch(std::uint16_t port) {
  MovieOptions options;
  options.access.transport = StreamAccess::Transport::Udp;
  const auto movie =
      Movie::movieWithURL(QUrl("rtsp://127.0.0.1:" + QString::number(port) + "/live_mpeg4.sdp"), options);
  movie->setTargetSize(QSize(320, 240));
  return movie;
}

TEST(LossyLink, BehindTwoPercentLossMostPicturesAreShownWhole) {
  test::CamsimProcess camera({.audio = "none", .transport = "udp", .extraArgs = {"--stamp-at", "top"}});
  ASSERT_TRUE(camera.ready()) << camera.error();
  test::LossyLink::Settings settings;
  settings.cameraPort = std::uint16_t(camera.port(1));
  settings.loss = 0.02;
  settings.seed = 29;
  test::LossyLink link(settings);
  ASSERT_TRUE(link.ok());
  const auto movie = watch(link.port());
  constexpr int kSeconds = 8;
  const std::set<std::int64_t> stamps = stampsShown(*movie, kSeconds);
  // Measured: 22.5 whole-topped pictures a second of 25 (bench/README.md, "A lossy link"); a
  // route that drops what follows a damaged picture up to the next key picture showed 16 to 18.
  // Half of them leaves room for a busy machine.
  EXPECT_GE(stamps.size(), std::size_t(kSeconds * 25 / 2));
  EXPECT_GT(link.counts().dropped, 0u);
}

TEST(LossyLink, APictureTheLinkLeftTooLittleOfIsNotShown) {
  // Key pictures of noise take five packets and more. Of every fifth picture the link keeps
  // the first packet only: its first rows come, the rest is lost.
  test::CamsimProcess camera({.audio = "none",
                              .transport = "udp",
                              .extraArgs = {"--stamp-at", "top", "--pattern", "snow", "--bitrate", "4000", "--gop", "1"}});
  ASSERT_TRUE(camera.ready()) << camera.error();
  struct Maiming {
    std::uint32_t timestamp = 0;
    std::uint64_t pictures = 0;
    std::uint64_t dropped = 0;      // of the current picture
    std::atomic<std::uint64_t> total{0};  // pictures passed on
    std::atomic<std::uint64_t> maimed{0};  // pictures that kept under a quarter of their packets
  } m;
  test::LossyLink::Settings settings;
  settings.cameraPort = std::uint16_t(camera.port(1));
  settings.rule = [&m](const test::LossyLink::Datagram& d) {
    if (d.track != 0) return false;
    if (m.pictures == 0 || d.timestamp != m.timestamp) {
      if (m.dropped >= 4) ++m.maimed;  // one packet kept of five or more
      m.timestamp = d.timestamp;
      m.dropped = 0;
      ++m.pictures;
      ++m.total;
      return false;
    }
    const bool drop = m.pictures % 5 == 0;
    m.dropped += drop;
    return drop;
  };
  test::LossyLink link(std::move(settings));
  ASSERT_TRUE(link.ok());
  auto movie = watch(link.port());
  stampsShown(*movie, 6);
  const MovieStats stats = movie->stats();
  movie.reset();
  const std::uint64_t passed = m.total, maimed = m.maimed;
  ASSERT_GT(maimed, 10u) << passed << " pictures passed on";
  // Every picture is decoded (its references kept), and the maimed ones are not handed out:
  // what came out of the decoder is what was passed on, less those, give or take the few on
  // their way when the movie went.
  EXPECT_LE(stats.videoFramesDecoded + maimed, passed + 3) << passed << " passed, " << maimed << " maimed";
  EXPECT_GE(stats.videoFramesDecoded + maimed + 15, passed) << passed << " passed, " << maimed << " maimed";
}

}  // namespace
}  // namespace gw
