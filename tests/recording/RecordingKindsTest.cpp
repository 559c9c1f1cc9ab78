// Every stream kind the simulator serves records with the real ffmpeg, and ffprobe reads the
// file back with the expected codecs and about the recorded duration.
#include "CamsimProcess.h"
#include "Ffprobe.h"
#include "WallFixture.h"
#include "recording/Recorder.h"
#include "recording/Transcoder.h"

#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QProcess>

using namespace gw;
using namespace gw::test;

namespace {

struct Kind {
  const char* codec;
  const char* audio;
  const char* transport;
  QStringList copyCodecs;  // the ".mkv" holds the camera's own; the ".mpg" MPEG-1 (+ MP2)
};

}  // namespace

// All recordings run at once, one simulator per kind, so the table costs seconds.
TEST(RecordingKinds, EachVideoAndAudioKindRecordsInBothFormats) {
  const Kind kinds[] = {
      {"mpeg4", "amr", "both", {"video:mpeg4", "audio:amr_nb"}},
      {"h264", "aac", "both", {"video:h264", "audio:aac"}},
      {"h265", "pcmu", "both", {"video:hevc", "audio:pcm_mulaw"}},
      {"mjpeg", "pcma", "both", {"video:mjpeg", "audio:pcm_alaw"}},
      {"h264", "none", "both", {"video:h264"}},
      {"mpeg4", "amr", "udp", {"video:mpeg4", "audio:amr_nb"}},  // a camera that refuses TCP
      {"h264", "aac", "tcp", {"video:h264", "audio:aac"}},       // ... and one that refuses UDP
  };
  recordingDir();
  std::vector<std::unique_ptr<CamsimProcess>> sims;
  struct Run {
    std::string what;
    QStringList expected;
    std::unique_ptr<Recorder> recorder;
    QString path;
  };
  std::vector<Run> runs;
  int slot = 1;
  for (const Kind& kind : kinds) {
    CamsimOptions o;
    o.codec = kind.codec;
    o.audio = kind.audio;
    o.transport = kind.transport;
    sims.push_back(std::make_unique<CamsimProcess>(o));
    ASSERT_TRUE(sims.back()->ready()) << sims.back()->error();
    const std::string label = std::string(kind.codec) + " " + kind.audio + " " + kind.transport + " ";
    for (int format : {0, 1}) {
      Common::setRecordFormat(format);
      storeSimulatedCamera(*sims.back(), 1, slot, QString("Kind%1").arg(slot));
      Run r{label + (format ? "copied" : "re-encoded"),
            format                         ? kind.copyCodecs
            : kind.copyCodecs.size() == 1 ? QStringList{"video:mpeg1video"}
                                           : QStringList{"video:mpeg1video", "audio:mp2"},
            std::make_unique<Recorder>(slot, Scheduler::mainLoop()), {}};
      ASSERT_TRUE(r.recorder->start());
      r.path = r.recorder->currentFile();
      EXPECT_TRUE(r.path.endsWith(format ? ".mkv" : ".mpg")) << r.path.toStdString();
      runs.push_back(std::move(r));
      ++slot;
    }
  }
  for (Run& r : runs)
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo(r.path).size() > 0; }, 20000)) << r.what;
  QTest::qWait(3000);
  for (Run& r : runs) r.recorder->stop();
  for (Run& r : runs) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return r.recorder->task()->isRunning() == false; }, 15000));
    const Probed p = ffprobe(r.path);
    EXPECT_EQ(p.codecs, r.expected) << r.what;
    EXPECT_GT(p.seconds, 2.0) << r.what;
    EXPECT_LT(p.seconds, 30.0) << r.what;
  }
}

// The recorder opens what the slot's stream address says, with the slot's credentials: a
// camera that demands them by Digest (a password full of URL and script delimiters), and a
// stored relay address with a path that wins over host and port.
TEST(RecordingKinds, TheRecorderOpensTheSlotsStreamAddressWithItsCredentials) {
  CamsimOptions o;
  o.rtspAuth = true;
  o.digestAuth = true;
  o.password = "p@ss:w/o%rd 1'x";
  CamsimProcess sim(o);
  CamsimOptions relayed;
  relayed.path = "relay/frontdoor";
  relayed.rtspAuth = true;
  CamsimProcess relay(relayed);
  ASSERT_TRUE(sim.ready()) << sim.error();
  ASSERT_TRUE(relay.ready()) << relay.error();
  recordingDir();
  storeSimulatedCamera(sim, 1, 1, "Auth");
  storeSimulatedCamera(relay, 1, 2, "Stored");
  Common::setURLFoeCamIndex(2, "192.0.2.1");  // host and port lead nowhere; the stored address does
  Common::setPortForCamIndex(2, "9");
  Common::setStreamURLForCamIndex(2, QString::fromStdString(relay.rtspUrl(1)));
  ASSERT_TRUE(QString::fromStdString(relay.rtspUrl(1)).contains("/relay/frontdoor"));
  Common::setRecordFormat(1);
  Recorder first(1, Scheduler::mainLoop()), second(2, Scheduler::mainLoop());
  ASSERT_TRUE(first.start());
  ASSERT_TRUE(second.start());
  for (Recorder* r : {&first, &second})
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo(r->currentFile()).size() > 0; }, 20000))
        << r->currentFile().toStdString();
  // What every local user can read of a running recorder holds no trace of the password.
  const qint64 pid = std::dynamic_pointer_cast<QProcess>(first.task())->processId();
  ASSERT_GT(pid, 0);
  for (const char* what : {"cmdline", "environ"}) {
    QFile f(QString("/proc/%1/%2").arg(pid).arg(what));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << what;
    const QByteArray text = f.readAll();
    EXPECT_FALSE(text.contains("ss:w/o")) << what;
    EXPECT_FALSE(text.contains("ss%3Aw%2Fo")) << what;
    EXPECT_FALSE(text.contains("admin:")) << what;
  }
  for (Recorder* r : {&first, &second}) {
    r->stop();
    EXPECT_TRUE(QTest::qWaitFor([&] { return r->task()->isRunning() == false; }, 15000));
  }
}

