// Recordings of what the wall receives, against the simulator and real ffmpeg: one connection
// per camera for the tile and the recording; a recording of a camera no tile shows; a link that
// freezes with its sockets open, seen on the tile and mended in the next file; an alarm
// recording that begins with the seconds before the alarm; a camera that sends sound only.
#include "WallFixture.h"
#include "Ffprobe.h"
#include "LossyLink.h"
#include "lookback/RecordedFolder.h"
#include "media/Movie.h"
#include "media/PacketFeed.h"
#include "wall/QTPlayerViewSubclass.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <atomic>

using namespace gw;
using namespace gw::test;
using namespace std::chrono_literals;

namespace {

qint64 sizeOf(const QString& path) { return QFileInfo(path).size(); }

// ffprobe's times of a file's pictures, in seconds: its packets as stored, or its frames as
// decoded (in display order).
std::vector<double> pictureTimes(const QString& path, bool frames) {
  QProcess p;
  p.start("ffprobe", {"-v", "error", "-select_streams", "v:0", frames ? "-show_frames" : "-show_packets",
                      "-show_entries", frames ? "frame=best_effort_timestamp_time" : "packet=pts_time", "-of",
                      "csv=p=0", path});
  p.waitForFinished(30000);
  std::vector<double> times;
  for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
    if (bool ok = false; line.trimmed().toDouble(&ok), ok) times.push_back(line.trimmed().toDouble());
  return times;
}

class RecordingFeed : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int n = 1; n <= 9; ++n) {
      Common::setNameForCamIndex(n, "");
      Common::storeText(QString("MovNumCam%1").arg(n), "");
      Common::setStreamURLForCamIndex(n, {});
    }
    Common::storeText("fileMaxSize", "");
    dir = recordingDir();
    wall.doShowCameraViewControllerWindow();
  }
  void TearDown() override {
    stopRecordingsAndWait(wall);
  }
  CamsViewController wall;
  QString dir;
};

}  // namespace

// In both formats: the simulator sees one RTSP client while the tile plays and the slot
// records; the file grows; with the tile disconnected the recording goes on through a
// connection of its own (still one).
TEST_F(RecordingFeed, ARecordingAndItsTileShareOneConnection) {
  CamsimProcess sim{cameraOptions(1)};
  ASSERT_TRUE(sim.ready()) << sim.error();
  for (int format : {1, 0}) {
    SCOPED_TRACE(format == 1 ? "copy" : "MPEG");
    Common::setRecordFormat(format);
    storeSimulatedCamera(sim, 1, 1, QString("Porch%1").arg(format));
    ASSERT_TRUE(wall.ConnectCamByIndex(1));
    ASSERT_TRUE(sim.waitForClients(1, [](const CamsimClients& c) { return c.rtsp == 1; }));
    wall.startRecordForCamIndex(1);
    const QString path = wall.descriptor(1)->recorder()->currentFile();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sizeOf(path) > 300000; }, 20000)) << path.toStdString();
    EXPECT_EQ(wall.recording().recordingMovie(1), wall.descriptor(1)->movie());
    EXPECT_EQ(sim.clients(1)->rtsp, 1) << "the tile and the recording share the camera's connection";

    wall.disConnectCamByIndex(1);
    const qint64 before = sizeOf(path);
    const QString now = wall.descriptor(1)->recorder()->currentFile();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sizeOf(now) > (now == path ? before : 0) + 20000; }, 20000));
    EXPECT_EQ(wall.descriptor(1)->recorder()->failure(), Recorder::Failure::None)
        << wall.descriptor(1)->recorder()->failureReason().toStdString();
    EXPECT_TRUE(sim.waitForClients(1, [](const CamsimClients& c) { return c.rtsp == 1; }))
        << "received for the recording alone, without a view";
    wall.stopRecordCamByIndex(1);
    EXPECT_TRUE(sim.waitForClients(1, [](const CamsimClients& c) { return c.rtsp == 0; }))
        << "the recording's own connection goes with it";
    const Probed first = ffprobe(path);
    EXPECT_GT(first.seconds, 1.0);
    EXPECT_TRUE(first.codecs.contains(format == 1 ? "video:mpeg4" : "video:mpeg1video")) << first.codecs.join(' ').toStdString();
  }
}

