#include "settings/Utils.h"

#include <gtest/gtest.h>

using gw::Utils;

TEST(CameraAddresses, CredentialsOnlyWhenBothAreSetAndNothingEscaped) {
  const struct {
    const char *host, *port, *user, *password, *rtsp, *http;
  } cases[] = {
      {"10.0.0.5", "80", "admin", "pw", "rtsp://admin:pw@10.0.0.5:80/live_mpeg4.sdp",
       "http://admin:pw@10.0.0.5:80/stream.arm"},
      {"10.0.0.5", "80", "", "pw", "rtsp://10.0.0.5:80/live_mpeg4.sdp", "http://10.0.0.5:80/stream.arm"},
      {"10.0.0.5", "80", "admin", "", "rtsp://10.0.0.5:80/live_mpeg4.sdp", "http://10.0.0.5:80/stream.arm"},
      {"cam.local", "", "", "", "rtsp://cam.local:/live_mpeg4.sdp", "http://cam.local:/stream.arm"},
      {"h", "1", "a:b", "c@d/e", "rtsp://a:b:c@d/e@h:1/live_mpeg4.sdp", "http://a:b:c@d/e@h:1/stream.arm"},
      {" h ", "1", "u", "p", "rtsp://u:p@ h :1/live_mpeg4.sdp", "http://u:p@ h :1/stream.arm"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utils::getRtspFormatURL(c.host, c.port, c.user, c.password), QString(c.rtsp)) << c.rtsp;
    EXPECT_EQ(Utils::getHttpFormat(c.host, c.port, c.user, c.password), QString(c.http)) << c.http;
  }
  EXPECT_EQ(Utils::getRtspFormatURL("10.0.0.5", "80"), "rtsp://10.0.0.5:80/live_mpeg4.sdp");
}
