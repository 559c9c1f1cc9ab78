#include "platform/DiagnosticLog.h"
#include "platform/ResourceFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(DiagnosticLog, RedactUrlRemovesUserInformation) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"rtsp://admin:secret@10.1.2.3:80/live_mpeg4.sdp", "rtsp://10.1.2.3:80/live_mpeg4.sdp"},
      {"http://u:p@host:8080/stream.arm", "http://host:8080/stream.arm"},
      {"rtsp://u:p@ss@host:1/x", "rtsp://host:1/x"},          // "@" inside the password
      {"rtsp://u:pa/ss@host:1/x?tcp", "rtsp://host:1/x?tcp"},  // "/" inside the password
      {"rtsp://u:p:q@host", "rtsp://host"},
      {"rtsp://host:554/live_mpeg4.sdp", "rtsp://host:554/live_mpeg4.sdp"},
      {"not a url", "not a url"},
  };
  for (const auto& c : cases) EXPECT_EQ(gw::redactUrl(c.in), QString(c.out)) << c.in;
}

TEST(ResourceFolder, EnvironmentOverridesTheLookup) {
  setenv("GRIDWATCH_RESOURCES", "/tmp/some/where/", 1);
  EXPECT_EQ(gw::resourceFolder(), "/tmp/some/where");
  EXPECT_EQ(gw::resourcePath("Config.txt"), "/tmp/some/where/Config.txt");
}
