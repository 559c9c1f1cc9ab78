// The stream-socket client's whole walk against the camera simulator.
#include "CamsimProcess.h"
#include "rtsp/client/rtspClient.h"

#include <QTcpServer>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace gw {
namespace {

TEST(RtspClientCamsim, WalksDescribeSetupSetupPlay) {
  gridwatch::testing::CamsimProcess cams;
  ASSERT_TRUE(cams.ready()) << cams.error();
  QTcpServer loopback;  // the pair the client opens before PLAY
  ASSERT_TRUE(loopback.listen(QHostAddress::LocalHost, 0));

  rtspClient client;
  const QUrl url(QString::fromStdString(cams.rtspUrl(1)));
  client.setHostName(url.host());
  client.setPort(url.port());
  client.setUrl(url.toString());
  client.setClientPort(loopback.serverPort());
  QByteArray sent;
  QObject::connect(&client, &rtspClient::messageWritten, &client, [&](const QByteArray& b) { sent += b; });
  client.ConnectToRtspServer();

  ASSERT_TRUE(QTest::qWaitFor([&] { return client.isPlay(); }, 15000)) << sent.constData();
  EXPECT_TRUE(client.isConnect() && client.isSetVideoTrack() && client.isSetAudioTrack());
  // The camera's Session header, as the client keeps it: a blank, the identifier, and its
  // time-out parameter.
  EXPECT_TRUE(client.sessionID().startsWith(QLatin1Char(' '))) << client.sessionID().toStdString();
  const QStringList lines = QString::fromUtf8(sent).split(QStringLiteral("\r\n"));
  QStringList requestLines;
  for (const QString& line : lines)
    if (line.contains(QLatin1String(" RTSP/1.0"))) requestLines << line.section(QLatin1Char(' '), 0, 0);
  EXPECT_EQ(requestLines, (QStringList{QStringLiteral("DESCRIBE"), QStringLiteral("SETUP"), QStringLiteral("SETUP"),
                                       QStringLiteral("PLAY")}));
  EXPECT_TRUE(sent.contains("/trackID=0 RTSP/1.0\r\nCSeq: 2\r\n"));
  EXPECT_TRUE(sent.contains("/trackID=1 RTSP/1.0\r\nCSeq: 3\r\nSession:  "));
  EXPECT_TRUE(QTest::qWaitFor([&] { return loopback.hasPendingConnections(); }, 5000));
  client.sendRtspCommand(6);  // TEARDOWN
  client.cleanUpStreams();
}

}  // namespace
}  // namespace gw
