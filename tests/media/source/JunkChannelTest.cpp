// A camera that, after a normal handshake, sends frames on a channel it never set up (64 KiB
// each, as fast as the connection takes them) beside two simulator cameras: it is cut off, its
// tile says why, it is tried again after the pauses every failed camera gets, and the cameras
// beside it keep their pictures coming. Whether they keep their rate is bench/'s to measure
// (bench/README.md, "A camera of junk").
#include <QTest>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "CamsimProcess.h"
#include "LoopbackPeers.h"
#include "ScriptedCamera.h"
#include "media/Movie.h"
#include "media/present/MovieView.h"

namespace gw {
namespace {

using test::ScriptedRtspServer;

// One frame of the largest size on channel 7, which no stream was set up on.
QByteArray junkFrame() {
  QByteArray frame("$\x07\xff\xff", 4);
  return frame + QByteArray(0xffff, 'j');
}

std::uint64_t published(const std::vector<std::shared_ptr<Movie>>& movies, std::size_t i) {
  return movies[i]->stats().framesPublished;
}

TEST(JunkChannel, ACameraSendingDataOfNoStreamIsCutOffAndToldWhileTheOthersPlayOn) {
  test::CamsimProcess simulator({.cameras = 2});
  ASSERT_TRUE(simulator.ready()) << simulator.error();
  std::vector<std::shared_ptr<Movie>> honest;
  for (int camera = 1; camera <= 2; ++camera) {
    MovieOptions options;
    options.opener = StreamOpener::route();
    honest.push_back(Movie::movieWithURL(QUrl(QString::fromStdString(simulator.rtspUrl(camera))), options));
  }
  ASSERT_TRUE(QTest::qWaitFor([&] {
    return honest[0]->state() == MovieState::Playing && honest[1]->state() == MovieState::Playing;
  }, 15000));

  struct Case {
    const char* name;
    QByteArray first;  // what comes before the junk
  };
  // Without a packet first, LIVE555 reads the junk; after one, the interleaved reader does.
  const Case cases[] = {
      {"junk only", {}},
      {"a picture, then junk", test::rtp(1, 9000, true, "\x65" + QByteArray(100, 'k'))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedRtspServer::Answer afterPlay{c.first};
    afterPlay.later = QByteArrayList(400, junkFrame());  // 26 MB: more than the cut-off lets through
    afterPlay.pauseMs = 0;
    std::uint16_t port = 0;
    ScriptedRtspServer junk([&](const QByteArray& request) { return test::h264Camera(port, afterPlay)(request); });
    port = junk.port();

    const std::uint64_t before[] = {published(honest, 0), published(honest, 1)};
    MovieOptions options;
    options.opener = StreamOpener::route();
    options.firstPause = std::chrono::milliseconds(200);
    MovieView view;
    view.setMovie(Movie::movieWithURL(QUrl(QStringLiteral("rtsp://127.0.0.1:%1/cam").arg(port)), options));
    const Movie& movie = *view.movie();
    ASSERT_TRUE(QTest::qWaitFor([&] { return movie.openError().kind() == OpenError::Kind::NotItsVideo; }, 15000));
    EXPECT_EQ(view.stateText(), QStringLiteral("The camera sends data that is not its video"));
    EXPECT_EQ(MovieView::connectionText(movie), QStringLiteral("The camera sends data that is not its video"));
    // Tried again, and cut off again: the tile keeps saying so, not "Connecting…" in between.
    ASSERT_TRUE(QTest::qWaitFor([&] { return junk.connections() >= 3; }, 20000));
    EXPECT_EQ(movie.openError().kind(), OpenError::Kind::NotItsVideo);
    EXPECT_NE(movie.state(), MovieState::Playing);

    // The others went on meanwhile (at 25 a second; a second's worth is plenty).
    EXPECT_GT(published(honest, 0), before[0] + 25);
    EXPECT_GT(published(honest, 1), before[1] + 25);
    EXPECT_EQ(honest[0]->state(), MovieState::Playing);
    EXPECT_EQ(honest[1]->state(), MovieState::Playing);
  }
}

}  // namespace
}  // namespace gw
