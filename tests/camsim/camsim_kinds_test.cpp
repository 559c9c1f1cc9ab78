// The stream kinds the simulator serves, as Debian's ffprobe and ffmpeg meet them: each codec
// and audio kind decodes with the right codecs, its key frames come at the interval asked for
// and its pictures carry a readable send timestamp; Basic and Digest refuse a client without
// the credentials (a password with "@:/%" and a blank) and let it in with them; a UDP-only or
// TCP-only camera refuses the other transport with 461; another path is served at its place.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>

#include "CamsimProcess.h"
#include "child_process.h"
#include "rtsp_interleaved_client.h"

namespace gw::test {
namespace {

using namespace std::chrono_literals;

struct StreamKind {
  const char* name;
  CamsimOptions options;
  const char* video;  // ffprobe's codec_name
  const char* audio;  // "" when there is no audio track
  int keyFrameSpacing;
};

class CamsimStreamKinds : public ::testing::TestWithParam<StreamKind> {};

// Distances between consecutive key frames of stream 0 in ffprobe's compact packet lines.
std::vector<int> keyFrameDistances(const std::string& probe) {
  std::vector<int> distances;
  std::istringstream lines(probe);
  int sinceKey = -1;
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("packet|stream_index=0|")) continue;
    if (line.find("flags=K") != std::string::npos) {
      if (sinceKey >= 0) distances.push_back(sinceKey);
      sinceKey = 0;
    }
    if (sinceKey >= 0) ++sinceKey;
  }
  return distances;
}

TEST_P(CamsimStreamKinds, DecodesWithItsCodecsKeyFrameIntervalAndSendTimestamp) {
  const StreamKind& kind = GetParam();
  CamsimProcess cams(kind.options);
  ASSERT_TRUE(cams.ready()) << cams.error();
  const std::string url = cams.rtspUrl(1, true, true);

  // The probe and a picture grab at once: two clients of the one pipeline. The grab may join
  // between key frames, so its last picture lies past the next one.
  const auto picture = std::filesystem::temp_directory_path() /
                       ("camsim-kind-" + std::to_string(getpid()) + "-" + kind.name + ".png");
  ChildProcess prober({GRIDWATCH_FFPROBE, "-v", "error", "-rtsp_transport", "tcp", "-show_entries",
                       "stream=index,codec_name,width,height:packet=stream_index,flags", "-of",
                       "compact", "-read_intervals", "%+3", url});
  ChildProcess grabber({GRIDWATCH_FFMPEG, "-nostdin", "-v", "error", "-rtsp_transport", "tcp", "-i",
                        url, "-frames:v", std::to_string(kind.keyFrameSpacing + 10), "-update", "1",
                        "-y", picture.string()});
  ASSERT_EQ(prober.wait(30s), 0) << prober.output();
  ASSERT_EQ(grabber.wait(30s), 0) << grabber.output();
  const std::string& probe = prober.output();
  const std::string video = "stream|index=0|codec_name=" + std::string(kind.video) + "|width=" +
                            std::to_string(kind.options.width) +
                            "|height=" + std::to_string(kind.options.height);
  EXPECT_NE(probe.find(video), std::string::npos) << probe;
  if (*kind.audio)
    EXPECT_NE(probe.find("stream|index=1|codec_name=" + std::string(kind.audio)), std::string::npos) << probe;
  else
    EXPECT_EQ(probe.find("stream|index=1"), std::string::npos) << probe;
  // Three seconds hold at least one whole interval of up to a second, wherever the probe joined.
  const std::vector<int> distances = keyFrameDistances(probe);
  ASSERT_GE(distances.size(), 1u) << probe;
  for (const int d : distances) EXPECT_EQ(d, kind.keyFrameSpacing);

  std::string output;
  EXPECT_EQ(runProgram({GRIDWATCH_CAMSIM_STAMP, picture.string()}, 10s, &output), 0) << output;
  std::filesystem::remove(picture);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, CamsimStreamKinds,
    ::testing::Values(
        StreamKind{"h264_aac", {.codec = "h264", .audio = "aac", .gop = 10}, "h264", "aac", 10},
        StreamKind{"h265_pcmu", {.codec = "h265", .audio = "pcmu", .gop = 7}, "hevc", "pcm_mulaw", 7},
        StreamKind{"mjpeg_pcma", {.codec = "mjpeg", .audio = "pcma"}, "mjpeg", "pcm_alaw", 1},
        StreamKind{"h264_bframes_opus", {.codec = "h264", .audio = "opus", .gop = 10, .extraArgs = {"--bframes", "2"}},
                   "h264", "opus", 10},
        StreamKind{"mpeg4_silent", {.codec = "mpeg4", .audio = "none", .gop = 12}, "mpeg4", "", 12},
        StreamKind{"h264_1080p30", {.width = 1920, .height = 1080, .fps = 30, .codec = "h264"},
                   "h264", "amr_nb", 30}),
    [](const auto& info) { return std::string(info.param.name); });

