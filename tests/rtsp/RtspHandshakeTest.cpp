// The stream-socket client's protocol logic without sockets: reading answers, track addresses,
// the walk and its bound, the log-in answers, and the escaping of camera text.
#include "platform/DiagnosticLog.h"
#include "rtsp/client/RtspAuth.h"
#include "rtsp/client/RtspHandshake.h"
#include "rtsp/client/RtspResponse.h"
#include "rtsp/client/SdpTracks.h"
#include "rtsp/common/TerminalText.h"

#include <gtest/gtest.h>

namespace gw::rtsp {
namespace {

RtspResponse readOne(const std::string& bytes) {
  RtspResponseReader reader;
  reader.append(bytes);
  RtspResponse r;
  EXPECT_EQ(reader.next(r), RtspResponseReader::Result::Response) << bytes;
  return r;
}

std::string answer(int cseq, const std::string& status, const std::string& headers = {}, const std::string& body = {}) {
  return "RTSP/1.0 " + status + "\r\nCSeq: " + std::to_string(cseq) + "\r\n" + headers +
         (body.empty() ? "" : "Content-Length: " + std::to_string(body.size()) + "\r\n") + "\r\n" + body;
}

const std::string kTwoTrackSdp =
    "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=x\r\nt=0 0\r\na=control:*\r\n"
    "m=video 0 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\na=control:stream=0\r\n"
    "m=audio 0 RTP/AVP 0\r\na=control:rtsp://cam/live.sdp/stream=1\r\n";

TEST(RtspResponseReader, AnswersSplitOverReadsBodiesAndInterleavedData) {
  RtspResponseReader reader;
  RtspResponse r;
  const std::string first = answer(1, "200 OK", "Content-Type: application/sdp\r\n", "v=0\r\nm=video 0 RTP/AVP 96\r\n");
  reader.append(first.substr(0, 20));
  EXPECT_EQ(reader.next(r), RtspResponseReader::Result::NeedMore);
  reader.append(first.substr(20, first.size() - 25));
  EXPECT_EQ(reader.next(r), RtspResponseReader::Result::NeedMore);  // the body is not all there
  // The rest of the body, RTP data interleaved on the connection, and a second answer.
  reader.append(first.substr(first.size() - 5) + std::string("$\x01\x00\x03xyz", 7) + answer(2, "404 Not Found"));
  ASSERT_EQ(reader.next(r), RtspResponseReader::Result::Response);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "v=0\r\nm=video 0 RTP/AVP 96\r\n");
  EXPECT_EQ(r.text, first);
  EXPECT_EQ(*r.header("content-type"), "application/sdp");
  ASSERT_EQ(reader.next(r), RtspResponseReader::Result::Response);
  EXPECT_EQ(r.status, 404);
  EXPECT_EQ(r.reason, "Not Found");
  EXPECT_EQ(reader.next(r), RtspResponseReader::Result::NeedMore);
}

TEST(RtspResponseReader, WhatCannotBeReadIsAnErrorNotAnAllocation) {
  std::string manyHeaders = "RTSP/1.0 200 OK\r\n";
  for (int i = 0; i < 65; ++i) manyHeaders += "X-" + std::to_string(i) + ": y\r\n";
  const struct {
    std::string bytes;
    const char* why;
  } cases[] = {
      {"HTTP/1.1 200 OK\r\n\r\n", "RTSP status line"},
      {"RTSP/1.0 2x0 OK\r\n\r\n", "no status code"},
      {"RTSP/1.0 200 OK\r\n" + std::string(17000, 'a'), "longer than 16 KiB"},
      {"RTSP/1.0 200 OK\r\nContent-Length: 2147483648\r\n\r\n", "Content-Length"},
      {"RTSP/1.0 200 OK\r\nContent-Length: 70000\r\n\r\n", "longer than 64 KiB"},
      {"RTSP/1.0 200 OK\r\nContent-Length: -1\r\n\r\n", "Content-Length"},
      {manyHeaders + "\r\n", "64 header lines"},
  };
  for (const auto& c : cases) {
    RtspResponseReader reader;
    reader.append(c.bytes);
    RtspResponse r;
    EXPECT_EQ(reader.next(r), RtspResponseReader::Result::Error) << c.bytes.substr(0, 40);
    EXPECT_NE(reader.error().find(c.why), std::string::npos) << reader.error();
    EXPECT_TRUE(reader.pending().empty());
  }
}

TEST(SdpTracks, ControlsResolveAgainstTheBase) {
  const struct {
    const char* base;
    const char* control;
    const char* url;  // null: unusable
  } cases[] = {
      {"rtsp://cam/live.sdp/", "stream=0", "rtsp://cam/live.sdp/stream=0"},
      {"rtsp://cam/live.sdp", "trackID=1", "rtsp://cam/live.sdp/trackID=1"},
      {"rtsp://cam/live.sdp", "rtsp://cam:554/other/track1", "rtsp://cam:554/other/track1"},
      {"rtsp://cam:8554/live.sdp/", "*", "rtsp://cam:8554/live.sdp/"},
      {"rtsp://cam:8554/live.sdp/", "", "rtsp://cam:8554/live.sdp/"},
      {"rtsp://cam:8554/live.sdp/", "/media/v", "rtsp://cam:8554/media/v"},
      {"rtsp://cam/live.sdp/", "stream=0 RTSP/1.0\r\nX: y", nullptr},
      {"rtsp://cam/live.sdp/", "\x1b]0;x\a", nullptr},
      {"rtsp://cam/live.sdp/", "caf\xc3\xa9", nullptr},
  };
  for (const auto& c : cases) {
    const auto url = resolveControl(c.base, c.control);
    if (c.url == nullptr) EXPECT_FALSE(url.has_value()) << c.control;
    else EXPECT_EQ(url.value_or("(none)"), c.url) << c.base << " + " << c.control;
  }

  const SdpPresentation p = parseSdp(kTwoTrackSdp);
  EXPECT_EQ(p.control, "*");
  ASSERT_EQ(p.tracks.size(), 2u);
  EXPECT_EQ(p.tracks[0].medium, "video");
  EXPECT_EQ(p.tracks[0].control, "stream=0");
  EXPECT_EQ(p.tracks[1].control, "rtsp://cam/live.sdp/stream=1");

  std::string many;
  for (int i = 0; i < 40; ++i) many += "m=video 0 RTP/AVP 96\r\na=control:t" + std::to_string(i) + "\r\n";
  const SdpPresentation capped = parseSdp(many);
  EXPECT_EQ(capped.tracks.size(), kMaxTracks);
  EXPECT_EQ(capped.tracksLeftOut, 40 - kMaxTracks);
  EXPECT_EQ(capped.tracks.back().control, "t15");
}

// Feeds the walk's requests to a scripted camera until it stops; returns the requests made.
std::vector<std::string> walk(RtspHandshake& h, const std::function<std::string(const std::string&, int)>& camera,
                              RtspHandshake::Step* last = nullptr) {
  std::vector<std::string> requests;
  RtspHandshake::Step step = h.start();
  while (!step.request.empty() && requests.size() < 100) {
    requests.push_back(step.request);
    step = h.answer(readOne(camera(step.request, int(requests.size()))));
  }
  if (last) *last = step;
  return requests;
}

TEST(RtspHandshake, SetsUpEveryTrackOnceAtItsAddressThenPlays) {
  RtspHandshake h("rtsp://cam/live.sdp", 6970);
  RtspHandshake::Step last;
  const auto requests = walk(
      h,
      [](const std::string& request, int n) {
        if (request.starts_with("DESCRIBE"))
          return answer(n, "200 OK", "Content-Base: rtsp://cam/live.sdp/\r\n", kTwoTrackSdp);
        return answer(n, "200 OK", "Session: 4711;timeout=60\r\n");
      },
      &last);
  EXPECT_EQ(last.outcome, RtspHandshake::Outcome::Playing);
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[0], "DESCRIBE rtsp://cam/live.sdp RTSP/1.0\r\nCSeq: 1\r\n\r\n");
  EXPECT_EQ(requests[1],
            "SETUP rtsp://cam/live.sdp/stream=0 RTSP/1.0\r\nCSeq: 2\r\n"
            "Transport: RTP/AVP;unicast;client_port=6970-6971\r\n\r\n");
  EXPECT_EQ(requests[2],
            "SETUP rtsp://cam/live.sdp/stream=1 RTSP/1.0\r\nCSeq: 3\r\nSession: 4711\r\n"
            "Transport: RTP/AVP;unicast;client_port=6972-6973\r\n\r\n");
  EXPECT_EQ(requests[3], "PLAY rtsp://cam/live.sdp/ RTSP/1.0\r\nCSeq: 4\r\nSession: 4711\r\n\r\n");
  EXPECT_TRUE(last.request.empty());
  const HandshakeState& s = h.state();
  EXPECT_TRUE(s.isConnect && s.isSetVideoTrack && s.isSetAudioTrack && s.isPlay);
  EXPECT_EQ(s.sessionID, "4711");
  EXPECT_EQ(h.request(kTeardown).value_or(""), "TEARDOWN rtsp://cam/live.sdp/ RTSP/1.0\r\nCSeq: 5\r\nSession: 4711\r\n\r\n");
  EXPECT_FALSE(h.request(0).has_value());
  EXPECT_FALSE(h.request(8).has_value());
}

