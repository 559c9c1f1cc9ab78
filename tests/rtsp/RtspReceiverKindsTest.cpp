// The LIVE555 receiver against the stream kinds cameras serve: every track written so that it
// plays, the join copying them into one Matroska file that ffprobe reads with both streams,
// also from a camera that offers RTP over TCP only and asks for a Digest log-in.
#include "CamsimProcess.h"
#include "ReceiverTestSupport.h"
#include "settings/Common.h"


#include <gtest/gtest.h>

namespace gw {
namespace {

struct Kind {
  const char* name;
  const char* codec;
  const char* audio;
  const char* transport;
  bool digest;
  QStringList streams;  // codec_type,codec_name of the joined file, in order
};

class RtspReceiverKinds : public ::testing::TestWithParam<Kind> {};

TEST_P(RtspReceiverKinds, EveryTrackPlaysAndJoinsIntoMatroska) {
  const Kind& kind = GetParam();
  gw::test::CamsimProcess cams({.user = "joe",
                                          .password = "p@ss:w/rd% x",
                                          .rtspAuth = kind.digest,
                                          .digestAuth = kind.digest,
                                          .codec = kind.codec,
                                          .audio = kind.audio,
                                          .transport = kind.transport});
  ASSERT_TRUE(cams.ready()) << cams.error();
  WorkingFolder folder;
  ReceiverOutput output;
  rtspReceiver receiver;
  receiver.setStreamUrl(QString::fromStdString(cams.rtspUrl(1, /*withCredentials=*/true)));
  receiver.setFileName(QStringLiteral("cam1.mov"));
  bool ok = false;
  QString message;
  QObject::connect(&receiver, &rtspReceiver::joinFinished, &receiver, [&](bool done, const QString& m) {
    ok = done;
    message = m;
  });
  ReceiverRun run(receiver, output);
  ASSERT_TRUE(output.waitFor("Data packets have begun arriving [", 20000)) << output.text();
  QTest::qWait(2500);  // a key frame or two
  receiver.stopPlaying();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !message.isEmpty(); }, 60000)) << output.text();
  EXPECT_TRUE(ok) << message.toStdString() << "\n" << output.text();
  EXPECT_EQ(probedStreams(folder.path(Common::getFileNameForCamIndex(1) + QStringLiteral(".mkv")),
                          QStringLiteral("codec_type,codec_name")), kind.streams)
      << message.toStdString();
  EXPECT_FALSE(output.contains("Frame cut"));
  EXPECT_EQ(output.contains("(461 Unsupported Transport); setting the session up again with RTP over TCP"),
            std::string(kind.transport) == "tcp")
      << output.text();
  EXPECT_FALSE(output.contains("p@ss"));
}

INSTANTIATE_TEST_SUITE_P(
    Cameras, RtspReceiverKinds,
    ::testing::Values(Kind{"h265_aac", "h265", "aac", "both", false, {"hevc,video", "aac,audio"}},
                      Kind{"h264_pcmu_tcp_only_digest", "h264", "pcmu", "tcp", true, {"h264,video", "pcm_mulaw,audio"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gw