// The camera's RTP stops (a relay whose publisher went, a link that died silently) while every
// socket stays open: the tile shows the failed recording within 10 s, the stalled file is
// finished, and when packets flow again the recording goes on in the next file; both play.
TEST_F(RecordingFeed, AFrozenLinkIsSeenOnTheTileAndTheRecordingResumesInTheNextFile) {
  CamsimOptions o = cameraOptions(1);
  o.transport = "udp";  // RTP through the link's datagrams, which it can hold back
  CamsimProcess sim{o};
  ASSERT_TRUE(sim.ready()) << sim.error();
  std::atomic<bool> frozen{false};
  LossyLink link({.cameraPort = std::uint16_t(sim.port(1)), .delayMs = 0, .jitterMs = 0,
                  .rule = [&](const LossyLink::Datagram&) { return frozen.load(); }});
  ASSERT_TRUE(link.ok());
  Common::setRecordFormat(1);
  storeSimulatedCamera(sim, 1, 2, "Lane");
  Common::setStreamURLForCamIndex(2, QString("rtsp://127.0.0.1:%1/live_mpeg4.sdp").arg(link.port()));
  ASSERT_TRUE(wall.ConnectCamByIndex(2));
  wall.startRecordForCamIndex(2);
  Recorder& recorder = *wall.descriptor(2)->recorder();
  const QString first = recorder.currentFile();
  ASSERT_TRUE(QTest::qWaitFor([&] { return sizeOf(first) > 300000; }, 20000));

  frozen = true;
  QElapsedTimer since;
  since.start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !wall.descriptor(2)->camera()->recordingFailure().isEmpty(); }, 10000))
      << "the tile still says it records";
  EXPECT_LT(since.elapsed(), 10000);
  EXPECT_TRUE(wall.descriptor(2)->camera()->recordingFailure().contains("stalled"))
      << wall.descriptor(2)->camera()->recordingFailure().toStdString();
  EXPECT_TRUE(wall.descriptor(2)->isCameraRecordingFailed());
  ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.currentFile() != first; }, 5000));
  const QString second = recorder.currentFile();

  frozen = false;
  ASSERT_TRUE(QTest::qWaitFor([&] { return sizeOf(second) > 300000; }, 30000)) << "nothing after the link came back";
  EXPECT_TRUE(QTest::qWaitFor([&] { return wall.descriptor(2)->camera()->recordingFailure().isEmpty(); }, 5000));
  EXPECT_TRUE(recorder.isRecording());
  wall.stopRecordCamByIndex(2);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !processRunning(recorder.task()); }, 15000));
  for (const QString& path : {first, second}) {
    const Probed p = ffprobe(path);
    EXPECT_GT(p.seconds, 1.0) << path.toStdString() << " plays with its length";
    EXPECT_TRUE(p.codecs.contains("video:mpeg4")) << p.codecs.join(' ').toStdString();
  }
}

