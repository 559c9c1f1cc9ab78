// What a movie view draws: black without a movie, the state text while no picture flows, the
// picture itself centred at 1:1 once it does — and a subclass drawing over all of it.
#include <QFile>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

#include "Fakes.h"
#include "LoopbackPeers.h"
#include "MediaClips.h"
#include "media/present/MovieView.h"

namespace gw {
namespace {

bool allBlack(const QImage& image, const QRect& area) {
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (qGray(image.pixel(x, y)) > 10) return false;
  return true;
}

int brightPixels(const QImage& image, const QRect& area) {
  int bright = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (qGray(image.pixel(x, y)) > 200) ++bright;
  return bright;
}

TEST(MovieView, IsBlackWithoutAMovie) {
  MovieView view;
  view.resize(200, 150);
  const QImage shot = view.grab().toImage();
  EXPECT_TRUE(allBlack(shot, shot.rect()));
  EXPECT_TRUE(view.stateText().isEmpty());
}

TEST(MovieView, ShowsConnectingCentredUntilAPictureComes) {
  test::SilentListener camera;
  MovieView view;
  view.resize(300, 200);
  view.setMovie(Movie::movieWithURL(
      QUrl(QStringLiteral("rtsp://127.0.0.1:%1/live_mpeg4.sdp").arg(camera.port()))));
  EXPECT_EQ(view.stateText(), QStringLiteral("Connecting…"));
  const QImage shot = view.grab().toImage();
  EXPECT_GT(brightPixels(shot, QRect(100, 80, 100, 40)), 20);  // white text in the middle
  EXPECT_TRUE(allBlack(shot, QRect(0, 0, 300, 60)));
  EXPECT_TRUE(allBlack(shot, QRect(0, 140, 300, 60)));
}

// A camera that goes away leaves its last picture on the view: no live picture, and the view
// says so over it until pictures flow again.
TEST(MovieView, SaysReconnectingOverTheLastPictureOfALostStream) {
  const QString path = test::clip({"lost.ts", "mpeg4", nullptr, 320, 240, 1.0});
  ASSERT_FALSE(path.isEmpty());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  test::HttpFeeder camera(file.readAll(), test::HttpFeeder::After::Stall);
  MovieOptions options;
  options.readStallTimeout = std::chrono::seconds(1);
  options.firstPause = std::chrono::seconds(30);  // it stays lost while the test looks
  MovieView view;
  view.resize(320, 240);
  const auto movie =
      Movie::movieWithURL(QUrl(QStringLiteral("http://127.0.0.1:%1/video.ts").arg(camera.port())), options);
  view.setMovie(movie);
  ASSERT_TRUE(QTest::qWaitFor([&] { return movie->state() == MovieState::Playing; }, 10000));
  EXPECT_TRUE(view.stateText().isEmpty());
  ASSERT_TRUE(QTest::qWaitFor([&] { return movie->state() == MovieState::Reconnecting; }, 10000));
  ASSERT_FALSE(movie->currentFrame().isNull()) << "the last picture stays";
  EXPECT_EQ(view.stateText(), QStringLiteral("Reconnecting…"));
  const QImage shot = view.grab().toImage();
  // The band across the middle is dark with white text; the picture shows above and below it.
  const QRect band(0, 110, 320, 20);
  int dark = 0;
  for (int y = band.top(); y <= band.bottom(); ++y)
    for (int x = band.left(); x <= band.right(); ++x) dark += qGray(shot.pixel(x, y)) < 80;
  EXPECT_GT(dark, band.width() * band.height() / 2);
  EXPECT_GT(brightPixels(shot, band), 20);
  EXPECT_FALSE(allBlack(shot, QRect(0, 0, 320, 60)));
}

// Every kind of failed open reaches the view from the first failed attempt, while the movie
// keeps trying: those the user can mend in the error's sentence, the others as what the movie
// is doing.
TEST(MovieView, SaysWhyTheCameraDidNotOpenInTheSentenceOfItsKind) {
  using Kind = OpenError::Kind;
  using Step = test::ScriptedOpener::Step;
  struct Case {
    Kind kind;
    const char* shown;
  };
  const Case cases[] = {
      {Kind::RefusedCredentials, "Wrong user name or password"},
      {Kind::NoAnswer, "Camera does not answer"},
      {Kind::HostNotFound, "Camera not found"},
      {Kind::DescriptionTooLong, "The camera's description is too long"},
      {Kind::Unsupported, "Connecting…"},
      {Kind::Other, "Connecting…"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    auto opener = std::make_shared<test::ScriptedOpener>(std::vector<Step>{{Step::Refuse, {}, c.kind}});
    MovieOptions options;
    options.clock = std::make_shared<test::FakeClock>();  // the pause before the next attempt passes at once
    options.opener = opener;
    MovieView view;
    view.setMovie(Movie::movieWithURL(QUrl(QStringLiteral("rtsp://camera.test/live")), options));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.movie()->openError().kind() == c.kind; }, 5000));
    EXPECT_EQ(view.stateText(), QString::fromUtf8(c.shown));
    EXPECT_EQ(MovieView::connectionText(*view.movie()), QString::fromUtf8(c.shown));
  }
}

