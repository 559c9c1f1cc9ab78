// The stream-socket client's request texts and its walk over response text, without sockets.
#include "rtsp/client/RtspHandshake.h"
#include "rtsp/common/RedactedText.h"

#include <gtest/gtest.h>

namespace gw::rtsp {
namespace {

const RequestValues kValues{"rtsp://cam:554/live_mpeg4.sdp", " 4711;timeout=60", 6970};

TEST(RequestText, EveryCodeByteForByte) {
  const struct {
    int code;
    const char* text;
  } cases[] = {
      {1, "DESCRIBE rtsp://cam:554/live_mpeg4.sdp RTSP/1.0\r\nCSeq: 1\r\n\r\n"},
      {2, "SETUP rtsp://cam:554/live_mpeg4.sdp/trackID=0 RTSP/1.0\r\nCSeq: 2\r\n"
          "Transport: RTP/AVP;unicast;client_port=6970-6971\r\n\r\n"},
      {3, "SETUP rtsp://cam:554/live_mpeg4.sdp/trackID=1 RTSP/1.0\r\nCSeq: 3\r\nSession:  4711;timeout=60\r\n"
          "Transport: RTP/AVP;unicast;client_port=6970-6971\r\n\r\n"},
      {4, "PLAY rtsp://cam:554/live_mpeg4.sdp RTSP/1.0\r\nCSeq: 4\r\nSession:  4711;timeout=60\r\n\r\n"},
      {5, "PAUSE rtsp://cam:554/live_mpeg4.sdp RTSP/1.0\r\nCSeq: 5\r\nSession:  4711;timeout=60\r\n\r\n"},
      {6, "TEARDOWN rtsp://cam:554/live_mpeg4.sdp RTSP/1.0\r\nCSeq: 6\r\nSession:  4711;timeout=60\r\n\r\n"},
      {7, "OPTIONS rtsp://cam:554/live_mpeg4.sdp RTSP/1.0\r\nCSeq: 7\r\nSession:  4711;timeout=60\r\n\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    ASSERT_TRUE(requestText(c.code, kValues).has_value());
    EXPECT_EQ(*requestText(c.code, kValues), c.text);
  }
  for (int code : {0, 8, -1, 100}) EXPECT_FALSE(requestText(code, kValues).has_value()) << code;
}

TEST(NextCommand, FollowsTheFlagTable) {
  const struct {
    bool connect, video, audio, play;
    int next;
  } cases[] = {
      {false, false, false, false, kNone},      {true, false, false, false, kSetupTrack0},
      {true, false, false, true, kSetupTrack0}, {false, true, false, false, kSetupTrack1},
      {true, true, false, true, kSetupTrack1},  {true, true, true, false, kPlay},
      {false, true, true, false, kPlay},        {true, true, true, true, kNone},
      {true, false, true, false, kNone},
  };
  for (const auto& c : cases) {
    HandshakeState s{c.connect, c.audio, c.video, c.play, {}};
    EXPECT_EQ(nextCommandFor(s), c.next) << c.connect << c.video << c.audio << c.play;
  }
}

TEST(ParseResponse, WalksAWholeHandshake) {
  HandshakeState s;
  std::string in = "RTSP/1.0 200 OK\r\nCSeq: 1\r\nContent-Length: 10\r\n\r\n";
  EXPECT_EQ(parseResponse(in, s).nextCommand, kSetupTrack0);
  EXPECT_TRUE(s.isConnect);
  EXPECT_TRUE(in.empty());

  // The SDP body in a later read: no flag moves, SETUP of track 0 again.
  in = "v=0\r\nm=video 0 RTP/AVP 96\r\n";
  EXPECT_EQ(parseResponse(in, s).nextCommand, kSetupTrack0);
  EXPECT_FALSE(in.empty());
  in.clear();

  in = "RTSP/1.0 200 OK\r\nCSeq: 2\r\nSession: 4711;timeout=60\r\nTransport: x\r\n\r\n";
  const WalkResult setup0 = parseResponse(in, s);
  EXPECT_EQ(setup0.nextCommand, kSetupTrack1);
  EXPECT_TRUE(setup0.sessionTaken);
  EXPECT_TRUE(s.isSetVideoTrack);
  EXPECT_EQ(s.sessionID, " 4711;timeout=60");
  EXPECT_TRUE(in.empty());

  in = "RTSP/1.0 200 OK\r\nCSeq: 3\r\nSession: 4711;timeout=60\r\n\r\n";
  EXPECT_EQ(parseResponse(in, s).nextCommand, kPlay);
  EXPECT_TRUE(s.isSetAudioTrack);
  EXPECT_TRUE(in.empty());

  in = "RTSP/1.0 200 OK\r\nCSeq: 4\r\nSession: 4711\r\n\r\n";
  EXPECT_EQ(parseResponse(in, s).nextCommand, kNone);
  EXPECT_TRUE(s.isPlay);
  EXPECT_EQ(s.sessionID, " 4711;timeout=60");  // the walk stopped at the status line
  EXPECT_FALSE(in.empty());                    // and the text stays

  // Once every flag is set, the kept answer is walked again: its Session line is taken.
  EXPECT_EQ(parseResponse(in, s).nextCommand, kNone);
  EXPECT_EQ(s.sessionID, " 4711");
  EXPECT_TRUE(in.empty());
}

TEST(ParseResponse, OtherAnswersChangeNothing) {
  for (const char* text : {"RTSP/1.0 401 Unauthorized\r\nCSeq: 1\r\nWWW-Authenticate: Basic realm=\"x\"\r\n\r\n",
                           "RTSP/1.0 404 Not Found\r\n\r\n", "HTTP/1.1 200 OK\r\n\r\n", " RTSP/1.0 200\r\n", ""}) {
    HandshakeState s;
    std::string in = text;
    EXPECT_EQ(parseResponse(in, s).nextCommand, kNone) << text;
    EXPECT_FALSE(s.isConnect || s.isSetVideoTrack || s.isSetAudioTrack || s.isPlay) << text;
    EXPECT_EQ(in, text);
  }
}

TEST(ParseResponse, SessionLines) {
  const struct {
    const char* text;
    const char* session;  // null: none taken
  } cases[] = {
      {"Session:abc\n", "abc"},
      {"Session: a:b;timeout=5 \r\n", " a:b;timeout=5 "},  // everything after the first colon
      {"Session\r\nSession: second\r\n", " second"},        // a line without a colon is passed over
      {"\n\n   \t Session: after blanks\n", " after blanks"},
      {"X-Session: no\n", nullptr},
      {"Sessions: yes\n", " yes"},  // the line only has to start with "Session"
  };
  for (const auto& c : cases) {
    HandshakeState s;
    std::string in = c.text;
    const WalkResult r = parseResponse(in, s);
    EXPECT_EQ(r.sessionTaken, c.session != nullptr) << c.text;
    if (c.session) {
      EXPECT_EQ(s.sessionID, c.session) << c.text;
    }
  }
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
