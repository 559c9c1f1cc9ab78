// A view changing movies without a black picture: the movie shown stays on the screen until the
// next one has its first picture, then the next one takes over with its sound settings and the
// other is let go; a next movie that fails first (nobody answers, or no picture in time) is let
// go and the shown one stays; with no picture to keep the next one is shown at once.
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

#include "LoopbackPeers.h"
#include "MediaClips.h"
#include "media/present/MovieView.h"
#include "tests/support/LoopbackListener.h"

#include <unistd.h>

namespace gw {
namespace {

using namespace std::chrono_literals;

TEST(MovieChange, TheShownMovieStaysUntilTheNextHasAPictureOrFails) {
  const QString shown = test::clip({"shown.mkv", "mpeg4", nullptr, 320, 240, 6.0});
  const QString other = test::clip({"other.mkv", "mpeg4", nullptr, 160, 90, 6.0});
  ASSERT_FALSE(shown.isEmpty() || other.isEmpty());
  test::SilentListener silent;
  const test::LoopbackListener closed = test::listenOnLoopback();
  ::close(closed.fd);  // nobody answers there
  const struct {
    const char* next;
    QString url;
    std::chrono::milliseconds patience;
    const char* why;  // empty: the next movie takes over
  } cases[] = {
      {"a stream that plays", test::fileUrl(other), 15000ms, ""},
      {"an address nobody answers at", QStringLiteral("rtsp://127.0.0.1:%1/x").arg(closed.port), 15000ms,
       "Camera does not answer"},
      {"a camera that never answers", QStringLiteral("rtsp://127.0.0.1:%1/x").arg(silent.port()), 300ms,
       "no picture within 0.3 s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.next);
    MovieView view;
    view.resize(320, 240);
    std::shared_ptr<Movie> first = Movie::movieWithURL(QUrl(test::fileUrl(shown)));
    first->setVolume(0.4f);
    view.setMovie(first);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !first->currentFrame().isNull(); }, 10000));
    const std::weak_ptr<Movie> firstAlive = first;
    first.reset();  // the view holds it alone

    std::shared_ptr<Movie> next = Movie::movieWithURL(QUrl(c.url));
    const std::weak_ptr<Movie> nextAlive = next;
    QSignalSpy changed(&view, &MovieView::movieChanged);
    QSignalSpy failed(&view, &MovieView::changeFailed);
    view.changeMovie(std::move(next), c.patience);
    EXPECT_TRUE(next == nullptr && view.nextMovie());
    EXPECT_TRUE(view.nextMovie()->muted()) << "unheard until it is seen";
    // Until it ends one way or the other the first movie is shown, with a picture, saying nothing.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          if (!view.nextMovie()) return true;
          EXPECT_EQ(view.movie(), firstAlive.lock());
          EXPECT_TRUE(view.stateText().isEmpty());
          return false;
        },
        15000));
    QTest::qWait(50);  // a failed one goes once the event loop is back
    if (*c.why == 0) {
      EXPECT_EQ(changed.count(), 1);
      EXPECT_EQ(failed.count(), 0);
      ASSERT_TRUE(view.movie());
      EXPECT_EQ(view.movie(), nextAlive.lock());
      EXPECT_FLOAT_EQ(view.movie()->volume(), 0.4f);
      EXPECT_FALSE(view.movie()->muted());
      EXPECT_TRUE(firstAlive.expired()) << "the stream it left is closed";
      EXPECT_EQ(view.movie()->pictureSize(), QSize(160, 90));
    } else {
      EXPECT_EQ(changed.count(), 0);
      ASSERT_EQ(failed.count(), 1);
      EXPECT_EQ(failed.at(0).at(0).toString(), c.why);
      EXPECT_EQ(view.movie(), firstAlive.lock());
      EXPECT_TRUE(nextAlive.expired()) << "the failed movie is let go";
    }
  }
}

TEST(MovieChange, WithNoPictureToKeepTheNextMovieIsShownAtOnce) {
  const QString path = test::clip({"first.mkv", "mpeg4", nullptr, 320, 240, 3.0});
  ASSERT_FALSE(path.isEmpty());
  test::SilentListener silent;
  MovieView view;
  view.setMovie(Movie::movieWithURL(QUrl(QStringLiteral("rtsp://127.0.0.1:%1/x").arg(silent.port()))));
  QSignalSpy changed(&view, &MovieView::movieChanged);
  const auto next = Movie::movieWithURL(QUrl(test::fileUrl(path)));
  view.changeMovie(next);
  EXPECT_EQ(view.movie(), next);
  EXPECT_EQ(changed.count(), 1);
  EXPECT_FALSE(view.nextMovie());
}

}  // namespace
}  // namespace gw
