// A file played as a recording: every picture of the clips carries its own time, so each case
// reads which picture the movie really shows after a seek, a step either way, and at the end.
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "MediaClips.h"
#include "StampedClip.h"
#include "media/Movie.h"

namespace gw {
namespace {

using test::StampedClipRecipe;

struct FileKind {
  const char* name;
  StampedClipRecipe recipe;
};

// 100 pictures at 25 a second: picture k at 40·k ms, the last at 3960.
const FileKind kKinds[] = {
    {"MatroskaH264", {"h264.mkv", {"-c:v", "libx264", "-preset", "ultrafast", "-g", "25"}}},
    // Pictures stored out of their order (B-frames): shown in their own.
    {"MatroskaH264Reordered", {"h264b.mkv", {"-c:v", "libx264", "-preset", "veryfast", "-bf", "2", "-g", "25"}}},
    // The recorder's default format: MPEG-1 in an MPEG program stream, which seeks by estimate.
    {"MpegProgramStream", {"mpeg1.mpg", {"-c:v", "mpeg1video", "-g", "12", "-q:v", "4", "-f", "mpeg"}}},
};

class FilePlayback : public ::testing::TestWithParam<FileKind> {
 protected:
  std::shared_ptr<Movie> open() {
    const QString path = test::stampedClip(GetParam().recipe);
    if (path.isEmpty()) return nullptr;
    MovieOptions options;
    options.fileControls = true;
    auto movie = Movie::movieWithURL(QUrl(test::fileUrl(path)), options);
    movie->setTargetSize(QSize(320, 240));
    return movie;
  }

  // Waits until the picture shown carries `ms`; the movie's position must say the same.
  static void expectShown(Movie& movie, std::int64_t ms, const char* what) {
    std::int64_t seen = -1;
    const bool shown = QTest::qWaitFor(
        [&] {
          seen = test::stampOf(movie.currentFrame());
          return seen == ms;
        },
        10000);
    EXPECT_TRUE(shown) << what << ": shows " << seen << " ms, not " << ms;
    if (shown) {
      EXPECT_EQ(movie.position(), ms) << what;
    }
  }
};

TEST_P(FilePlayback, SeeksShowThePictureAtThePositionAndStepsGoOnePictureEitherWay) {
  const auto movie = open();
  ASSERT_NE(movie, nullptr);
  movie->setHeld(true);
  expectShown(*movie, 0, "held from the start");

  // Into the middle of a key-frame interval, backwards, onto a key picture, between two
  // pictures (the next one), the last picture, and beyond the end (the last one again).
  const struct {
    std::int64_t seek, shown;
  } seeks[] = {{1720, 1720}, {200, 200}, {2000, 2000}, {1001, 1040}, {3960, 3960}, {9000, 3960}, {0, 0}};
  for (const auto& s : seeks) {
    movie->seek(s.seek);
    expectShown(*movie, s.shown, ("seek to " + std::to_string(s.seek)).c_str());
  }

  // Back across a key picture (at 1000 ms for H.264, 960 for MPEG's 12) to the interval before.
  movie->seek(1000);
  expectShown(*movie, 1000, "seek to 1000");
  for (std::int64_t expected : {960, 920, 880}) {
    movie->step(-1);
    expectShown(*movie, expected, "a step back");
  }
  for (std::int64_t expected : {920, 960, 1000, 1040}) {
    movie->step(1);
    expectShown(*movie, expected, "a step on");
  }
  EXPECT_TRUE(movie->held());
}

TEST_P(FilePlayback, PlaysToItsLastPictureAndSaysSoThenPlaysAgainFromASeek) {
  const auto movie = open();
  ASSERT_NE(movie, nullptr);
  QSignalSpy ended(movie.get(), &Movie::reachedEnd);
  movie->setSpeed(4);
  movie->seek(3000);
  ASSERT_TRUE(ended.wait(10000));
  EXPECT_FALSE(ended.at(0).at(0).toBool()) << "a whole file ends cleanly";
  expectShown(*movie, 3960, "at the end");
  QTest::qWait(300);
  EXPECT_EQ(ended.count(), 1) << "it holds at its end, it does not start over";

  movie->seek(3600);
  ASSERT_TRUE(ended.wait(10000));
  expectShown(*movie, 3960, "at the end again");
}

INSTANTIATE_TEST_SUITE_P(Kinds, FilePlayback, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FilePlaybackEnd, AFileThatIsNoMovieIsToldOnce) {
  const QString path = QDir::temp().filePath("not-a-movie.mkv");
  QFile junk(path);
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write(QByteArray(4096, 'x'));
  junk.close();
  MovieOptions options;
  options.fileControls = true;
  options.firstPause = std::chrono::milliseconds(50);
  const auto movie = Movie::movieWithURL(QUrl(test::fileUrl(path)), options);
  QSignalSpy ended(movie.get(), &Movie::reachedEnd);
  ASSERT_TRUE(ended.wait(10000));
  EXPECT_TRUE(ended.at(0).at(0).toBool());
  QTest::qWait(500);  // several attempts
  EXPECT_EQ(ended.count(), 1);
  QFile::remove(path);
}

}  // namespace
}  // namespace gw