TEST(RtspHandshake, AnyOtherAnswerEndsTheWalkWithItsReason) {
  const struct {
    std::string describe;  // the answer to DESCRIBE
    std::string setup;     // the answer to every SETUP
    std::size_t requests;
    const char* message;
  } cases[] = {
      {answer(1, "404 Not Found"), "", 1, "the camera answered DESCRIBE with 404 Not Found"},
      {answer(1, "401 Unauthorized", "WWW-Authenticate: Basic realm=\"c\"\r\n"), "", 1, "none was given"},
      {answer(1, "200 OK", {}, "v=0\r\n"), "", 1, "no \"m=\" lines"},
      {answer(1, "200 OK", {}, kTwoTrackSdp), "RTSP/1.0 461 Unsupported Transport\r\n\r\n", 3,
       "the camera answered SETUP with 461 Unsupported Transport"},
      {answer(1, "200 OK", {}, kTwoTrackSdp), answer(2, "200 OK"), 2, "no Session header"},
      {answer(1, "200 OK", {}, kTwoTrackSdp), answer(2, "200 OK", "Session: \x1b[2J\r\n"), 2, "Session identifier"},
      {answer(1, "200 OK", {}, "m=video 0 RTP/AVP 0\r\na=control:a b\r\n"), "", 1, "track 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    RtspHandshake h("rtsp://cam/live.sdp", 6970);
    RtspHandshake::Step last;
    const auto requests = walk(
        h, [&](const std::string& r, int) { return r.starts_with("DESCRIBE") ? c.describe : c.setup; }, &last);
    EXPECT_EQ(requests.size(), c.requests);
    EXPECT_EQ(last.outcome, RtspHandshake::Outcome::Failed);
    EXPECT_NE(last.message.find(c.message), std::string::npos) << last.message;
    EXPECT_FALSE(h.state().isPlay);
    // A late answer after the end moves nothing.
    EXPECT_TRUE(h.answer(readOne(answer(requests.size(), "200 OK"))).request.empty());
  }
}

TEST(RtspHandshake, ACameraThatRefusesUdpIsAskedForRtpOverTheConnection) {
  RtspHandshake h("rtsp://cam/live.sdp", 6970);
  const auto requests = walk(h, [](const std::string& request, int n) {
    if (request.starts_with("DESCRIBE")) return answer(n, "200 OK", {}, kTwoTrackSdp);
    if (request.find("client_port=") != std::string::npos) return answer(n, "461 Unsupported Transport");
    return answer(n, "200 OK", "Session: 9\r\n");
  });
  ASSERT_EQ(requests.size(), 5u);
  EXPECT_NE(requests[1].find("Transport: RTP/AVP;unicast;client_port=6970-6971\r\n"), std::string::npos);
  EXPECT_NE(requests[2].find("SETUP rtsp://cam/live.sdp/stream=0 RTSP/1.0\r\nCSeq: 3\r\n"
                             "Transport: RTP/AVP/TCP;unicast;interleaved=0-1\r\n"),
            std::string::npos)
      << requests[2];
  EXPECT_NE(requests[3].find("Transport: RTP/AVP/TCP;unicast;interleaved=2-3\r\n"), std::string::npos);
  EXPECT_TRUE(h.state().isPlay);
}

TEST(RtspHandshake, AnswersThatDoNotMatchAreCountedNotFollowed) {
  RtspHandshake h("rtsp://cam/live.sdp", 6970);
  h.start();
  RtspHandshake::Step step;
  for (int i = 0; i < 100 && step.outcome == RtspHandshake::Outcome::Waiting; ++i)
    step = h.answer(readOne(answer(99, "200 OK", {}, kTwoTrackSdp)));
  EXPECT_EQ(step.outcome, RtspHandshake::Outcome::Failed);
  EXPECT_EQ(h.requestsSent(), 1);
  // The request bound holds whatever the owner asks for.
  for (int i = 0; i < 100; ++i) h.request(kOptions);
  EXPECT_EQ(h.requestsSent(), RtspHandshake::kMaxRequests);
}

TEST(RtspHandshake, A401IsAnsweredOnceWithTheLogIn) {
  RtspCredentials login(QStringLiteral("admin"), QStringLiteral("s3cret"));
  RtspHandshake h("rtsp://cam/live.sdp", 6970, &login);
  RtspHandshake::Step last;
  const auto requests = walk(
      h, [](const std::string&, int n) { return answer(n, "401 Unauthorized", "WWW-Authenticate: Basic realm=\"c\"\r\n"); },
      &last);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_NE(requests[1].find("CSeq: 2\r\nAuthorization: Basic YWRtaW46czNjcmV0\r\n"), std::string::npos) << requests[1];
  EXPECT_NE(last.message.find("refused the user name and password"), std::string::npos) << last.message;
}

TEST(RtspCredentials, DigestAsTheStandardComputesItAndPreferredOverBasic) {
  // The worked example of RFC 2617, section 3.5.
  RtspCredentials login(QStringLiteral("Mufasa"), QStringLiteral("Circle Of Life"));
  login.setClientNonce("0a4f113b");
  ASSERT_TRUE(login.accept({"Basic realm=\"testrealm@host.com\"",
                            "Digest realm=\"testrealm@host.com\", qop=\"auth,auth-int\", "
                            "nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", opaque=\"5ccc069c403ebaf9f0171e9517f40e41\""}));
  const std::string h = login.authorization("GET", "/dir/index.html");
  EXPECT_NE(h.find("response=\"6629fae49393a05397450978507c4ef1\""), std::string::npos) << h;
  EXPECT_NE(h.find("qop=auth, nc=00000001, cnonce=\"0a4f113b\""), std::string::npos) << h;
  EXPECT_NE(h.find("opaque=\"5ccc069c403ebaf9f0171e9517f40e41\""), std::string::npos) << h;
  EXPECT_NE(login.authorization("GET", "/dir/index.html").find("nc=00000002"), std::string::npos);

  // Without qop (RFC 2069 form) and refusals.
  ASSERT_TRUE(login.accept({"Digest realm=\"r\", nonce=\"n\""}));
  EXPECT_EQ(login.authorization("DESCRIBE", "rtsp://cam/x").find("qop"), std::string::npos);
  EXPECT_FALSE(login.accept({"Digest realm=\"r\", nonce=\"n\", algorithm=SHA-256"}));
  EXPECT_FALSE(login.accept({"Digest realm=\"r\", nonce=\"a\\\"\r\nX: y\""}));
  EXPECT_FALSE(login.accept({"Negotiate"}));
  EXPECT_FALSE(RtspCredentials({}, QStringLiteral("pw")).accept({"Basic realm=\"r\""}));
}

// The shared escaping is tested with it; here what the RTSP clients add: tabs and line ends.
TEST(EscapedForTerminal, CameraTextKeepsOnlyTheLayoutTheClientsAskFor) {
  EXPECT_EQ(escapedForTerminal("\x1b]0;owned\a\xff caf\xc3\xa9"), "\\x1b]0;owned\\x07\\xff caf\xc3\xa9");
  EXPECT_EQ(escapedForTerminal("a\tb\x1b\t\r\n", "\t"), "a\tb\\x1b\t\\x0d\\x0a");
  EXPECT_EQ(escapedLines("RTSP/1.0 200 OK\r\nX: a\rb\x1b\r\n\tc\n"), "RTSP/1.0 200 OK\nX: a\\x0db\\x1b\n\tc\n");
}

TEST(RedactedText, TakesCredentialsOutOfUrlsAndAuthorization) {
  EXPECT_EQ(redactedText(QStringLiteral("Opened URL \"rtsp://admin:secret@10.0.0.5:554/live.sdp\", ok")),
            QStringLiteral("Opened URL \"rtsp://10.0.0.5:554/live.sdp\", ok"));
  EXPECT_EQ(redactedText(QStringLiteral("Authorization: Basic YWRtaW46c2VjcmV0\r\nCSeq: 3")),
            QStringLiteral("Authorization: Basic (hidden)\r\nCSeq: 3"));
  EXPECT_EQ(redactedText(QStringLiteral("no address here")), QStringLiteral("no address here"));
}

}  // namespace
}  // namespace gw::rtsp
