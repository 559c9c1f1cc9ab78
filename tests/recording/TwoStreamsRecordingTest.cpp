// A camera with two streams whose tile shows the small one: its recordings, in both formats,
// and its snapshot are of the main stream's size (read back by ffprobe and from the picture),
// against the camera simulator and the real ffmpeg.
#include "CamsimProcess.h"
#include "WallFixture.h"
#include "recording/Recorder.h"
#include "recording/SnapShotViewController.h"
#include "settings/Common.h"
#include "wall/QTPlayerViewSubclass.h"

#include <QFileInfo>
#include <QProcess>

using namespace gw;
using gw::test::CamsimOptions;
using gw::test::CamsimProcess;

namespace {

// Asks ffprobe for the first video stream only, printed as bare "640x480", which splits at the x
// into 640 and 480. A failed or empty probe gives one part and so an invalid size, which no
// expected size equals.
QSize probedSize(const QString& path) {
  QProcess p;
  p.start("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries", "stream=width,height", "-of",
                      "csv=p=0:s=x", path});
  p.waitForFinished(20000);
  const QStringList parts = QString::fromUtf8(p.readAllStandardOutput()).trimmed().split('x');
  return parts.size() == 2 ? QSize(parts[0].toInt(), parts[1].toInt()) : QSize();
}

}  // namespace

TEST(TwoStreamsRecording, RecordingsAndSnapshotsTakeTheMainStreamWhileTheTileShowsTheSubStream) {
  // The main stream keeps the simulator's 640 by 480, so a size alone tells which stream was
  // taken.
  CamsimProcess sim(CamsimOptions{.codec = "h264", .audio = "none", .subSize = "320x180"});
  ASSERT_TRUE(sim.ready()) << sim.error();
  gw::test::storeSimulatedCamera(sim, 1, 1, "Door");
  Common::setSubStreamURLForCamIndex(1, QString::fromStdString(sim.subRtspUrl(1)));
  // Called for its effect: it creates this test's folder and stores it as the recording directory.
  gw::test::recordingDir();
  CamsViewController wall;
  wall.doShowCameraViewControllerWindow();
  wall.SetCameraWindowMode(WallLayout::Nine);
  ASSERT_TRUE(wall.ConnectCamByIndex(1));
  QTPlayerViewSubclass* tile = wall.descriptor(1)->camera();
  // Until the tile really shows the sub stream, a main-sized recording would prove nothing.
  ASSERT_TRUE(QTest::qWaitFor([&] { return tile->streamText() == "Sub stream, 320 \u00D7 180"; }, 20000))
      << tile->streamText().toStdString();

  for (int format : {0, 1}) {  // MPEG re-encoded, and the camera's own stream copied
    SCOPED_TRACE(format);
    Common::setRecordFormat(format);
    wall.startRecordForCamIndex(1);
    Recorder* recorder = wall.descriptor(1)->recorder();
    // A file not there yet counts as size 0, so this also waits for the recorder to begin.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(recorder->currentFile()).size() > 50000; }, 30000))
        << recorder->currentFile().toStdString();
    const QString file = recorder->currentFile();
    wall.stopRecordCamByIndex(1);
    // ffprobe may read the file only once the recording process has ended and finished it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !gw::test::processRunning(recorder->task()); }, 15000));
    EXPECT_EQ(probedSize(file), QSize(640, 480)) << file.toStdString();
    EXPECT_EQ(wall.connections().shownStream(1), WallStream::Sub) << "the tile stays on its sub stream";
  }

  wall.onSnapshot();
  SnapShotViewController* snap = CamsViewController::snapViewController();
  // The wait relies on onSnapshot having already started the snapshot; otherwise it would end at
  // once with a null picture.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !snap->isTaking(); }, 30000));
  EXPECT_EQ(snap->picture().size(), QSize(640, 480)) << snap->errorText().toStdString();
  snap->closeWin();
  wall.disConnectAll();
}
