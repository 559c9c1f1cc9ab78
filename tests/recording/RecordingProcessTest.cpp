// Recorders of the wall against the camera simulator and this machine's real ffmpeg.
#include "WallFixture.h"

#include "recording/RecordingFileObserver.h"
#include "ui_ControlPanel.h"
#include "wall/ControlPanelController.h"
#include "wall/QTPlayerViewSubclass.h"

#include <QFileInfo>
#include <QProcess>

using namespace gw;
using namespace gw::test;
using namespace std::chrono_literals;

namespace {

qint64 fileSize(const QString& path) { return QFileInfo(path).size(); }

// ffprobe prints one type per line in stream order, so a file with picture and sound gives
// "video", "audio". If it cannot read the file the list stays empty and the caller's comparison
// fails.
QStringList streamTypes(const QString& path) {
  QProcess probe;
  probe.start("ffprobe", {"-v", "error", "-show_entries", "stream=codec_type", "-of", "csv=p=0", path});
  probe.waitForFinished(20000);
  return QString::fromUtf8(probe.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

class Recording : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim.ready()) << sim.error();
    for (int n = 1; n <= 9; ++n) {
      Common::setNameForCamIndex(n, "");
      Common::storeText(QString("MovNumCam%1").arg(n), "");  // every test starts its counters afresh
    }
    Common::storeText("fileMaxSize", "");
    dir = recordingDir();
    wall.setScheduler(&scheduler);
    wall.doShowCameraViewControllerWindow();
  }
  void TearDown() override {
    stopRecordingsAndWait(wall);
  }
  CamsimProcess sim{cameraOptions(2)};
  FakeScheduler scheduler;
  CamsViewController wall;
  QString dir;
};

}  // namespace

TEST_F(Recording, FirstRecordingGrowsWhileRunningAndStopsIntoAPlayableFile) {
  storeSimulatedCamera(sim, 1, 1, "Door");
  ASSERT_TRUE(wall.ConnectCamByIndex(1));
  TaskEnds ends;
  wall.startRecordForCamIndex(1);
  ends.watch(wall.descriptor(1)->recorder()->task());
  const QString path = QDir(dir).filePath("Door-2.mpg");
  EXPECT_TRUE(QFileInfo::exists(path)) << "the empty file is there before the recorder writes";
  EXPECT_EQ(Common::getMovNumForCamIndex(1), 2);
  EXPECT_TRUE(wall.descriptor(1)->camera()->isRecordingCam());
  EXPECT_TRUE(wall.ui().stopRecordMenu->isEnabled());
  EXPECT_EQ(wall.controlPanel()->ui().recordStatusLablel->text(), "Recording") << "however it was started";
  ASSERT_TRUE(wall.recordingObserver(1));
  EXPECT_EQ(wall.recordingObserver(1)->maxFileSize(), 50 * 1048576);
  // The file grows while the recorder runs, not only at its end.
  EXPECT_TRUE(QTest::qWaitFor([&] { return fileSize(path) > 0; }, 20000));
  EXPECT_TRUE(processRunning(wall.descriptor(1)->task()));

  wall.stopRecordCamByIndex(1);
  EXPECT_FALSE(wall.descriptor(1)->camera()->isRecordingCam());
  EXPECT_EQ(wall.controlPanel()->ui().recordStatusLablel->text(), "Not recording");
  EXPECT_EQ(wall.recordingObserver(1), nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !ends.statuses.empty(); }, 15000));
  QTest::qWait(300);
  EXPECT_EQ(ends.statuses, std::vector<int>{0}) << "one end, and an end we asked for is a success";
  EXPECT_FALSE(QFileInfo::exists(QDir(dir).filePath("Door-3.mpg"))) << "no new file after a stop";
  EXPECT_EQ(streamTypes(path), (QStringList{"video", "audio"}));
}

