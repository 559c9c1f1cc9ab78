// The simulator's RTSP side as the program's users meet it: Debian's ffmpeg and ffprobe over
// UDP and over TCP with the "?tcp" address, a frame whose send timestamp is current, several
// clients of one camera, sender reports, stopping and restarting, and --rtsp-auth.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "CamsimProcess.h"
#include "child_process.h"
#include "rtsp_interleaved_client.h"

namespace gw::test {
namespace {

using namespace std::chrono_literals;

std::int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

class CamsimRtsp : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { cams_ = new CamsimProcess(CamsimOptions{.cameras = 3}); }
  static void TearDownTestSuite() {
    delete cams_;
    cams_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(cams_->ready()) << cams_->error(); }

  static CamsimProcess* cams_;
};
CamsimProcess* CamsimRtsp::cams_ = nullptr;

struct TransportCase {
  const char* name;
  bool forceTcp;  // -rtsp_transport tcp; without it ffmpeg sets up UDP even for "?tcp"
};

class CamsimTransports : public CamsimRtsp, public ::testing::WithParamInterface<TransportCase> {};

TEST_P(CamsimTransports, FfprobeFindsMpeg4VideoAndAmrAudio) {
  std::vector<std::string> args = {GRIDWATCH_FFPROBE, "-v", "error", "-show_entries",
                                   "stream=codec_name,width,height,sample_rate", "-of", "compact"};
  if (GetParam().forceTcp) args.insert(args.end(), {"-rtsp_transport", "tcp"});
  args.push_back(cams_->rtspUrl(1, true, true));
  std::string output;
  ASSERT_EQ(runProgram(args, 30s, &output), 0) << output;
  EXPECT_NE(output.find("codec_name=mpeg4|width=640|height=480"), std::string::npos) << output;
  EXPECT_NE(output.find("codec_name=amr_nb|sample_rate=8000"), std::string::npos) << output;
}

INSTANTIATE_TEST_SUITE_P(Transports, CamsimTransports,
                         ::testing::Values(TransportCase{"tcp", true}, TransportCase{"udp", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Decoded frames, full size and scaled to a wall tile, carry a send timestamp that the stamp
// tool reads back as the wall clock of a few moments ago. The bound is what tells a current
// stamp from a wrong clock or a frozen strip, not a latency figure (bench/ measures that):
// with the whole suite running at once ffmpeg's backlog alone has reached 1.1 s.
TEST_F(CamsimRtsp, DecodedFramesCarryACurrentSendTimestamp) {
  const auto dir = std::filesystem::temp_directory_path() / ("camsim-stamp-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string full = (dir / "full.png").string();
  const std::string tile = (dir / "tile.png").string();
  std::string output;
  // A short analysis (1 s) keeps ffmpeg's backlog from start-up small, so that the last of
  // 100 frames (4 s) is a live one.
  ASSERT_EQ(runProgram({GRIDWATCH_FFMPEG, "-nostdin", "-v", "error", "-analyzeduration", "1000000",
                        "-rtsp_transport", "tcp", "-i", cams_->rtspUrl(2, true, true), "-frames:v", "100", "-update", "1",
                        "-y", full, "-vf", "scale=200:150", "-frames:v", "100", "-update", "1",
                        "-y", tile},
                       40s, &output),
            0)
      << output;
  for (const std::string& picture : {full, tile}) {
    // The picture's own write time is when ffmpeg decoded that frame; the end of the ffmpeg
    // process can come much later on a loaded machine.
    struct stat info {};
    ASSERT_EQ(::stat(picture.c_str(), &info), 0) << picture;
    const std::int64_t written = std::int64_t(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
    ASSERT_EQ(runProgram({GRIDWATCH_CAMSIM_STAMP, picture}, 10s, &output), 0) << picture << output;
    const std::int64_t stamp = std::strtoll(output.c_str(), nullptr, 10);
    EXPECT_LT(std::llabs(written - stamp), 3000) << picture << ": " << output;
  }
  std::filesystem::remove_all(dir);
}

// Two clients at once, one over TCP and one over UDP, are both served by the one camera.
TEST_F(CamsimRtsp, TwoClientsOfOneCameraBothReceive) {
  ChildProcess tcp({GRIDWATCH_FFMPEG, "-nostdin", "-v", "error", "-rtsp_transport", "tcp", "-i",
                    cams_->rtspUrl(3, true, true), "-frames:v", "75", "-f", "null", "-"});
  ChildProcess udp({GRIDWATCH_FFMPEG, "-nostdin", "-v", "error", "-i", cams_->rtspUrl(3), "-frames:v",
                    "75", "-f", "null", "-"});
  ASSERT_TRUE(tcp.started() && udp.started());
  EXPECT_TRUE(cams_->waitForClients(3, [](const CamsimClients& c) { return c.rtsp == 2; }, 20s));
  EXPECT_EQ(tcp.wait(40s), 0) << tcp.output();
  EXPECT_EQ(udp.wait(40s), 0) << udp.output();
  EXPECT_TRUE(cams_->waitForClients(3, [](const CamsimClients& c) { return c.rtsp == 0; }, 10s));
}

// Clients that vanish mid-stream without a TEARDOWN (the connection reset with data still
// unread, as a killed player leaves it), many at once on every camera: the simulator's
// streaming threads then fail to send while the main loop sees the hang-up, which once
// crashed it. Afterwards it still serves.
TEST_F(CamsimRtsp, SurvivesClientsDroppedMidStream) {
  const auto until = std::chrono::steady_clock::now() + 3s;
  int dropped = 0;
  while (std::chrono::steady_clock::now() < until) {
    std::vector<std::unique_ptr<RtspInterleavedClient>> round;
    for (int camera = 1; camera <= 3; ++camera)
      for (int k = 0; k < 3; ++k) {
        auto client = std::make_unique<RtspInterleavedClient>(cams_->port(camera));
        std::string why;
        ASSERT_TRUE(client->play(cams_->rtspUrl(camera), &why)) << "after " << dropped << ": " << why;
        round.push_back(std::move(client));
      }
    for (auto& client : round) ASSERT_TRUE(client->next(2s)) << "after " << dropped;
    dropped += static_cast<int>(round.size());
  }
  RtspInterleavedClient after(cams_->port(1));
  std::string why;
  ASSERT_TRUE(after.play(cams_->rtspUrl(1), &why)) << why;
  EXPECT_TRUE(after.next(5s));
}

std::uint32_t be32(const std::vector<std::uint8_t>& d, std::size_t at) {
  return (std::uint32_t{d[at]} << 24) | (std::uint32_t{d[at + 1]} << 16) |
         (std::uint32_t{d[at + 2]} << 8) | d[at + 3];
}

// Over the RTSP connection itself: video frames with advancing RTP timestamps (one per frame,
// 90 kHz at 25 fps), audio packets, and RTCP sender reports that carry the wall clock.
TEST_F(CamsimRtsp, InterleavedPlaybackHasAdvancingTimestampsAndSenderReports) {
  RtspInterleavedClient client(cams_->port(1));
  ASSERT_TRUE(client.connected());
  std::string why;
  ASSERT_TRUE(client.play(cams_->rtspUrl(1, false, true), &why)) << why;

  std::vector<std::uint32_t> frameTimes;
  int audioPackets = 0;
  std::optional<std::int64_t> reportAgeMs;
  const auto deadline = std::chrono::steady_clock::now() + 15s;
  while (std::chrono::steady_clock::now() < deadline &&
         (frameTimes.size() < 50 || !reportAgeMs || audioPackets == 0)) {
    const auto packet = client.next(5s);
    ASSERT_TRUE(packet) << "the stream stopped";
    const auto& d = packet->data;
    if (packet->channel == 0 && d.size() >= 12 && (d[1] & 0x80))  // marker: last of a frame
      frameTimes.push_back(be32(d, 4));
    if (packet->channel == 2 && d.size() >= 12) ++audioPackets;
    if ((packet->channel == 1 || packet->channel == 3) && d.size() >= 16 && d[1] == 200) {
      const double ntp = be32(d, 8) + be32(d, 12) / 4294967296.0;
      const double unixMs = (ntp - 2208988800.0) * 1000.0;
      reportAgeMs = static_cast<std::int64_t>(static_cast<double>(nowMs()) - unixMs);
    }
  }
  ASSERT_GE(frameTimes.size(), 50u);
  for (std::size_t i = 1; i < frameTimes.size(); ++i) {
    const std::uint32_t step = frameTimes[i] - frameTimes[i - 1];
    EXPECT_GT(step, 1800u) << "frame " << i;  // 3600 per frame; never the same stamp twice
    EXPECT_LT(step, 3600u * 10) << "frame " << i;
  }
  EXPECT_GT(audioPackets, 0);
  ASSERT_TRUE(reportAgeMs) << "no RTCP sender report";
  EXPECT_LT(std::llabs(*reportAgeMs), 2000) << "sender report clock is off";
}

// The hand-written client's handshake: SETUP of "trackID=0" and "trackID=1" with UDP client
// ports, the session identifier sent back as read (a blank after the colon, ";timeout=60"
// kept), PLAY; RTP then arrives at the client port.
TEST_F(CamsimRtsp, AnswersATrackIdHandshakeWithUdpClientPorts) {
  const int udp = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(udp, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  socklen_t length = sizeof a;
  ::getsockname(udp, reinterpret_cast<sockaddr*>(&a), &length);
  const int clientPort = ntohs(a.sin_port);
  const std::string ports = "client_port=" + std::to_string(clientPort) + "-" + std::to_string(clientPort + 1);

  RtspInterleavedClient rtsp(cams_->port(3));
  const std::string url = cams_->rtspUrl(3);
  const auto describe = rtsp.request("DESCRIBE", url);
  ASSERT_TRUE(describe && describe->status == 200);
  const auto video = rtsp.request("SETUP", url + "/trackID=0", {"Transport: RTP/AVP;unicast;" + ports});
  ASSERT_TRUE(video);
  ASSERT_EQ(video->status, 200);
  ASSERT_TRUE(video->headers.count("session"));
  const std::string session = " " + video->headers.at("session") + ";timeout=60";
  const auto audio = rtsp.request("SETUP", url + "/trackID=1",
                                  {"Session: " + session, "Transport: RTP/AVP;unicast;" + ports});
  ASSERT_TRUE(audio);
  EXPECT_EQ(audio->status, 200);
  const auto play = rtsp.request("PLAY", url, {"Session: " + session});
  ASSERT_TRUE(play);
  EXPECT_EQ(play->status, 200);

  timeval timeout{5, 0};
  ::setsockopt(udp, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  std::uint8_t packet[2048];
  const ssize_t n = ::recv(udp, packet, sizeof packet, 0);
  EXPECT_GT(n, 12) << "no RTP at the client port";
  if (n > 12) {
    EXPECT_EQ(packet[0] >> 6, 2) << "RTP version";
  }
  ::close(udp);
  const auto teardown = rtsp.request("TEARDOWN", url, {"Session: " + session});
  EXPECT_TRUE(teardown && teardown->status == 200);
}

TEST_F(CamsimRtsp, StoppedStreamEndsSessionsUntilStartedAgain) {
  RtspInterleavedClient playing(cams_->port(2));
  std::string why;
  ASSERT_TRUE(playing.play(cams_->rtspUrl(2), &why)) << why;
  ASSERT_TRUE(playing.next(5s));

  ASSERT_TRUE(cams_->stopStream(2));
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  bool ended = false;
  while (!ended && std::chrono::steady_clock::now() < deadline) ended = !playing.next(1s);
  EXPECT_TRUE(ended) << "the playing client was not cut off";
  RtspInterleavedClient refused(cams_->port(2));
  const auto describe = refused.request("DESCRIBE", cams_->rtspUrl(2), {"Accept: application/sdp"});
  ASSERT_TRUE(describe);
  EXPECT_EQ(describe->status, 404);
  EXPECT_FALSE(cams_->clients(2)->streaming);

  ASSERT_TRUE(cams_->startStream(2));
  RtspInterleavedClient again(cams_->port(2));
  ASSERT_TRUE(again.play(cams_->rtspUrl(2), &why)) << why;
  EXPECT_TRUE(again.next(5s));
}

TEST(CamsimRtspAuth, DemandsTheCredentialsWhenAsked) {
  CamsimProcess cams(CamsimOptions{.cameras = 1, .user = "joe", .password = "s3cret", .rtspAuth = true});
  ASSERT_TRUE(cams.ready()) << cams.error();
  std::string output;
  EXPECT_NE(runProgram({GRIDWATCH_FFPROBE, "-v", "error", cams.rtspUrl(1)}, 30s, &output), 0);
  EXPECT_NE(output.find("401"), std::string::npos) << output;
  EXPECT_EQ(runProgram({GRIDWATCH_FFPROBE, "-v", "error", "-rtsp_transport", "tcp",
                        cams.rtspUrl(1, true, true)},
                       30s, &output),
            0)
      << output;
}

}  // namespace
}  // namespace gw::test
