// Every stream kind the simulator serves records with the real ffmpeg, and ffprobe reads the
// file back with the expected codecs and about the recorded duration.
#include "CamsimProcess.h"
#include "WallFixture.h"
#include "recording/Recorder.h"

#include <QFileInfo>
#include <QProcess>

using namespace gw;
using namespace gw::testing;
using gridwatch::testing::CamsimOptions;
using gridwatch::testing::CamsimProcess;

namespace {

struct Probe {
  QStringList codecs;  // "video:NAME", "audio:NAME" in stream order
  double seconds = 0;
};

Probe probe(const QString& path) {
  QProcess p;
  p.start("ffprobe", {"-v", "error", "-show_entries", "stream=codec_type,codec_name:format=duration", "-of",
                      "default=nw=1", path});
  p.waitForFinished(20000);
  Probe out;
  QString name;
  for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
    if (line.startsWith("codec_name=")) name = line.mid(11);
    if (line.startsWith("codec_type=")) out.codecs << line.mid(11) + ":" + name;
    if (line.startsWith("duration=")) out.seconds = line.mid(9).toDouble();
  }
  return out;
}

struct Kind {
  std::vector<std::string> simArgs;
  QStringList mpgCodecs;
};

}  // namespace

TEST(RecordingKinds, EachVideoAndAudioKindRecords) {
  const Kind kinds[] = {
      {{"--codec", "mpeg4"}, {"video:mpeg1video", "audio:mp2"}},
      {{"--codec", "h264"}, {"video:mpeg1video", "audio:mp2"}},
  };
  const QString dir = recordingDir();
  for (const Kind& kind : kinds) {
    const std::string label = kind.simArgs.empty() ? "" : kind.simArgs[1];
    CamsimOptions o;
    o.extraArgs = kind.simArgs;
    CamsimProcess sim(o);
    ASSERT_TRUE(sim.ready()) << sim.error();
    storeSimulatedCamera(sim, 1, 1, QString::fromStdString("Kind-" + label));
    Recorder recorder(1, Scheduler::mainLoop());
    ASSERT_TRUE(recorder.start());
    const QString path = recorder.currentFile();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(path).size() > 0; }, 20000)) << label;
    QTest::qWait(3000);
    recorder.stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.task()->state() == QProcess::NotRunning; }, 15000));
    const Probe p = probe(path);
    EXPECT_EQ(p.codecs, kind.mpgCodecs) << label;
    EXPECT_GT(p.seconds, 2.0) << label;
    EXPECT_LT(p.seconds, 30.0) << label;
  }
}