struct Probe {
  const char* transport;  // -rtsp_transport, or "" for ffmpeg's own choice (UDP, then TCP)
  bool credentials;
  const char* path;  // nullptr: the camera's own
  bool plays;
  const char* refusal;  // in ffprobe's output when it does not play
};

struct AccessCase {
  const char* name;
  CamsimOptions options;
  const char* challenge;  // the scheme of DESCRIBE's 401, or nullptr when it is answered
  std::vector<Probe> probes;
};

class CamsimAccess : public ::testing::TestWithParam<AccessCase> {};

TEST_P(CamsimAccess, RefusesAndAdmitsAsACameraDoes) {
  const AccessCase& c = GetParam();
  CamsimProcess cams(c.options);
  ASSERT_TRUE(cams.ready()) << cams.error();

  RtspInterleavedClient bare(cams.port(1));
  const auto describe = bare.request("DESCRIBE", cams.rtspUrl(1), {"Accept: application/sdp"});
  ASSERT_TRUE(describe);
  if (c.challenge) {
    EXPECT_EQ(describe->status, 401);
    const auto scheme = describe->headers.find("www-authenticate");
    ASSERT_NE(scheme, describe->headers.end());
    EXPECT_TRUE(scheme->second.starts_with(c.challenge)) << scheme->second;
  } else {
    EXPECT_EQ(describe->status, 200);
  }

  // Every probe at once; each is a client of its own.
  std::vector<std::unique_ptr<ChildProcess>> running;
  std::vector<std::string> urls;
  for (const Probe& p : c.probes) {
    std::string url = cams.rtspUrl(1, p.credentials);
    if (p.path) url = url.substr(0, url.rfind(':')) + ":" + std::to_string(cams.port(1)) + "/" + p.path;
    std::vector<std::string> args = {GRIDWATCH_FFPROBE, "-v", "error"};
    if (*p.transport) args.insert(args.end(), {"-rtsp_transport", p.transport});
    args.push_back(url);
    running.push_back(std::make_unique<ChildProcess>(args));
    urls.push_back(url + " transport=" + p.transport);
  }
  for (std::size_t i = 0; i < running.size(); ++i) {
    const Probe& p = c.probes[i];
    const int status = running[i]->wait(30s);
    const std::string& output = running[i]->output();
    SCOPED_TRACE(urls[i]);
    if (p.plays) {
      EXPECT_EQ(status, 0) << output;
    } else {
      EXPECT_NE(status, 0) << output;
      EXPECT_NE(output.find(p.refusal), std::string::npos) << output;
    }
  }
}

const char* const kOddPassword = "p@ss:w/rd% x";

