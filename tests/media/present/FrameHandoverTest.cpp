// The newest picture wins: a main thread that is held up sees one wake-up and the latest
// picture, never a backlog.
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <set>
#include <thread>

#include "MediaClips.h"
#include "media/present/FrameSlot.h"
#include "media/Movie.h"

namespace gw {
namespace {

TEST(FrameSlot, KeepsOnlyTheNewestAndReusesItsThreeImages) {
  FrameSlot slot;
  EXPECT_FALSE(slot.takeNewest());
  EXPECT_TRUE(slot.front().isNull());

  std::set<const uchar*> buffers;
  for (int i = 1; i <= 6; ++i) {
    QImage& back = slot.backBuffer(QSize(32, 24));
    back.fill(qRgb(i, 0, 0));
    buffers.insert(back.constBits());
    slot.publish();
    if (i == 2) {
      ASSERT_TRUE(slot.takeNewest());
    }
  }
  ASSERT_TRUE(slot.takeNewest());
  EXPECT_EQ(slot.frontSequence(), 6u);
  EXPECT_EQ(slot.front().pixel(0, 0), qRgb(6, 0, 0));
  EXPECT_EQ(slot.overwritten(), 4u);  // 1 before the first take, then 3, 4, 5
  EXPECT_LE(buffers.size(), 3u);
  EXPECT_FALSE(slot.takeNewest());

  // A copy the main thread keeps is never drawn into.
  const QImage kept = slot.front();
  QImage& next = slot.backBuffer(QSize(32, 24));
  next.fill(qRgb(9, 9, 9));
  slot.publish();
  ASSERT_TRUE(slot.takeNewest());
  EXPECT_EQ(kept.pixel(0, 0), qRgb(6, 0, 0));
}

TEST(MovieHandover, HeldUpMainThreadGetsOneWakeUpAndTheLatestPicture) {
  const QString path = test::clip({"handover.mkv", "mpeg4", nullptr, 320, 240, 6.0});
  ASSERT_FALSE(path.isEmpty());
  const auto movie = Movie::movieWithURL(QUrl(test::fileUrl(path)));
  ASSERT_NE(movie, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !movie->currentFrame().isNull(); }, 10000));

  QSignalSpy wakeUps(movie.get(), &Movie::frameAvailable);
  const std::uint64_t before = movie->stats().framesPublished;
  // The main thread is busy for half a second: about a dozen pictures arrive meanwhile.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const std::uint64_t published = movie->stats().framesPublished;
  ASSERT_GT(published, before + 5);
  QCoreApplication::processEvents();
  // One wake-up covered the whole backlog (a second may come from a picture decoded while
  // the first was being delivered).
  EXPECT_GE(wakeUps.count(), 1);
  EXPECT_LE(wakeUps.count(), 2);
  movie->currentFrame();
  EXPECT_GE(movie->currentFrameSequence(), published);
  EXPECT_GE(movie->stats().framesOverwritten, published - before - 2);
}

}  // namespace
}  // namespace gw
