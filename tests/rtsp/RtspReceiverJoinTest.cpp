// The receiver's join of what it wrote: cameras whose pictures come out of display order
// (B-frames) and with Opus sound join into a file that plays, with its duration and about as
// many pictures as were sent in that time; a join cut short leaves nothing under the output's
// name, and a part file left by an earlier run does not stand in the next join's way.
#include "CamsimProcess.h"
#include "ReceiverTestSupport.h"
#include "settings/Common.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <csignal>

#include <gtest/gtest.h>

namespace gw {
namespace {

// ffprobe's `-show_entries` of a file as "key=value" lines (frames counted), empty when it
// cannot read it.
QStringList probed(const QString& file, const QString& entries, const QString& streams = {}) {
  QProcess probe;
  QStringList args{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames")};
  if (!streams.isEmpty()) args << QStringLiteral("-select_streams") << streams;
  args << QStringLiteral("-show_entries") << entries << QStringLiteral("-of") << QStringLiteral("default=nw=1") << file;
  probe.start(QStringLiteral("ffprobe"), args);
  if (!probe.waitForFinished(60000) || probe.exitCode() != 0) return {};
  return QString::fromUtf8(probe.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

double probedNumber(const QString& file, const QString& entries, const QString& streams = {}) {
  const QStringList lines = probed(file, entries, streams);
  return lines.isEmpty() ? -1 : lines.first().section(QLatin1Char('='), 1).toDouble();
}

// What ffmpeg says while decoding the whole file: empty when every picture and sound frame
// decodes cleanly.
QString decodeErrors(const QString& file) {
  QProcess decode;
  decode.start(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"),
                                          QStringLiteral("-i"), file, QStringLiteral("-f"), QStringLiteral("null"),
                                          QStringLiteral("-")});
  if (!decode.waitForFinished(60000)) return QStringLiteral("ffmpeg did not finish");
  return QString::fromUtf8(decode.readAllStandardError()) + (decode.exitCode() != 0 ? QStringLiteral("failed") : QString());
}

QStringList partFiles(const QString& folder) {
  return QDir(folder).entryList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden);
}

// One run of the receiver in the test's folder, stopped after `receiveMs` of the stream;
// `onJoinStarted` runs as the join's process has been started.
struct JoinRun {
  bool ok = false;
  QString message;
  double receivedSeconds = 0;  // from the first packets to the stop
};
JoinRun receiveAndJoin(const std::string& url, int receiveMs,
                       const std::function<void(rtspReceiver&)>& onJoinStarted = {}) {
  ReceiverOutput output;
  rtspReceiver receiver;
  receiver.setStreamUrl(QString::fromStdString(url));
  receiver.setFileName(QStringLiteral("cam1.mov"));
  JoinRun result;
  if (onJoinStarted)
    QObject::connect(&receiver, &rtspReceiver::joinStarted, &receiver, [&] { onJoinStarted(receiver); });
  QObject::connect(&receiver, &rtspReceiver::joinFinished, &receiver, [&](bool done, const QString& m) {
    result.ok = done;
    result.message = m;
  });
  ReceiverRun run(receiver, output);
  if (!output.waitFor("Data packets have begun arriving [", 20000)) return {false, QStringLiteral("no data"), 0};
  QElapsedTimer received;
  received.start();
  QTest::qWait(receiveMs);
  receiver.stopPlaying();
  result.receivedSeconds = double(received.elapsed()) / 1000;
  if (!QTest::qWaitFor([&] { return !result.message.isEmpty(); }, 60000))
    result.message = QStringLiteral("no end of the join");
  if (!result.ok) result.message += QString::fromStdString("\n" + output.text());
  return result;
}

struct Kind {
  const char* name;
  const char* codec;
  const char* audio;
  QStringList streams;  // codec_name of the joined file's streams, in order
  double soundFramesPerSecond;
};

class RtspReceiverJoin : public ::testing::TestWithParam<Kind> {};

TEST_P(RtspReceiverJoin, PicturesOutOfDisplayOrderJoinWithTheirTiming) {
  const Kind& kind = GetParam();
  constexpr int kFps = 25;
  gw::test::CamsimProcess cams({.fps = kFps, .codec = kind.codec, .audio = kind.audio, .extraArgs = {"--bframes", "2"}});
  ASSERT_TRUE(cams.ready()) << cams.error();
  WorkingFolder folder;
  const JoinRun run = receiveAndJoin(cams.rtspUrl(1), 4000);
  const double seconds = run.receivedSeconds;
  ASSERT_TRUE(run.ok) << run.message.toStdString();
  EXPECT_FALSE(run.message.contains(QLatin1String("left out"))) << run.message.toStdString();

  const QString joined = folder.path(Common::getFileNameForCamIndex(1) + QStringLiteral(".mkv"));
  EXPECT_EQ(probedStreams(joined, QStringLiteral("codec_name")), kind.streams);
  // The camera did send B-frames, and they decode in their order.
  EXPECT_GT(probedNumber(joined, QStringLiteral("stream=has_b_frames"), QStringLiteral("v")), 0);
  EXPECT_EQ(decodeErrors(joined), QString());
  // As long as the stream was received (less the wait for the first key picture, at most a
  // second), with a picture for every frame interval of it.
  const double duration = probedNumber(joined, QStringLiteral("format=duration"));
  EXPECT_GT(duration, seconds - 1.5) << seconds;
  EXPECT_LT(duration, seconds + 1.0) << seconds;
  const double pictures = probedNumber(joined, QStringLiteral("stream=nb_read_frames"), QStringLiteral("v"));
  EXPECT_NEAR(pictures, duration * kFps, duration * kFps * 0.1) << duration;
  // The sound came through readable, over about the same time.
  const double soundFrames = probedNumber(joined, QStringLiteral("stream=nb_read_frames"), QStringLiteral("a"));
  EXPECT_NEAR(soundFrames, seconds * kind.soundFramesPerSecond, seconds * kind.soundFramesPerSecond * 0.25) << seconds;
  EXPECT_TRUE(partFiles(folder.path({})).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cameras, RtspReceiverJoin,
    ::testing::Values(Kind{"h264_opus", "h264", "opus", {QStringLiteral("h264"), QStringLiteral("opus")}, 50.0},
                      Kind{"h265_aac", "h265", "aac", {QStringLiteral("hevc"), QStringLiteral("aac")}, 16000.0 / 1024}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RtspReceiverJoinEnds, AJoinCutShortLeavesNoFileUnderTheOutputsNameNorInTheNextJoinsWay) {
  gw::test::CamsimProcess cams({.codec = "h264", .audio = "aac"});
  ASSERT_TRUE(cams.ready()) << cams.error();
  WorkingFolder folder;
  const QString output = Common::getFileNameForCamIndex(1) + QStringLiteral(".mkv");
  // What a join killed with the program would have left.
  const QString leftover = QStringLiteral(".") + output + QStringLiteral(".0badc0.part");
  {
    QFile part(folder.path(leftover));
    ASSERT_TRUE(part.open(QIODevice::WriteOnly));
    part.write("\x1a\x45\xdf\xa3 half a Matroska file");
  }

  // The transcoder ends before it has finished: nothing takes the output's name, and its own
  // part goes.
  const JoinRun cut = receiveAndJoin(cams.rtspUrl(1), 1500, [](rtspReceiver& receiver) {
    ::kill(pid_t(receiver.joinProcess()->processId()), SIGKILL);
  });
  EXPECT_FALSE(cut.ok);
  EXPECT_TRUE(cut.message.contains(QLatin1String("ffmpeg was ended before it finished"))) << cut.message.toStdString();
  EXPECT_TRUE(cut.message.contains(QLatin1String("the track files stay: cam1.movvideo-H264-"))) << cut.message.toStdString();
  EXPECT_FALSE(QFile::exists(folder.path(output)));
  EXPECT_EQ(partFiles(folder.path({})), QStringList{leftover});

  // The next join in that folder writes the output whole, the old part notwithstanding.
  const JoinRun next = receiveAndJoin(cams.rtspUrl(1), 1500);
  EXPECT_TRUE(next.ok) << next.message.toStdString();
  EXPECT_EQ(probedStreams(folder.path(output), QStringLiteral("codec_name")),
            (QStringList{QStringLiteral("h264"), QStringLiteral("aac")}));
  EXPECT_EQ(decodeErrors(folder.path(output)), QString());
  EXPECT_EQ(partFiles(folder.path({})), QStringList{leftover});
}

}  // namespace
}  // namespace gw
