// The stream-socket client over real loopback sockets against a scripted peer.
#include "ScriptedRtspServer.h"
#include "rtsp/client/rtspClient.h"

#include <QTcpServer>

#include <gtest/gtest.h>

namespace gw {
namespace {

const QByteArray kDescribe = "DESCRIBE rtsp://cam/live_mpeg4.sdp RTSP/1.0\r\nCSeq: 1\r\n\r\n";
const QByteArray kSetup0 = "SETUP rtsp://cam/live_mpeg4.sdp/trackID=0 RTSP/1.0\r\nCSeq: 2\r\n";
const QByteArray kOptions = "OPTIONS rtsp://cam/live_mpeg4.sdp RTSP/1.0\r\nCSeq: 7\r\n";

class RtspClientScripted : public ::testing::Test {
 protected:
  void SetUp() override {
    loopback_.listen(QHostAddress::LocalHost, 0);
    client_.setHostName(QStringLiteral("127.0.0.1"));
    client_.setPort(server_.port());
    client_.setUrl(QStringLiteral("rtsp://cam/live_mpeg4.sdp"));
    client_.setClientPort(loopback_.serverPort());
  }
  void connectAndAwaitDescribe() {
    client_.ConnectToRtspServer();
    ASSERT_TRUE(server_.waitForReceived(kDescribe));
  }
  // Waits until the client has read `text` (it stays in inputString until consumed, so this
  // is used for answers the client does not consume).
  bool clientHasRead(const char* text) {
    return QTest::qWaitFor([&] { return client_.inputString().contains(QLatin1String(text)); }, 5000);
  }