// A camera with a long key-frame interval (10 s here), joined between two key frames as when
// the wall already watches it: the first picture the recorder can use is up to an interval
// away, and the Matroska copy held even its header back for about one more interval. Neither
// format may be given up as "nothing recorded" meanwhile.
TEST(RecordingKinds, ALongKeyFrameIntervalIsWaitedForInBothFormats) {
  CamsimOptions o;
  o.codec = "h264";
  o.audio = "none";
  o.gop = 250;
  CamsimProcess sim(o);
  ASSERT_TRUE(sim.ready()) << sim.error();
  QProcess watcher;  // another client, joined first: the recorders come in mid-interval
  watcher.start(Transcoder::programPath(), {"-nostdin", "-loglevel", "quiet", "-rtsp_flags", "prefer_tcp", "-i",
                                            QString::fromStdString(sim.rtspUrl(1)), "-f", "null", "-"});
  ASSERT_TRUE(sim.waitForClients(1, [](const CamsimClients& c) { return c.rtsp >= 1; }));
  QTest::qWait(1500);
  recordingDir();
  std::vector<std::unique_ptr<Recorder>> recorders;
  for (int format : {0, 1}) {
    Common::setRecordFormat(format);
    const int slot = 7 + format;
    storeSimulatedCamera(sim, 1, slot, QString("Slow%1").arg(format));
    Common::setStreamURLForCamIndex(slot, {});
    recorders.push_back(std::make_unique<Recorder>(slot, Scheduler::mainLoop()));
    ASSERT_TRUE(recorders.back()->start());
  }
  const auto firstFiles = QStringList{recorders[0]->currentFile(), recorders[1]->currentFile()};
  for (auto& r : recorders)
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo(r->currentFile()).size() > 0; }, 20000))
        << r->currentFile().toStdString();
  for (size_t i = 0; i < recorders.size(); ++i) {
    EXPECT_EQ(recorders[i]->failure(), Recorder::Failure::None) << recorders[i]->failureReason().toStdString();
    EXPECT_EQ(recorders[i]->currentFile(), firstFiles[qsizetype(i)]) << "the first attempt was given up";
  }
  for (auto& r : recorders) r->stop();
  for (auto& r : recorders)
    EXPECT_TRUE(QTest::qWaitFor([&] { return r->task()->isRunning() == false; }, 15000));
  watcher.terminate();
  watcher.waitForFinished(5000);
}

// A camera whose sound Matroska cannot hold as it comes (G.726 as RTP packs it, served here by
// GStreamer's rtsp-server): the copy keeps the picture as it is and writes the sound as PCM,
// without a failure for the user, who could not mend it anyway.
TEST(RecordingKinds, SoundMatroskaCannotHoldIsWrittenAsPcmBesideTheCopiedPicture) {
  QProcess server;
  server.start("/usr/bin/python3", {qEnvironmentVariable("GRIDWATCH_SOURCE_DIR") + "/tests/support/foreign-rtsp-server",
                                    "--audio", "g726", "--path", "/cam/1/main"});
  int port = 0;
  QByteArray said;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        said += server.readAllStandardOutput();
        if (said.startsWith("port ") && said.contains('\n')) port = said.mid(5, said.indexOf('\n') - 5).toInt();
        return port > 0 || server.state() == QProcess::NotRunning;
      },
      20000));
  if (port == 0 && server.exitCode() == 77) GTEST_SKIP() << server.readAllStandardError().toStdString();
  ASSERT_GT(port, 0) << server.readAllStandardError().toStdString();
  recordingDir();
  Common::setNameForCamIndex(9, "G726");
  Common::setURLFoeCamIndex(9, "127.0.0.1");
  Common::setPortForCamIndex(9, "9");
  Common::setUserNameForCamIndex(9, {});
  Common::setStreamURLForCamIndex(9, QString("rtsp://127.0.0.1:%1/cam/1/main").arg(port));
  Common::setRecordFormat(1);
  Recorder recorder(9, Scheduler::mainLoop());
  int failures = 0;
  QObject::connect(&recorder, &Recorder::failureChanged, [&] { failures += recorder.failure() != Recorder::Failure::None; });
  ASSERT_TRUE(recorder.start());
  EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo(recorder.currentFile()).size() > 20000; }, 20000));
  QTest::qWait(2000);
  const QString path = recorder.currentFile();
  recorder.stop();
  ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.task()->isRunning() == false; }, 15000));
  EXPECT_EQ(failures, 0) << recorder.failureReason().toStdString();
  const Probed p = ffprobe(path);
  EXPECT_EQ(p.codecs, (QStringList{"video:h264", "audio:pcm_s16le"})) << path.toStdString();
  EXPECT_GT(p.seconds, 2.0);
  EXPECT_EQ(QDir(Common::getDirectoryPath()).entryList({"G726*"}, QDir::Files).size(), 1)
      << "no broken file beside the recording";
  server.terminate();
  server.waitForFinished(5000);
}