TEST_F(Recording, AtTheSizeLimitRecordingContinuesInTheNextFile) {
  storeSimulatedCamera(sim, 1, 1, "Gate");
  Common::setMaxSize(1);
  ASSERT_TRUE(wall.ConnectCamByIndex(1));
  wall.startRecordForCamIndex(1);
  const std::shared_ptr<RecordingTask> full = wall.descriptor(1)->task();
  const QString first = QDir(dir).filePath("Gate-2.mpg");
  const QString second = QDir(dir).filePath("Gate-3.mpg");
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(second); }, 60000));
  EXPECT_TRUE(processRunning(full)) << "the full file's recorder goes on until the next one writes";
  EXPECT_TRUE(QTest::qWaitFor([&] { return !processRunning(full); }, 30000));
  EXPECT_GE(fileSize(first), 1048576) << QDir(dir).entryList(QDir::Files).join(' ').toStdString() << " in " << dir.toStdString();
  EXPECT_TRUE(wall.descriptor(1)->camera()->isRecordingCam());
  EXPECT_TRUE(wall.recordingObserver(1));
  EXPECT_EQ(Common::getMovNumForCamIndex(1), 3);
}

TEST_F(Recording, RecordAllStartsOnlySlotsThatWereEverConnected) {
  storeSimulatedCamera(sim, 1, 2, "Two");
  storeSimulatedCamera(sim, 2, 5, "Five");
  storeSimulatedCamera(sim, 2, 7, "Seven");  // stored, never connected
  ASSERT_TRUE(wall.ConnectCamByIndex(2));
  ASSERT_TRUE(wall.ConnectCamByIndex(5));
  wall.disConnectCamByIndex(5);  // a disconnected slot keeps its movie and records
  wall.startRecordAll();
  int recorders = 0;
  // Slots 2 and 5 count, the latter although disconnected; slot 7 must not, and its counter stays
  // at the untouched value 1.
  for (int n = 1; n <= 9; ++n) recorders += processRunning(wall.descriptor(n)->task()) ? 1 : 0;
  EXPECT_EQ(recorders, 2);
  EXPECT_EQ(Common::getMovNumForCamIndex(7), 1);
  EXPECT_FALSE(wall.ui().recordAllMenu->isEnabled());
  EXPECT_TRUE(wall.ui().stopRecordAllMenu->isEnabled());
}

TEST_F(Recording, AnAlarmRecordingEndsAfterTheAlarmTimePlusTwentySeconds) {
  storeSimulatedCamera(sim, 1, 3, "Hall");
  Common::setAlarmRecordTime(60);
  ASSERT_TRUE(wall.ConnectCamByIndex(3));
  wall.startAlarmRecording(3);
  // 60 s of alarm time plus 20 s make 80000 ms. The list must hold this one delay and no other.
  ASSERT_EQ(scheduler.delays(), std::vector<std::chrono::milliseconds>{80000ms});
  EXPECT_TRUE(wall.descriptor(3)->camera()->isRecordingCam());
  // Stopped by hand meanwhile and started again: the alarm's stop still ends it.
  wall.stopRecordCamByIndex(3);
  (void)QTest::qWaitFor([&] { return !processRunning(wall.descriptor(3)->task()); }, 15000);
  wall.startRecordForCamIndex(3);
  ASSERT_TRUE(processRunning(wall.descriptor(3)->task()));
  // Fires the stop scheduled by the alarm, which has to act on the recording started by hand just
  // above.
  scheduler.fireNext();
  EXPECT_FALSE(wall.descriptor(3)->camera()->isRecordingCam());
  EXPECT_EQ(wall.recordingObserver(3), nullptr);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !processRunning(wall.descriptor(3)->task()); }, 15000));
  EXPECT_TRUE(wall.ui().recordMenu->isEnabled());
}