// An armed camera keeps the seconds before its alarm: the alarm recording's first picture was
// sent by the simulator seconds before the alarm came; a camera whose alarm is off keeps none.
TEST_F(RecordingFeed, AnAlarmRecordingBeginsWithTheSecondsBeforeTheAlarm) {
  CamsimProcess sim{cameraOptions(1)};
  ASSERT_TRUE(sim.ready()) << sim.error();
  Common::setRecordFormat(1);
  Common::setPreAlarmSeconds(5);
  storeSimulatedCamera(sim, 1, 3, "Yard");
  ASSERT_TRUE(wall.ConnectCamByIndex(3));
  const std::shared_ptr<PacketFeed> feed = wall.descriptor(3)->movie()->packetFeed();
  QTest::qWait(2000);
  EXPECT_EQ(feed->preRollBytes(), 0u) << "nothing kept while the alarm is off";
  ASSERT_TRUE(wall.recording().enableAlarm(3));
  ASSERT_TRUE(QTest::qWaitFor([&] { return feed->preRollSpan() >= 5s; }, 15000));
  EXPECT_LT(feed->preRollSpan(), 7s) << "from the key picture before the span (one a second)";
  const qint64 alarmAt = QDateTime::currentMSecsSinceEpoch();
  wall.recording().startAlarmRecording(3);
  const QString path = wall.descriptor(3)->recorder()->currentFile();
  ASSERT_TRUE(QTest::qWaitFor([&] { return sizeOf(path) > 300000; }, 20000));
  wall.stopRecordCamByIndex(3);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !processRunning(wall.descriptor(3)->task()); }, 15000));
  const std::vector<StampedPicture> pictures = picturesOf(path);
  ASSERT_FALSE(pictures.empty()) << path.toStdString();
  EXPECT_LT(pictures.front().stampMs, alarmAt - 4000) << "the recording begins before the alarm";
  EXPECT_GT(pictures.front().stampMs, alarmAt - 8000);
  wall.recording().disableAlarm(3);
  EXPECT_EQ(feed->preRollBytes(), 0u);
}

// The kinds of stream the wall receives that the writer has to help along, in both formats: an
// MJPEG camera without sound (RTP's JPEG gives the picture's size in its packets only), and
// H.264 with B-frames (pictures come in decoding order; the copied file shows them in display
// order, with growing times).
TEST_F(RecordingFeed, MjpegWithoutSoundAndBFramesAreRecordedFromTheReceivedPackets) {
  struct Kind {
    const char* codec;
    const char* audio;
    std::vector<std::string> args;
    const char* copied;  // the copy format's video codec
    int slot;
  };
  const Kind kinds[] = {{"mjpeg", "none", {}, "video:mjpeg", 4}, {"h264", "aac", {"--bframes", "2"}, "video:h264", 5}};
  std::vector<std::unique_ptr<CamsimProcess>> sims;
  for (const Kind& k : kinds) {
    CamsimOptions o = cameraOptions(1);
    o.codec = k.codec;
    o.audio = k.audio;
    o.extraArgs = k.args;
    sims.push_back(std::make_unique<CamsimProcess>(o));
    ASSERT_TRUE(sims.back()->ready()) << sims.back()->error();
    storeSimulatedCamera(*sims.back(), 1, k.slot, QString("Kind%1").arg(k.slot));
    ASSERT_TRUE(wall.ConnectCamByIndex(k.slot));
  }
  for (int format : {1, 0}) {
    SCOPED_TRACE(format == 1 ? "copy" : "MPEG");
    Common::setRecordFormat(format);
    std::vector<QString> paths;
    for (const Kind& k : kinds) {
      wall.startRecordForCamIndex(k.slot);
      paths.push_back(wall.descriptor(k.slot)->recorder()->currentFile());
    }
    for (size_t i = 0; i < paths.size(); ++i)
      EXPECT_TRUE(QTest::qWaitFor([&] { return sizeOf(paths[i]) > 100000; }, 20000))
          << kinds[i].codec << ": " << wall.descriptor(kinds[i].slot)->recorder()->failureReason().toStdString();
    QTest::qWait(3000);
    for (const Kind& k : kinds) wall.stopRecordCamByIndex(k.slot);
    for (size_t i = 0; i < paths.size(); ++i) {
      const Kind& k = kinds[i];
      ASSERT_TRUE(QTest::qWaitFor([&] { return !processRunning(wall.descriptor(k.slot)->task()); }, 15000));
      const Probed p = ffprobe(paths[i]);
      EXPECT_TRUE(p.codecs.contains(format == 1 ? k.copied : "video:mpeg1video"))
          << k.codec << ": " << p.codecs.join(' ').toStdString();
      EXPECT_EQ(p.codecs.size(), std::string(k.audio) == "none" ? 1 : 2) << k.codec << ": " << p.codecs.join(' ').toStdString();
      EXPECT_GT(p.seconds, 2.0) << k.codec;
      EXPECT_LT(p.seconds, 15.0) << k.codec;
      if (format != 1 || k.args.empty()) continue;
      const std::vector<double> stored = pictureTimes(paths[i], false);
      const std::vector<double> shown = pictureTimes(paths[i], true);
      ASSERT_GT(shown.size(), 25u);
      EXPECT_FALSE(std::is_sorted(stored.begin(), stored.end())) << "the pictures are stored in decoding order";
      const auto wrong = std::adjacent_find(shown.begin(), shown.end(), std::greater_equal<double>());
      EXPECT_EQ(wrong, shown.end()) << "a picture shown at " << (wrong == shown.end() ? 0 : *wrong)
                                    << " s is followed by one at " << (wrong == shown.end() ? 0 : wrong[1]) << " s";
    }
  }
}