  ScriptedRtspServer server_;
  QTcpServer loopback_;
  rtspClient client_;
};

TEST_F(RtspClientScripted, WalksTheHandshakeAndKeepsTheSessionParameters) {
  connectAndAwaitDescribe();
  server_.send("RTSP/1.0 200 OK\r\nCSeq: 1\r\n\r\n");
  ASSERT_TRUE(server_.waitForReceived(kSetup0));
  server_.send("RTSP/1.0 200 OK\r\nCSeq: 2\r\nSession: 4711;timeout=60\r\n\r\n");
  const QByteArray setup1 =
      "SETUP rtsp://cam/live_mpeg4.sdp/trackID=1 RTSP/1.0\r\nCSeq: 3\r\nSession:  4711;timeout=60\r\n"
      "Transport: RTP/AVP;unicast;client_port=" +
      QByteArray::number(loopback_.serverPort()) + "-" + QByteArray::number(loopback_.serverPort() + 1) + "\r\n\r\n";
  ASSERT_TRUE(server_.waitForReceived(setup1)) << server_.received().constData();
  EXPECT_EQ(client_.sessionID(), QStringLiteral(" 4711;timeout=60"));

  server_.send("RTSP/1.0 200 OK\r\nCSeq: 3\r\nSession: 4711;timeout=60\r\n\r\n");
  const QByteArray play = "PLAY rtsp://cam/live_mpeg4.sdp RTSP/1.0\r\nCSeq: 4\r\nSession:  4711;timeout=60\r\n\r\n";
  ASSERT_TRUE(server_.waitForReceived(play));
  // The loopback pair was opened on the way to PLAY.
  EXPECT_TRUE(client_.hasLoopback());
  EXPECT_TRUE(QTest::qWaitFor([&] { return loopback_.hasPendingConnections(); }, 5000));

  server_.send("RTSP/1.0 200 OK\r\nCSeq: 4\r\nSession: 4711;timeout=60\r\n\r\n");
  ASSERT_TRUE(QTest::qWaitFor([&] { return client_.isPlay(); }, 5000));
  EXPECT_TRUE(client_.isConnect() && client_.isSetVideoTrack() && client_.isSetAudioTrack());
  EXPECT_EQ(server_.received(), kDescribe + kSetup0 + "Transport: RTP/AVP;unicast;client_port=" +
                                    QByteArray::number(loopback_.serverPort()) + "-" +
                                    QByteArray::number(loopback_.serverPort() + 1) + "\r\n\r\n" + setup1 + play);

  // cleanUpStreams ends the RTSP connection only.
  client_.cleanUpStreams();
  EXPECT_FALSE(client_.hasConnection());
  EXPECT_TRUE(client_.hasLoopback());
  EXPECT_TRUE(QTest::qWaitFor([&] { return server_.closedByClient(); }, 5000));
}

TEST_F(RtspClientScripted, SdpInALaterReadSendsSetupOfTrack0Again) {
  connectAndAwaitDescribe();
  server_.send("RTSP/1.0 200 OK\r\nCSeq: 1\r\nContent-Type: application/sdp\r\nContent-Length: 40\r\n\r\n");
  ASSERT_TRUE(server_.waitForReceived(kSetup0));
  server_.send("v=0\r\nm=video 0 RTP/AVP 96\r\na=control:x\r\n");
  ASSERT_TRUE(server_.waitForReceived(kSetup0, 2));
  EXPECT_TRUE(client_.isConnect());
  EXPECT_FALSE(client_.isSetVideoTrack());
}

TEST_F(RtspClientScripted, RefusalsAndUnreadableTextLeaveTheClientWaiting) {
  for (const char* answer : {"RTSP/1.0 401 Unauthorized\r\nCSeq: 1\r\nWWW-Authenticate: Basic realm=\"cam\"\r\n\r\n",
                             "RTSP/1.0 404 Not Found\r\nCSeq: 1\r\n\r\n"}) {
    SCOPED_TRACE(answer);
    ScriptedRtspServer server;
    client_.setPort(server.port());
    client_.ConnectToRtspServer();
    ASSERT_TRUE(server.waitForReceived(kDescribe));
    server.send(answer);
    ASSERT_TRUE(clientHasRead(answer));
    // Nothing was sent in answer: the next bytes the peer sees are the ones asked for here.
    client_.sendRtspCommand(7);
    ASSERT_TRUE(server.waitForReceived(kOptions));
    EXPECT_EQ(server.received(), kDescribe + kOptions + "Session: \r\n\r\n");
    EXPECT_FALSE(client_.isConnect());
  }

  // A read that is not valid UTF-8 is dropped, status line and all.
  ScriptedRtspServer server;
  client_.setPort(server.port());
  client_.ConnectToRtspServer();
  ASSERT_TRUE(server.waitForReceived(kDescribe));
  server.send("RTSP/1.0 200 OK\r\nX-Bad: \xff\xfe\r\n\r\n");
  server.send("");
  client_.sendRtspCommand(7);
  ASSERT_TRUE(server.waitForReceived(kOptions));
  QTest::qWait(50);  // any SETUP would follow the read at once
  EXPECT_FALSE(client_.isConnect());
  EXPECT_EQ(server.received().count("SETUP"), 0);
}

TEST_F(RtspClientScripted, CodesOutsideTheTableSendNothing) {
  connectAndAwaitDescribe();
  client_.sendRtspCommand(0);
  client_.sendRtspCommand(8);
  client_.sendRtspCommand(7);
  ASSERT_TRUE(server_.waitForReceived(kOptions));
  EXPECT_EQ(server_.received(), kDescribe + kOptions + "Session: \r\n\r\n");
}

TEST_F(RtspClientScripted, TheEndOfTheConnectionForgetsIt) {
  connectAndAwaitDescribe();
  server_.closeConnection();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !client_.hasConnection(); }, 5000));
  client_.sendRtspCommand(1);  // nothing to write to: no effect
  EXPECT_FALSE(client_.hasConnection());
}

TEST(RtspClient, WithoutAnAddressNoConnectionIsMade) {
  rtspClient client;
  client.setPort(554);
  client.ConnectToRtspServer();
  EXPECT_FALSE(client.hasConnection());
  client.setHostName(QStringLiteral("127.0.0.1"));
  client.setPort(0);
  client.ConnectToRtspServer();
  EXPECT_FALSE(client.hasConnection());
}

}  // namespace
}  // namespace gw
