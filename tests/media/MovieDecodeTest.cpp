// Real clips through the real worker: every picture codec and sound codec the cameras use,
// scaled to the size the view asks for, with sound decoded only while it can be heard.
#include <QTest>
#include <gtest/gtest.h>

#include "MediaClips.h"
#include "media/Movie.h"

namespace gw {
namespace {

using test::ClipRecipe;

struct DecodeCase {
  ClipRecipe clip;
  bool amr = false;  // made with GStreamer instead
};

class MovieDecode : public ::testing::TestWithParam<DecodeCase> {};

std::string caseName(const ::testing::TestParamInfo<DecodeCase>& info) {
  std::string name = info.param.clip.name;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

TEST_P(MovieDecode, ShowsPicturesOfTheAskedSizeAndDecodesOnlyAudibleSound) {
  const DecodeCase c = GetParam();
  const QString path = c.amr ? test::amrClip() : test::clip(c.clip);
  if (c.amr && path.isEmpty()) GTEST_SKIP() << "GStreamer's amrnbenc is not installed";
  ASSERT_FALSE(path.isEmpty());

  const auto movie = Movie::movieWithURL(QUrl(test::fileUrl(path)));
  ASSERT_NE(movie, nullptr);
  // A 4:3 picture asked into 200 × 100 keeps its shape: 133 × 100.
  movie->setTargetSize(QSize(200, 100));
  ASSERT_TRUE(QTest::qWaitFor([&] { return movie->state() == MovieState::Playing; }, 10000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !movie->currentFrame().isNull(); }, 10000));
  EXPECT_EQ(movie->currentFrame().size(), QSize(133, 100));

  // Half the picture's size (MPEG-4 decodes straight to it), then the full size again.
  for (const QSize size : {QSize(160, 120), QSize(320, 240)}) {
    movie->setTargetSize(size);
    ASSERT_TRUE(QTest::qWaitFor([&] { return movie->currentFrame().size() == size; }, 10000))
        << size.width() << "x" << size.height();
  }

  if (!c.clip.audioCodec && !c.amr) return;
  ASSERT_TRUE(QTest::qWaitFor([&] { return movie->stats().audioPacketsDecoded > 0; }, 10000));
  EXPECT_EQ(movie->stats().audioPacketsSkipped, 0u);

  movie->setMuted(true);
  QTest::qWait(100);  // packets already past the mute check
  const MovieStats muted = movie->stats();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return movie->stats().audioPacketsSkipped > muted.audioPacketsSkipped + 5; }, 10000));
  EXPECT_EQ(movie->stats().audioPacketsDecoded, muted.audioPacketsDecoded);

  // Unmuted at volume 0 is just as silent.
  movie->setMuted(false);
  movie->setVolume(0.0f);
  QTest::qWait(100);
  const MovieStats quiet = movie->stats();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return movie->stats().audioPacketsSkipped > quiet.audioPacketsSkipped + 5; }, 10000));
  EXPECT_EQ(movie->stats().audioPacketsDecoded, quiet.audioPacketsDecoded);
}

INSTANTIATE_TEST_SUITE_P(
    Codecs, MovieDecode,
    ::testing::Values(DecodeCase{{"mpeg4.avi", "mpeg4", nullptr}},
                      DecodeCase{{"h264.mp4", "libx264", nullptr}},
                      DecodeCase{{"mpeg4-aac.mkv", "mpeg4", "aac"}},
                      DecodeCase{{"h264-mulaw.mkv", "libx264", "pcm_mulaw"}},
                      DecodeCase{{"mpeg4-alaw.mkv", "mpeg4", "pcm_alaw"}},
                      DecodeCase{{"mpeg4-amr.3gp", nullptr, nullptr}, true}),
    caseName);

}  // namespace
}  // namespace gw