TEST_F(Recording, ACameraNameNeverPlacesAFileOutsideTheFolderOrHidesIt) {
  // In the first case both leading dots and every slash become underscores, while the later ".."
  // stays, being harmless inside a name: "../../etc/x" gives "___.._etc_x". An empty name leaves
  // just the counter part.
  const struct {
    const char* name;
    const char* file;
  } cases[] = {{"../../etc/x", "___.._etc_x-2.mpg"}, {".hidden", "_hidden-2.mpg"}, {"a/b", "a_b-2.mpg"}, {"", "-2.mpg"}};
  // Each name gets its own slot and so its own fresh counter, which is why every expected file
  // ends in "-2.mpg".
  int slot = 1;
  for (const auto& c : cases) {
    storeSimulatedCamera(sim, 1, slot, c.name);
    ASSERT_TRUE(wall.ConnectCamByIndex(slot));
    wall.startRecordForCamIndex(slot);
    EXPECT_TRUE(QFileInfo::exists(QDir(dir).filePath(c.file))) << c.name;
    // Hidden files are listed too, otherwise a name starting with a dot would go unnoticed here.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden).filter(QRegularExpression("^\\.")).size(), 0);
    wall.stopRecordCamByIndex(slot);
    ++slot;
  }
  EXPECT_EQ(QDir(dir).entryList(QDir::Files).size(), 4);
}

TEST_F(Recording, ARecorderThatFailsAtOnceIsRetriedWithAGrowingPauseAndLeavesNoEmptyFile) {
  // A camera that refuses every connection: the recorder gives up at once.
  Common::setNameForCamIndex(4, "Dead");
  Common::setURLFoeCamIndex(4, "127.0.0.1");
  Common::setPortForCamIndex(4, "1");
  ASSERT_TRUE(wall.ConnectCamByIndex(4));
  // The transcoder's own connection, which gives up at once (a fed recorder waits for packets).
  wall.descriptor(4)->recorder()->setFeedSource({});
  TaskEnds ends;
  wall.startRecordForCamIndex(4);
  ends.watch(wall.descriptor(4)->recorder()->task());
  std::vector<std::chrono::milliseconds> pauses;
  for (int attempt = 1; attempt <= 4; ++attempt) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return int(ends.statuses.size()) == attempt; }, 20000)) << attempt;
    QTest::qWait(50);
    ASSERT_EQ(scheduler.calls.size(), 1u);
    pauses.push_back(scheduler.calls.front().delay);
    EXPECT_FALSE(QFileInfo::exists(QDir(dir).filePath(QString("Dead-%1.mpg").arg(attempt + 1))));
    scheduler.fireNext();  // the pause is over: the next recorder starts
    ends.watch(wall.descriptor(4)->recorder()->task());
  }
  EXPECT_EQ(pauses, (std::vector<std::chrono::milliseconds>{1000ms, 2000ms, 4000ms, 8000ms}));
  EXPECT_NE(ends.statuses.front(), 0);
  // Stopping during a pause calls the restart off.
  ASSERT_TRUE(QTest::qWaitFor([&] { return ends.statuses.size() == 5; }, 20000));
  QTest::qWait(50);
  wall.stopRecordCamByIndex(4);
  scheduler.fireNext();
  EXPECT_FALSE(processRunning(wall.descriptor(4)->task()));
  EXPECT_EQ(QDir(dir).entryList(QDir::Files).size(), 0);
}

TEST_F(Recording, OutOfRangeMaximumSizesFallBackToTheDefault) {
  storeSimulatedCamera(sim, 1, 1, "Door");
  ASSERT_TRUE(wall.ConnectCamByIndex(1));
  // Two values lie below the range and two above it. 2048 MB is 2147483648 bytes, one more than a
  // signed 32-bit integer holds.
  for (int megabytes : {0, -5, 2048, 5000}) {
    Common::setMaxSize(megabytes);
    wall.startRecordForCamIndex(1);
    ASSERT_TRUE(wall.recordingObserver(1));
    EXPECT_EQ(wall.recordingObserver(1)->maxFileSize(), 50 * 1048576) << megabytes;
    // The recorder is given time to end before the next size is tried, so each round starts from
    // an idle slot.
    wall.stopRecordCamByIndex(1);
    (void)QTest::qWaitFor([&] { return !processRunning(wall.descriptor(1)->task()); }, 15000);
  }
}