INSTANTIATE_TEST_SUITE_P(
    Access, CamsimAccess,
    ::testing::Values(
        AccessCase{"basic",
                   {.user = "joe", .password = kOddPassword, .rtspAuth = true},
                   "Basic",
                   {{"tcp", false, nullptr, false, "401"}, {"tcp", true, nullptr, true, ""},
                    {"udp", true, nullptr, true, ""}}},
        AccessCase{"digest",
                   {.user = "joe", .password = kOddPassword, .rtspAuth = true, .digestAuth = true},
                   "Digest",
                   {{"tcp", false, nullptr, false, "401"}, {"tcp", true, nullptr, true, ""},
                    {"udp", true, nullptr, true, ""}}},
        // Passwords are not ASCII everywhere; the simulator takes them whatever the locale.
        AccessCase{"non_ascii_password",
                   {.user = "jö", .password = "pässwörd€", .rtspAuth = true, .digestAuth = true},
                   "Digest",
                   {{"tcp", false, nullptr, false, "401"}, {"tcp", true, nullptr, true, ""}}},
        AccessCase{"udp_only",
                   {.transport = "udp"},
                   nullptr,
                   {{"tcp", false, nullptr, false, "461"}, {"udp", false, nullptr, true, ""}}},
        AccessCase{"tcp_only",
                   {.transport = "tcp"},
                   nullptr,
                   {{"udp", false, nullptr, false, "461"}, {"tcp", false, nullptr, true, ""},
                    {"", false, nullptr, true, ""}}},
        AccessCase{"other_path",
                   {.path = "cam/1/main"},
                   nullptr,
                   {{"tcp", false, nullptr, true, ""}, {"udp", false, "cam/1/main/", true, ""},
                    {"tcp", false, "live_mpeg4.sdp", false, "404"}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gw::test

namespace gw::test {
namespace {

// Two presentations per camera (--sub-size): each decodes with its own codec and size, has its
// own sound or none, keeps its key frames a second apart and carries the send timestamp; the
// control port tells which of them each client plays.
TEST(CamsimTwoStreams, ServesMainAndSubEachAsAskedAndCountsTheirClients) {
  CamsimProcess cams({.codec = "h264", .audio = "aac", .subSize = "320x180", .subCodec = "mpeg4", .subAudio = "none"});
  ASSERT_TRUE(cams.ready()) << cams.error();
  const struct {
    std::string url;
    const char* video;
    int width, height;
    const char* audio;  // "" for none
  } streams[] = {{cams.rtspUrl(1), "h264", 640, 480, "aac"}, {cams.subRtspUrl(1), "mpeg4", 320, 180, ""}};
  for (const auto& s : streams) {
    const auto picture = std::filesystem::temp_directory_path() /
                         ("camsim-two-" + std::to_string(getpid()) + "-" + s.video + ".png");
    ChildProcess prober({GRIDWATCH_FFPROBE, "-v", "error", "-rtsp_transport", "tcp", "-show_entries",
                         "stream=index,codec_name,width,height:packet=stream_index,flags", "-of", "compact",
                         "-read_intervals", "%+3", s.url});
    ChildProcess grabber({GRIDWATCH_FFMPEG, "-nostdin", "-v", "error", "-rtsp_transport", "tcp", "-i", s.url,
                          "-frames:v", "35", "-update", "1", "-y", picture.string()});
    ASSERT_EQ(prober.wait(30s), 0) << prober.output();
    ASSERT_EQ(grabber.wait(30s), 0) << grabber.output();
    const std::string& probe = prober.output();
    EXPECT_NE(probe.find("stream|index=0|codec_name=" + std::string(s.video) + "|width=" + std::to_string(s.width) +
                         "|height=" + std::to_string(s.height)),
              std::string::npos)
        << probe;
    EXPECT_EQ(probe.find("stream|index=1") != std::string::npos, *s.audio != 0) << probe;
    for (const int d : keyFrameDistances(probe)) EXPECT_EQ(d, 25) << s.url;
    std::string output;
    EXPECT_EQ(runProgram({GRIDWATCH_CAMSIM_STAMP, picture.string()}, 10s, &output), 0) << output;
    std::filesystem::remove(picture);
  }

  ChildProcess subViewer({GRIDWATCH_FFMPEG, "-nostdin", "-v", "error", "-rtsp_transport", "tcp", "-i",
                          cams.subRtspUrl(1), "-t", "20", "-f", "null", "-"});
  EXPECT_TRUE(cams.waitForClients(1, [](const CamsimClients& c) { return c.sub == 1 && c.main == 0; }, 15s));
  ChildProcess mainViewer({GRIDWATCH_FFMPEG, "-nostdin", "-v", "error", "-rtsp_transport", "tcp", "-i",
                           cams.rtspUrl(1), "-t", "20", "-f", "null", "-"});
  EXPECT_TRUE(cams.waitForClients(1, [](const CamsimClients& c) { return c.sub == 1 && c.main == 1; }, 15s));
}

}  // namespace
}  // namespace gw::test
