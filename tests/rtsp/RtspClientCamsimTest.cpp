// The stream-socket client's whole walk against the camera simulator, with and without its log-in.
#include "CamsimProcess.h"
#include "rtsp/client/rtspClient.h"

#include <QTcpServer>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace gw {
namespace {

// Takes the client from connecting to playing against a simulator process, once per log-in
// variant. Each variant sets the simulator's options and also the requests the test expects, so
// the two must change together. The bytes the client reports as written are gathered in one
// buffer, and the checks on order, CSeq numbers, log-in and transport read that buffer afterwards.
struct LogIn {
  const char* name;
  bool rtspAuth;
  bool digest;
  bool tcpOnly = false;
};

class RtspClientCamsim : public ::testing::TestWithParam<LogIn> {};

TEST_P(RtspClientCamsim, WalksDescribeSetupSetupPlay) {
  const bool logIn = GetParam().rtspAuth;
  // A password with the characters an address must percent-encode, and a path of its own.
  gw::test::CamsimProcess cams({.user = "joe",
                                          .password = "p@ss:w/rd% x",
                                          .rtspAuth = logIn,
                                          .digestAuth = GetParam().digest,
                                          .transport = GetParam().tcpOnly ? "tcp" : "both",
                                          .path = "cam/1/main"});
  ASSERT_TRUE(cams.ready()) << cams.error();
  QTcpServer loopback;  // the pair the client opens before PLAY
  ASSERT_TRUE(loopback.listen(QHostAddress::LocalHost, 0));

  rtspClient client;
  const QUrl url(QString::fromStdString(cams.rtspUrl(1)));
  client.setHostName(url.host());
  client.setPort(url.port());
  client.setUrl(url.toString());
  client.setClientPort(loopback.serverPort());
  if (logIn) client.setCredentials(QStringLiteral("joe"), QStringLiteral("p@ss:w/rd% x"));
  QByteArray sent;
  // Connected before ConnectToRtspServer, so that the first DESCRIBE is in the buffer too.
  QObject::connect(&client, &rtspClient::messageWritten, &client, [&](const QByteArray& b) { sent += b; });
  client.ConnectToRtspServer();

  ASSERT_TRUE(QTest::qWaitFor([&] { return client.isPlay(); }, 15000)) << sent.constData();
  EXPECT_TRUE(client.isConnect() && client.isSetVideoTrack() && client.isSetAudioTrack());
  // The identifier of the camera's Session header, without its time-out parameter.
  EXPECT_FALSE(client.sessionID().isEmpty());
  EXPECT_FALSE(client.sessionID().contains(QLatin1Char(';'))) << client.sessionID().toStdString();
  const QStringList lines = QString::fromUtf8(sent).split(QStringLiteral("\r\n"));
  QStringList requestLines;
  for (const QString& line : lines)
    if (line.contains(QLatin1String(" RTSP/1.0"))) requestLines << line.section(QLatin1Char(' '), 0, 0);
  QStringList expected{QStringLiteral("DESCRIBE"), QStringLiteral("SETUP"), QStringLiteral("SETUP"),
                       QStringLiteral("PLAY")};
  if (logIn) expected.prepend(QStringLiteral("DESCRIBE"));  // the first one is answered with 401
  // The refused SETUP goes in front of the two that succeed: tcp_only_basic expects DESCRIBE,
  // DESCRIBE, SETUP, SETUP, SETUP, PLAY.
  if (GetParam().tcpOnly) expected.insert(expected.indexOf(QStringLiteral("SETUP")), QStringLiteral("SETUP"));  // 461
  EXPECT_EQ(requestLines, expected);
  EXPECT_EQ(sent.contains("Authorization: Digest username=\"joe\""), GetParam().digest) << sent.constData();
  // The tracks at the addresses of the SDP (gst-rtsp-server names them "stream=N").
  const int setup0 = 2 + int(logIn) + int(GetParam().tcpOnly);
  // The number is that of the accepted SETUP of the first track: 2 without log-in, 3 with it, and
  // 4 for tcp_only_basic, where two DESCRIBEs and the refused SETUP come before it.
  EXPECT_TRUE(sent.contains("/cam/1/main/stream=0 RTSP/1.0\r\nCSeq: " + QByteArray::number(setup0) + "\r\n"))
      << sent.constData();
  EXPECT_TRUE(sent.contains("/cam/1/main/stream=1 RTSP/1.0\r\nCSeq: " + QByteArray::number(setup0 + 1) +
                            "\r\nSession: " + client.sessionID().toUtf8() + "\r\n"));
  // This is the second track's channel pair; it must appear when the camera takes only TCP and be
  // absent in the other variants.
  EXPECT_EQ(sent.contains("Transport: RTP/AVP/TCP;unicast;interleaved=2-3\r\n"), GetParam().tcpOnly);
  EXPECT_TRUE(QTest::qWaitFor([&] { return loopback.hasPendingConnections(); }, 5000));
  client.sendRtspCommand(6);  // TEARDOWN
  client.cleanUpStreams();
}

// The name becomes part of the test's name, where gtest accepts only letters, digits and
// underscores, and it must be unique. Entries with three values leave tcpOnly false.
INSTANTIATE_TEST_SUITE_P(LogIn, RtspClientCamsim,
                         ::testing::Values(LogIn{"none", false, false}, LogIn{"basic", true, false},
                                           LogIn{"digest", true, true}, LogIn{"tcp_only_basic", true, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gw
