// How a receiving run ends: the repeating timer (whose later firings do nothing), SIGUSR1,
// and a camera that is not there.
#include "CamsimProcess.h"
#include "ReceiverTestSupport.h"

#include <QTcpServer>

#include <csignal>

#include <gtest/gtest.h>

namespace gw {
namespace {

TEST(RtspReceiverStop, TheRepeatingTimerStopsOnceAndLaterFiringsDoNothing) {
  gw::test::CamsimProcess cams;
  ASSERT_TRUE(cams.ready()) << cams.error();
  WorkingFolder folder;
  ReceiverOutput output;
  rtspReceiver receiver;
  receiver.setStreamUrl(QString::fromStdString(cams.rtspUrl(1)));
  receiver.setFileName(QStringLiteral("cam1.mov"));
  // Zero minutes: the timer fires on every turn of the event loop, so its later firings
  // come at once instead of after minutes.
  receiver.setRecordDuration(0);
  int joinsOver = 0;
  QObject::connect(&receiver, &rtspReceiver::joinFinished, &receiver, [&] { ++joinsOver; });
  ReceiverRun run(receiver, output);
  ASSERT_TRUE(output.waitFor("Data packets have begun arriving", 20000)) << output.text();
  receiver.startRecordingTimer();
  ASSERT_TRUE(output.waitFor("end_QOS_statistics\n", 20000)) << output.text();
  QTest::qWait(500);  // many more firings
  EXPECT_EQ(output.count("Got stop recording signal\n"), 1);
  EXPECT_EQ(output.count("begin_QOS_statistics\n"), 1);
  // The one stop asked for one join, and it is reported once it is over.
  EXPECT_TRUE(QTest::qWaitFor([&] { return joinsOver == 1; }, 30000));
  EXPECT_NE(receiver.joinProcess(), nullptr);
  QTest::qWait(200);
  EXPECT_EQ(joinsOver, 1);
}

TEST(RtspReceiverStop, SigUsr1ShutsDownWithoutJoining) {
  gw::test::CamsimProcess cams;
  ASSERT_TRUE(cams.ready()) << cams.error();
  WorkingFolder folder;
  ReceiverOutput output;
  rtspReceiver receiver;
  receiver.setStreamUrl(QString::fromStdString(cams.rtspUrl(1)));
  receiver.setFileName(QStringLiteral("sig"));
  bool shutDown = false;
  QObject::connect(&receiver, &rtspReceiver::shutDown, &receiver, [&] { shutDown = true; });
  ReceiverRun run(receiver, output);
  ASSERT_TRUE(output.waitFor("Receiving streamed data (signal with \"kill -HUP ", 20000)) << output.text();
  ::kill(::getpid(), SIGUSR1);
  ASSERT_TRUE(output.waitFor("end_QOS_statistics\n", 10000)) << output.text();
  EXPECT_TRUE(QTest::qWaitFor([&] { return shutDown; }, 5000));
  EXPECT_TRUE(output.contains("Got shutdown signal\nbegin_QOS_statistics\n"));
  receiver.stopPlaying();  // nothing left to stop
  QTest::qWait(300);
  EXPECT_FALSE(output.contains("Got stop recording signal"));
  EXPECT_EQ(receiver.joinProcess(), nullptr);
}

TEST(RtspReceiverStop, ACameraThatIsNotThereEndsTheRunWithItsMessage) {
  QTcpServer closed;  // a port that was free a moment ago and has no listener now
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
  const quint16 port = closed.serverPort();
  closed.close();
  WorkingFolder folder;
  ReceiverOutput output;
  rtspReceiver receiver;
  const QString url = QStringLiteral("rtsp://user:pw@127.0.0.1:%1/live_mpeg4.sdp").arg(port);
  receiver.setStreamUrl(url);
  receiver.setFileName(QStringLiteral("none"));
  ReceiverRun run(receiver, output);
  const std::string expected =
      "Failed to get a SDP description from URL \"rtsp://127.0.0.1:" + std::to_string(port) + "/live_mpeg4.sdp\": ";
  ASSERT_TRUE(output.waitFor(expected, 20000)) << output.text();
  EXPECT_TRUE(output.waitFor("end_QOS_statistics\n", 5000));
  EXPECT_FALSE(output.contains("user:pw"));
  EXPECT_TRUE(QDir(QDir::currentPath()).entryList(QDir::Files).isEmpty());
}

}  // namespace
}  // namespace gw
