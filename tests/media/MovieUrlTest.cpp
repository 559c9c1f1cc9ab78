// Which addresses a movie accepts, decided without any network.
#include <QUrl>
#include <gtest/gtest.h>

#include "media/Movie.h"

namespace gw {
namespace {

struct UrlCase {
  const char* url;
  bool accepted;
};

class CanInitWithUrl : public ::testing::TestWithParam<UrlCase> {};

TEST_P(CanInitWithUrl, DecidesFromTheAddressAlone) {
  const UrlCase c = GetParam();
  EXPECT_EQ(Movie::canInitWithURL(QUrl(QString::fromUtf8(c.url))), c.accepted) << c.url;
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, CanInitWithUrl,
    ::testing::Values(UrlCase{"rtsp://192.0.2.10:554/live_mpeg4.sdp", true},
                      UrlCase{"rtsp://admin:secret@cam.local/live_mpeg4.sdp", true},
                      UrlCase{"RTSP://CAM.LOCAL/live", true},
                      UrlCase{"rtsps://cam.local:322/live", true},
                      UrlCase{"http://127.0.0.1:8080/video.ts", true},
                      UrlCase{"https://cam.local/video", true},
                      UrlCase{"file:///tmp/clip.mp4", true},
                      UrlCase{"", false},
                      UrlCase{"rtsp://", false},
                      UrlCase{"rtsp:///live_mpeg4.sdp", false},
                      UrlCase{"rtsp://:554/live", false},
                      UrlCase{"rtsp://cam.local:99999/live", false},
                      UrlCase{"ftp://cam.local/video", false},
                      UrlCase{"udp://239.0.0.1:1234", false},
                      UrlCase{"live_mpeg4.sdp", false},
                      UrlCase{"/tmp/clip.mp4", false},
                      UrlCase{"file:///tmp/", false},
                      UrlCase{"file://", false}));

TEST(MovieWithUrl, RefusesWhatCanInitRefusesAndStartsConnectingOtherwise) {
  EXPECT_EQ(Movie::movieWithURL(QUrl("ftp://cam.local/x")), nullptr);
  // Port 9 (discard) on loopback: nothing listens there, the worker just keeps retrying.
  const auto movie = Movie::movieWithURL(QUrl("rtsp://127.0.0.1:9/live_mpeg4.sdp"));
  ASSERT_NE(movie, nullptr);
  EXPECT_EQ(movie->state(), MovieState::Connecting);
  EXPECT_EQ(movie->url(), QUrl("rtsp://127.0.0.1:9/live_mpeg4.sdp"));
  EXPECT_FALSE(movie->muted());
  EXPECT_FLOAT_EQ(movie->volume(), 1.0f);
  movie->setVolume(1.5f);
  EXPECT_FLOAT_EQ(movie->volume(), 1.0f);
  movie->setVolume(-0.5f);
  EXPECT_FLOAT_EQ(movie->volume(), 0.0f);
}

}  // namespace
}  // namespace gw