// A camera that sends sound only: the copy format records its sound (a file that plays, with its
// length); the MPEG format says once, on the tile, that it needs a picture, and starts no
// transcoder again; whether the recording takes the received packets or connects by itself.
TEST_F(RecordingFeed, ASoundOnlyCameraIsRecordedAsSoundAndTheMpegFormatSaysItNeedsAPicture) {
  CamsimOptions o = cameraOptions(1);
  o.codec = "none";
  o.audio = "aac";
  CamsimProcess sim{o};
  ASSERT_TRUE(sim.ready()) << sim.error();
  storeSimulatedCamera(sim, 1, 6, "Intercom");
  ASSERT_TRUE(wall.ConnectCamByIndex(6));
  ASSERT_TRUE(QTest::qWaitFor([&] { return wall.descriptor(6)->movie()->soundOnly(); }, 15000));
  Recorder& recorder = *wall.descriptor(6)->recorder();
  for (bool own : {false, true}) {
    SCOPED_TRACE(own ? "its own connection" : "the received packets");
    if (own) recorder.setFeedSource({});
    Common::setRecordFormat(1);
    wall.startRecordForCamIndex(6);
    const QString path = recorder.currentFile();
    QTest::qWait(6000);
    EXPECT_EQ(recorder.failure(), Recorder::Failure::None) << recorder.failureReason().toStdString();
    EXPECT_EQ(sim.clients(1)->rtsp, own ? 2 : 1);
    wall.stopRecordCamByIndex(6);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !processRunning(recorder.task()); }, 15000));
    const Probed sound = ffprobe(path);
    EXPECT_EQ(sound.codecs, QStringList{"audio:aac"}) << path.toStdString();
    EXPECT_GT(sound.seconds, 3.0) << "plays with its length";

    Common::setRecordFormat(0);
    const int alerts = wall.recordingAlertsShown();
    wall.startRecordForCamIndex(6);
    const auto told = [&] { return wall.descriptor(6)->camera()->recordingFailure().contains("needs a picture"); };
    ASSERT_TRUE(QTest::qWaitFor(told, 20000)) << recorder.failureReason().toStdString();
    EXPECT_TRUE(wall.descriptor(6)->isCameraRecordingFailed());
    const std::shared_ptr<RecordingTask> last = recorder.task();
    QTest::qWait(4000);  // the pauses of one and two seconds are over
    EXPECT_EQ(recorder.task(), last) << "no transcoder started again";
    EXPECT_TRUE(told()) << recorder.failureReason().toStdString();
    EXPECT_EQ(wall.recordingAlertsShown(), alerts + 1) << "told once";
    ASSERT_TRUE(wall.recording().alert());
    EXPECT_FALSE(wall.recording().alert()->informativeText().contains("keeps trying"))
        << "retrying does not mend it: another format does";
    EXPECT_TRUE(recorder.isRecording());
    wall.stopRecordCamByIndex(6);
  }
  EXPECT_EQ(QDir(dir).entryList({"Intercom*.mpg"}, QDir::Files).size(), 0) << "no empty MPEG file left behind";
}
