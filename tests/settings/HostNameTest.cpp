// What the host fields accept: a host name or an IP address, nothing that changes which server
// is asked or as whom.
#include "settings/HostName.h"
#include "settings/Utils.h"

#include <gtest/gtest.h>

using gw::isHostNameOrAddress;

TEST(HostField, AcceptsHostNamesAndAddressesOnly) {
  const struct {
    const char* text;
    bool accepted;
  } cases[] = {
      {"192.0.2.60", true},
      {"camera.local", true},
      {"door-2", true},
      {"cam_1.lan.", true},
      {"fe80::1", true},
      {"2001:db8::c0:ffee", true},
      {"[2001:db8::1]", true},
      {"::ffff:192.0.2.1", true},
      {"kamera.bücherei.example", true},
      {"", false},
      {"192.0.2.60:9/x?a=", false},
      {"192.0.2.60:554", false},
      {"user:pw@host", false},
      {"admin@192.0.2.60", false},
      {"http://192.0.2.60", false},
      {"192.0.2.60/live", false},
      {"host name", false},
      {" 192.0.2.60", false},
      {"192.0.2.60\n", false},
      {"host\\name", false},
      {"cam?x", false},
      {"cam#frag", false},
      {"[fe80::1]:80", false},
      {"fe80::1::2", false},
      {"192.0.2.300", false},
      {"-cam", false},
      {"cam..local", false},
      {"a.b.c.123", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isHostNameOrAddress(QString::fromUtf8(c.text)), c.accepted) << c.text;
  EXPECT_FALSE(isHostNameOrAddress(QString(64, 'a') + ".example"));  // a label over 63 characters
  EXPECT_FALSE(gw::hostFieldRefusal().isEmpty());
}

TEST(HostField, AnIpv6HostStandsInBracketsInTheAddresses) {
  using gw::Utils;
  EXPECT_EQ(Utils::getRtspFormatURL("fe80::1", "554"), "rtsp://[fe80::1]:554/live_mpeg4.sdp");
  EXPECT_EQ(Utils::getRtspFormatURL("[fe80::1]", "554"), "rtsp://[fe80::1]:554/live_mpeg4.sdp");
  EXPECT_EQ(Utils::getHttpFormat("2001:db8::1", "80", "u", "p"), "http://u:p@[2001:db8::1]:80/stream.arm");
  EXPECT_EQ(Utils::getRtspFormatURL("192.0.2.1", "554", "u", "p"), "rtsp://u:p@192.0.2.1:554/live_mpeg4.sdp");
}
