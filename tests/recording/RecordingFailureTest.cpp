// Recording into a folder that cannot take it, with the real ffmpeg and the simulator: a
// read-only file system and a full one (small tmpfs mounts in this test's own mount
// namespace) put the tile in the failed state with the reason, tell the user once, keep
// retrying, and clear once the recorder writes again.
#include "WallFixture.h"

#include "recording/Recorder.h"
#include "wall/ControlPanelController.h"
#include "wall/QTPlayerViewSubclass.h"
#include "ui_ControlPanel.h"

#include <QFile>
#include <QFileInfo>
#include <QMessageBox>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

using namespace gw;
using namespace gw::test;
using namespace std::chrono_literals;

namespace {

// This process's own mounts: what it mounts is seen by it and its children only, and goes
// when it ends.
bool ownMountNamespace(std::string* why) {
  static int state = 0;  // 0 untried, 1 ready, -1 impossible
  if (state == 0) {
    state = geteuid() == 0 && unshare(CLONE_NEWNS) == 0 && mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
                ? 1
                : -1;
  }
  if (state < 0) *why = "needs root to mount a small file system in a mount namespace of its own";
  return state > 0;
}

class RecordingFailure : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!ownMountNamespace(&why)) GTEST_SKIP() << why;
    ASSERT_TRUE(sim.ready()) << sim.error();
    dir = recordingDir();
    Common::storeText("MovNumCam1", "");
    Common::setRecordFormat(0);
    Common::setStopRecordingOnLowSpace(false);  // only a full disk stops recording
    storeSimulatedCamera(sim, 1, 1, "Porch");
    wall.setScheduler(&scheduler);
    wall.doShowCameraViewControllerWindow();
    ASSERT_TRUE(wall.ConnectCamByIndex(1));
  }
  void TearDown() override {
    if (!wall.descriptor(1)) return;
    wall.stopRecordAll();
    (void)QTest::qWaitFor([&] { return !processRunning(wall.descriptor(1)->task()); }, 15000);
    umount2(dir.toUtf8().constData(), MNT_DETACH);
  }
  bool mountTmpfs(const char* options, unsigned long flags = 0) {
    return mount("tmpfs", dir.toUtf8().constData(), "tmpfs", flags, options) == 0;
  }
  QTPlayerViewSubclass* tile() { return wall.descriptor(1)->camera(); }
  // The failed state everywhere it shows, with `reason` in it.
  void expectFailedState(const QString& reason) {
    EXPECT_TRUE(tile()->isRecordingCam());
    EXPECT_TRUE(wall.descriptor(1)->isCameraRecordingFailed());
    EXPECT_FALSE(wall.descriptor(1)->isCameraRecording()) << "no red frame";
    EXPECT_TRUE(tile()->recordingFailure().contains(reason)) << tile()->recordingFailure().toStdString();
    EXPECT_TRUE(tile()->toolTip().contains("Recording failed: ")) << tile()->toolTip().toStdString();
    EXPECT_TRUE(tile()->accessibleDescription().contains(reason));
    const auto& panel = wall.controlPanel()->ui();
    EXPECT_EQ(panel.recordStatusLablel->text(), "Recording failed");
    EXPECT_TRUE(panel.recordStatusLablel->toolTip().contains(reason));
  }
  CamsimProcess sim{cameraOptions(1)};
  FakeScheduler scheduler;
  CamsViewController wall;
  QString dir;
};

}  // namespace

TEST_F(RecordingFailure, AReadOnlyFolderFailsVisiblyTellsOnceAndKeepsTrying) {
  ASSERT_TRUE(mountTmpfs("size=1m", MS_RDONLY)) << strerror(errno);
  wall.startRecordForCamIndex(1);
  expectFailedState("Read-only file system");
  EXPECT_EQ(wall.recordingAlertsShown(), 1);
  ASSERT_TRUE(wall.recordingAlert());
  EXPECT_TRUE(wall.recordingAlert()->isVisible());
  EXPECT_FALSE(wall.recordingAlert()->isModal());
  for (int retry = 0; retry < 3; ++retry) {
    ASSERT_EQ(scheduler.calls.size(), 1u) << "a restart pause";
    scheduler.fireNext();
  }
  EXPECT_EQ(wall.recordingAlertsShown(), 1) << "once, not once per retry";
  expectFailedState("Read-only file system");
}

TEST_F(RecordingFailure, AFullFileSystemFailsAndRecordingComesBackWhenSpaceDoes) {
  ASSERT_TRUE(mountTmpfs("size=512k")) << strerror(errno);
  const QString filler = QDir(dir).filePath("filler");
  {
    QFile f(filler);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    const QByteArray block(4096, 'x');
    while (f.write(block) == block.size() && f.flush()) {
    }
  }
  wall.startRecordForCamIndex(1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !tile()->recordingFailure().isEmpty(); }, 30000));
  expectFailedState("No space left on device");
  EXPECT_EQ(wall.recordingAlertsShown(), 1);
  EXPECT_TRUE(wall.recordingAlert()->text().contains("full"));
  // More recorders that fail on the full disk: none of them uses a number up.
  for (int retry = 0; retry < 2; ++retry) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return scheduler.calls.size() == 1; }, 15000));
    scheduler.fireNext();
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return scheduler.calls.size() == 1; }, 15000));

  ASSERT_TRUE(QFile::remove(filler));  // in a pause: no recorder runs
  scheduler.fireNext();  // the pause is over: this recorder has room
  ASSERT_TRUE(QTest::qWaitFor([&] { return tile()->recordingFailure().isEmpty(); }, 30000));
  EXPECT_TRUE(wall.descriptor(1)->isCameraRecording());
  EXPECT_EQ(wall.controlPanel()->ui().recordStatusLablel->text(), "Recording");
  EXPECT_EQ(QFileInfo(wall.descriptor(1)->recorder()->currentFile()).fileName().toStdString(), "Porch-2.mpg")
      << "the first file, though three recorders failed before it";
  EXPECT_EQ(QDir(dir).entryList({"Porch-*"}, QDir::Files).join(' ').toStdString(), "Porch-2.mpg");
}
