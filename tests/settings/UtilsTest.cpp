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

#include "settings/Common.h"
#include "settings/StreamAddress.h"

#include <QUrl>

TEST(StreamAddresses, CredentialsArePercentEncodedAndRoundTrip) {
  const struct {
    const char *url, *user, *password;
  } cases[] = {
      {"rtsp://10.0.0.5:554/live_mpeg4.sdp", "admin", "pw"},
      {"rtsp://relay.example:8554/front/door?tcp", "a b", "p@ss:w/o%rd 1"},
      {"rtsp://[2001:db8::5]:554/s", "user@x", ":/@%"},
  };
  for (const auto& c : cases) {
    const QUrl withAuth(gw::urlWithCredentials(c.url, c.user, c.password), QUrl::StrictMode);
    ASSERT_TRUE(withAuth.isValid()) << c.url;
    EXPECT_EQ(withAuth.userName(QUrl::FullyDecoded), QString(c.user));
    EXPECT_EQ(withAuth.password(QUrl::FullyDecoded), QString(c.password));
    EXPECT_EQ(gw::urlWithoutCredentials(withAuth.toString(QUrl::FullyEncoded)), QString(c.url));
  }
  EXPECT_EQ(gw::urlWithCredentials("rtsp://h:1/x", "", "pw"), "rtsp://h:1/x");
  EXPECT_EQ(gw::urlWithCredentials("rtsp://h:1/x", "u", ""), "rtsp://h:1/x");
}

TEST(StreamAddresses, StoredAddressWinsOverHostAndPortAndNeverCarriesCredentials) {
  gw::Common::setURLFoeCamIndex(3, "10.0.0.7");
  gw::Common::setPortForCamIndex(3, "554");
  EXPECT_EQ(gw::streamAddressForCamIndex(3).url, "rtsp://10.0.0.7:554/live_mpeg4.sdp");
  gw::Common::setStreamURLForCamIndex(3, "rtsp://old:secret@relay.example:8554/frontdoor");
  EXPECT_EQ(gw::streamAddressForCamIndex(3).url, "rtsp://relay.example:8554/frontdoor");
  gw::Common::setStreamURLForCamIndex(3, "");
  EXPECT_EQ(gw::streamAddressForCamIndex(3).url, "rtsp://10.0.0.7:554/live_mpeg4.sdp");
}
