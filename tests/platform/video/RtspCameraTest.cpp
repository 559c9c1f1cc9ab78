// Real RTSP from the camera simulator over loopback: MPEG-4 + AMR decoded at the view's size
// with intact pictures, and a camera that stops and comes back is picked up again by itself.
// Every wait is bounded.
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

}  // namespace
}  // namespace gw
