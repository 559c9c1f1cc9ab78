// The wall's recordings without a wall window: how failures of many slots are told. The slots'
// folder cannot hold a file or their disk has less than the reserved space, so no recorder
// process starts; restart pauses wait on a scheduler the test holds.
#include "wall/WallRecording.h"

#include "media/Movie.h"
#include "settings/Common.h"
#include "tests/support/FakeScheduler.h"
#include "tests/wall/WindowlessTiles.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>

using namespace gw;
using gw::test::FakeScheduler;
using gw::test::WindowlessTiles;

namespace {

struct ShortOfSpace : FreeSpaceSource {
  qint64 bytesAvailable(const QString&) override { return megabytes * 1048576; }
  qint64 megabytes = 100000;
};

int visibleFailureMessages() {
  int shown = 0;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible() && box->windowTitle() == "Recording failed")
      ++shown;
  return shown;
}

}  // namespace

TEST(WallRecording, AKindOfFailureIsToldOnceForAllSlotsAndAgainOnlyOnceEverySlotGotOverIt) {
  // A "folder" that is a file: no recording can be created in it, whoever runs the test.
  const QString file = QDir::home().filePath("not-a-folder");
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  Common::setDirectoryPath(file + "/recordings");
  Common::setReservedSpace(100);
  Common::setStopRecordingOnLowSpace(true);
  FakeScheduler scheduler;
  ShortOfSpace space;
  WindowlessTiles tiles;
  WallRecording recording(tiles.lookup(), RecorderLauncher::transcoder(), space);
  recording.setScheduler(&scheduler);
  for (int n = 1; n <= 9; ++n) {
    Common::setNameForCamIndex(n, QString("Cam%1").arg(n));
    // A tile records only while it has a movie; it never reaches the closed loopback port.
    tiles.descriptor(n).setMovie(Movie::movieWithURL(QUrl("rtsp://127.0.0.1:1/live_mpeg4.sdp")));
    recording.makeRecorder(n, &tiles.descriptor(n));
  }
  std::vector<int> shown;
  QObject::connect(&recording, &WallRecording::recordingStateShown, [&](int n) { shown.push_back(n); });

  for (int n : {1, 2, 3}) recording.startRecording(n);
  EXPECT_EQ(recording.alertsShown(), 1) << "three slots, one folder: said once";
  ASSERT_TRUE(recording.alert());
  EXPECT_TRUE(recording.alert()->text().contains("recording folder")) << recording.alert()->text().toStdString();
  for (int n : {1, 2, 3}) {
    EXPECT_TRUE(tiles.descriptor(n).isCameraRecordingFailed()) << n;
    EXPECT_TRUE(tiles.view(n).recordingFailure().contains("Cannot create a file")) << n;
    EXPECT_TRUE(tiles.view(n).toolTip().contains("Recording failed: ")) << n;
  }
  EXPECT_EQ(std::set<int>(shown.begin(), shown.end()), (std::set<int>{1, 2, 3}));

  // Slot 3 still fails: slot 1 failing again is the same news.
  recording.stopRecording(1);
  recording.stopRecording(2);
  EXPECT_FALSE(tiles.view(1).isRecordingCam());
  EXPECT_TRUE(tiles.view(1).recordingFailure().isEmpty());
  recording.startRecording(1);
  EXPECT_EQ(recording.alertsShown(), 1);

  // Once every slot got over it, the kind is news again.
  recording.stopRecording(1);
  recording.stopRecording(3);
  recording.startRecording(2);
  EXPECT_EQ(recording.alertsShown(), 2);

  // Another kind is told at once, while the first still holds, in place of the earlier message.
  space.megabytes = 10;
  recording.startRecording(4);
  EXPECT_EQ(recording.alertsShown(), 3);
  EXPECT_TRUE(recording.alert()->text().contains("paused")) << recording.alert()->text().toStdString();
  EXPECT_TRUE(tiles.view(2).recordingFailure().contains("Cannot create a file"));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(visibleFailureMessages(), 1);

  for (int n = 1; n <= 9; ++n) recording.stopRecording(n);
  Common::setStopRecordingOnLowSpace(false);
  QFile::remove(file);
}