// What the tile does: draw the movie, then its own marks over it.
class MarkedView : public MovieView {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    drawMovieFrame(painter);
    painter.fillRect(QRect(0, 0, 4, 4), Qt::red);
  }
};

TEST(MovieView, DrawsThePictureOfItsOwnSizeCentredAndASubclassDrawsOverIt) {
  const QString path = test::clip({"view.mkv", "mpeg4", nullptr, 320, 240, 3.0});
  ASSERT_FALSE(path.isEmpty());
  MarkedView view;
  view.resize(400, 240);  // wider than 4:3: black bars left and right
  const auto movie = Movie::movieWithURL(QUrl(test::fileUrl(path)));
  view.setMovie(movie);
  EXPECT_EQ(view.movie(), movie);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !movie->currentFrame().isNull(); }, 10000));
  EXPECT_EQ(movie->currentFrame().size(), QSize(320, 240));
  EXPECT_TRUE(view.stateText().isEmpty());

  const QImage shot = view.grab().toImage();
  EXPECT_TRUE(allBlack(shot, QRect(10, 0, 30, 240)));
  EXPECT_TRUE(allBlack(shot, QRect(361, 0, 39, 240)));
  EXPECT_FALSE(allBlack(shot, QRect(40, 0, 320, 240)));
  EXPECT_EQ(shot.pixel(1, 1), qRgb(255, 0, 0));

  // After a resize the old picture is scaled to fit until one of the new size comes.
  view.resize(160, 120);
  const QImage small = view.grab().toImage();
  EXPECT_FALSE(allBlack(small, QRect(10, 10, 140, 100)));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return movie->currentFrame().size() == QSize(160, 120); }, 10000));

  view.setMovie(nullptr);
  const QImage empty = view.grab().toImage();
  EXPECT_TRUE(allBlack(empty, QRect(8, 8, 150, 110)));
}

// A zoomed view asks its movie for the visible part only: the pictures come at the view's size
// (not the zoom's), cut from the part, and the view draws them there; out again, the whole
// picture comes back, and nothing is drawn black in between.
TEST(MovieView, ZoomedViewGetsOnlyItsPartAtTheViewsSize) {
  const QString path = test::clip({"zoom.mkv", "mpeg4", nullptr, 640, 480, 4.0});
  ASSERT_FALSE(path.isEmpty());
  MovieView view;
  view.resize(320, 240);
  const auto movie = Movie::movieWithURL(QUrl(test::fileUrl(path)));
  view.setMovie(movie);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !movie->currentFrame().isNull(); }, 10000));
  EXPECT_EQ(view.visibleSource(), QRectF(0, 0, 640, 480));

  const QImage whole = movie->currentFrame();
  ASSERT_TRUE(view.zoomAt(4, {80, 60}));  // a quarter across: (0.25, 0.25) stays put
  EXPECT_DOUBLE_EQ(view.zoomFactor(), 4);
  EXPECT_EQ(view.visibleSource(), QRectF(120, 90, 160, 120));
  // Until the new part comes, the old picture shows it: no black view.
  EXPECT_FALSE(allBlack(view.grab().toImage(), QRect(0, 0, 320, 240)));
  const QRectF wanted = view.zoom().visiblePart();
  const auto near = [](const QRectF& a, const QRectF& b) {
    return std::abs(a.x() - b.x()) < 0.01 && std::abs(a.y() - b.y()) < 0.01 && std::abs(a.width() - b.width()) < 0.01 &&
           std::abs(a.height() - b.height()) < 0.01;
  };
  ASSERT_TRUE(QTest::qWaitFor([&] { return movie->currentFrame().size() == QSize(320, 240) &&
                                           near(movie->currentFramePart(), wanted); }, 10000));
  EXPECT_FALSE(allBlack(view.grab().toImage(), QRect(0, 0, 320, 240)));
  // Whoever shows the camera's picture elsewhere gets the whole one from before the zoom.
  EXPECT_EQ(view.wholePicture().cacheKey(), whole.cacheKey());

  ASSERT_TRUE(view.panBy({-1000, -1000}));  // far to the bottom right: stops at the edge
  EXPECT_EQ(view.visibleSource(), QRectF(480, 360, 160, 120));
  EXPECT_FALSE(view.panBy({-10, 0}));

  ASSERT_TRUE(view.resetZoom());
  EXPECT_FALSE(allBlack(view.grab().toImage(), QRect(0, 0, 320, 240)));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return !movie->currentFrame().isNull() && movie->currentFramePart() == FrameSlot::kWholePicture; }, 10000));
  EXPECT_EQ(movie->currentFrame().size(), QSize(320, 240));

  // A new movie starts whole.
  view.zoomAt(2, {160, 120});
  view.setMovie(nullptr);
  EXPECT_DOUBLE_EQ(view.zoomFactor(), 1);
}

}  // namespace
}  // namespace gw
