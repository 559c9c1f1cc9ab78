// The LIVE555 receiver against the camera simulator: both tracks to their files, the
// statistics, a stop from another thread, and the transcoder's join of the two files.
#include "CamsimProcess.h"
#include "ReceiverTestSupport.h"
#include "settings/Common.h"

#include <QFile>

#include <gtest/gtest.h>

namespace gw {
namespace {

// The MPEG-4 configuration of the SDP the receiver printed, decoded from hex.
QByteArray sdpConfig(const std::string& output) {
  const std::size_t at = output.find("config=");
  if (at == std::string::npos) return {};
  std::size_t end = at + 7;
  while (end < output.size() && std::isxdigit(static_cast<unsigned char>(output[end]))) ++end;
  return QByteArray::fromHex(QByteArray::fromStdString(output.substr(at + 7, end - at - 7)));
}

TEST(RtspReceiverCamsim, WritesBothTracksStopsFromAnotherThreadAndJoinsThem) {
  gw::test::CamsimProcess cams({.password = "s3cret", .rtspAuth = true});
  ASSERT_TRUE(cams.ready()) << cams.error();
  WorkingFolder folder;
  ReceiverOutput output;
  rtspReceiver receiver;
  receiver.setStreamUrl(QString::fromStdString(cams.rtspUrl(1, /*withCredentials=*/true)));
  receiver.setFileName(QStringLiteral("cam1.mov"));
  {
    ReceiverRun run(receiver, output);
    ASSERT_TRUE(output.waitFor("Data packets have begun arriving [", 20000)) << output.text();
    QTest::qWait(3000);  // a few seconds of both tracks

    receiver.stopPlaying();  // from this thread, not the event loop's
    ASSERT_TRUE(QTest::qWaitFor([&] { return receiver.joinProcess() != nullptr; }, 20000)) << output.text();
    const auto join = receiver.joinProcess();
    ASSERT_TRUE(join->waitForFinished(60000));
    EXPECT_EQ(join->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(join->exitCode(), 0);

    // A second stop finds nothing to stop.
    receiver.stopPlaying();
    QTest::qWait(300);
    EXPECT_EQ(receiver.joinProcess(), join);
    EXPECT_EQ(output.count("Got stop recording signal\n"), 1);
    EXPECT_EQ(output.count("begin_QOS_statistics\n"), 1);
  }

  const std::string text = output.text();
  for (const char* line : {"Created receiver for \"video/MP4V-ES\" subsession (client ports ",
                           "Setup \"audio/AMR\" subsession (client ports ", "Started playing session\n",
                           "Created output file: \"cam1.movvideo-MP4V-ES-1\"\n",
                           "Created output file: \"cam1.movaudio-AMR-2\"\n", "\a\n",
                           "Got stop recording signal\nbegin_QOS_statistics\nsubsession\tvideo/MP4V-ES\n",
                           "subsession\taudio/AMR\nnum_packets_received\t", "measurement_sampling_interval_ms\t1000\n",
                           "inter_packet_gap_ms_max\t", "end_QOS_statistics\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  // The log-in worked, and neither the password nor its Basic form was shown.
  EXPECT_EQ(text.find("s3cret"), std::string::npos);
  EXPECT_EQ(text.find("YWRtaW46czNjcmV0"), std::string::npos);
  EXPECT_NE(text.find("Authorization: Basic (hidden)"), std::string::npos) << text;

  QFile video(folder.path(QStringLiteral("cam1.movvideo-MP4V-ES-1")));
  ASSERT_TRUE(video.open(QIODevice::ReadOnly));
  const QByteArray config = sdpConfig(text);
  ASSERT_FALSE(config.isEmpty()) << text;
  EXPECT_TRUE(video.read(config.size() + 4096).startsWith(config));
  EXPECT_GT(video.size(), 10000);
  QFile audio(folder.path(QStringLiteral("cam1.movaudio-AMR-2")));
  ASSERT_TRUE(audio.open(QIODevice::ReadOnly));
  EXPECT_TRUE(audio.read(6) == "#!AMR\n");
  EXPECT_GT(audio.size(), 1000);

  // The join's output is camera 1's file name from the settings as Matroska, and ffprobe reads it.
  const QString joined = folder.path(Common::getFileNameForCamIndex(1) + QStringLiteral(".mkv"));
  EXPECT_EQ(probedStreams(joined), (QStringList{QStringLiteral("video"), QStringLiteral("audio")}));
}

}  // namespace
}  // namespace gw