TEST(RecordingAtTheEnd, TheProgramsEndLetsEveryRecorderFinishItsFile) {
  CamsimProcess sim{cameraOptions(1)};
  ASSERT_TRUE(sim.ready()) << sim.error();
  const QString dir = recordingDir();
  for (int n = 1; n <= 9; ++n) Common::storeText(QString("MovNumCam%1").arg(n), "");
  storeSimulatedCamera(sim, 1, 6, "Shed");
  auto wall = std::make_unique<CamsViewController>();
  wall->doShowCameraViewControllerWindow();
  ASSERT_TRUE(wall->ConnectCamByIndex(6));
  wall->startRecordForCamIndex(6);
  const QString path = QDir(dir).filePath("Shed-2.mpg");
  ASSERT_TRUE(QTest::qWaitFor([&] { return fileSize(path) > 0; }, 20000));
  auto recorder = std::dynamic_pointer_cast<QProcess>(wall->descriptor(6)->task());
  ASSERT_TRUE(recorder) << "the MPEG format's recorder is the transcoder";
  wall.reset();  // as at the program's end
  EXPECT_EQ(recorder->state(), QProcess::NotRunning);
  EXPECT_EQ(recorder->exitCode(), 255) << "ended by its SIGTERM, not killed";
  EXPECT_EQ(streamTypes(path), (QStringList{"video", "audio"}));
}

// A camera that goes away while it is recorded and comes back on its port: the recording of
// the outage is finished, and the recording goes on in the very next numbers, however often the
// recorder began anew while the camera was away (files that recorded nothing give their numbers
// back). Real time: the stall watch and the restart pauses run as in the program.
class RecordingOutage : public ::testing::TestWithParam<int> {};

TEST_P(RecordingOutage, TheFilesAfterAnOutageTakeTheNextNumbers) {
  const QString extension = GetParam() == 0 ? ".mpg" : ".mkv";
  Common::setRecordFormat(GetParam());
  auto sim = std::make_unique<CamsimProcess>(cameraOptions(1));
  ASSERT_TRUE(sim->ready()) << sim->error();
  const int port = sim->port(1);
  const QString dir = recordingDir();
  for (int n = 1; n <= 9; ++n) Common::storeText(QString("MovNumCam%1").arg(n), "");
  storeSimulatedCamera(*sim, 1, 1, "Door");
  CamsViewController wall;
  wall.doShowCameraViewControllerWindow();
  ASSERT_TRUE(wall.ConnectCamByIndex(1));
  wall.startRecordForCamIndex(1);
  const QString first = QDir(dir).filePath("Door-2" + extension);
  ASSERT_TRUE(QTest::qWaitFor([&] { return fileSize(first) > 0; }, 20000));

  sim.reset();  // the camera goes down
  // Longer than a new recorder waits for its first packets (kFirstWriteDeadline): while the
  // camera is away the recorder ends and begins again.
  QTest::qWait(40000);
  CamsimOptions again = cameraOptions(1);
  again.basePort = port;
  sim = std::make_unique<CamsimProcess>(again);
  ASSERT_TRUE(sim->ready()) << sim->error();
  // Recording again: a file after the first holds pictures (more than a container's header).
  const auto newest = [&] {
    const QStringList files = QDir(dir).entryList(QDir::Files, QDir::Name);
    return files.isEmpty() ? QString() : QDir(dir).filePath(files.last());
  };
  ASSERT_TRUE(QTest::qWaitFor([&] { return newest() != first && fileSize(newest()) > 4096; }, 60000))
      << QDir(dir).entryList(QDir::Files).join(' ').toStdString();
  const QStringList files = QDir(dir).entryList(QDir::Files, QDir::Name);
  for (int i = 0; i < files.size(); ++i) {
    EXPECT_EQ(files[i], QString("Door-%1%2").arg(i + 2).arg(extension)) << files.join(' ').toStdString();
    // No file of a recorder that got nothing (Matroska's header alone is some hundred bytes).
    EXPECT_GT(fileSize(QDir(dir).filePath(files[i])), 4096) << files[i].toStdString();
  }
  EXPECT_EQ(Common::getMovNumForCamIndex(1), files.size() + 1);
  wall.stopRecordAll();
  (void)QTest::qWaitFor([&] { return !processRunning(wall.descriptor(1)->task()); }, 15000);
  Common::setRecordFormat(0);
}

INSTANTIATE_TEST_SUITE_P(Formats, RecordingOutage, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 0 ? std::string("Mpeg") : std::string("Original"); });
