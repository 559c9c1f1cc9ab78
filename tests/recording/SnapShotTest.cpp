// The snapshot window against the camera simulator and the real ffmpeg: the picture it shows,
// the JPEG it saves whatever the name's ending, and the wall's snapshot button image; a
// camera that never answers, other child processes ending meanwhile, and saving with no
// picture shown.
#include "CamsimProcess.h"
#include "platform/NotificationCenter.h"
#include "recording/PanelWindow.h"
#include "recording/SnapShotViewController.h"
#include "recording/Transcoder.h"
#include "settings/Common.h"
#include "ui_CamViewScreen.h"
#include "ui_SnapShotView.h"
#include "wall/CamsViewController.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImageReader>
#include <QLabel>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace gw;
using gridwatch::testing::CamsimOptions;
using gridwatch::testing::CamsimProcess;

namespace {

constexpr int kSnapshotWaitMs = 20000;  // a live camera answers in about 1.5 s

void storeCamera(int slot, const QString& name, const QString& host, int port, const QString& user = {},
                 const QString& password = {}) {
  Common::setNameForCamIndex(slot, name);
  Common::setURLFoeCamIndex(slot, host);
  Common::setPortForCamIndex(slot, QString::number(port));
  Common::setUserNameForCamIndex(slot, user);
  Common::setPasswordForCamIndex(slot, password);
}

QString imageName(QPushButton* b) { return b->property("imageName").toString(); }

// Confirms the save panel with `path` typed in.
void saveAs(SnapShotViewController& snap, const QString& path) {
  snap.ui().btnSave->click();
  QFileDialog* panel = snap.savePanel();
  ASSERT_TRUE(panel);
  panel->selectFile(path);
  // Replacing a file is what is checked here, not the panel's own question about it.
  panel->setOption(QFileDialog::DontConfirmOverwrite);
  QMetaObject::invokeMethod(panel, "accept");  // the panel's own confirm step
  QCoreApplication::processEvents();
}

QByteArray head(const QString& path, int n = 3) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.read(n) : QByteArray();
}

}  // namespace

TEST(SnapShotWindow, SimulatorPictureIsShownAndSavedAsJpegWhateverTheName) {
  CamsimProcess cams(CamsimOptions{.rtspAuth = true});
  ASSERT_TRUE(cams.ready()) << cams.error();
  storeCamera(1, "Door", QString::fromStdString(cams.host()), cams.port(1), "admin", "admin");
  CamsViewController wall;
  wall.doShowCameraViewControllerWindow();
  wall.showSnapShotView();  // the slot need not be connected on the wall
  SnapShotViewController* snap = CamsViewController::snapViewController();
  EXPECT_EQ(imageName(wall.ui().btnSnapShot), "snapshot_Clicked.png");
  ASSERT_TRUE(snap->isWindowLoaded());
  EXPECT_TRUE(snap->snapShotPanel()->isVisible());
  EXPECT_TRUE(snap->ui().lblTakingSnapShot->isVisible());
  EXPECT_EQ(imageName(snap->ui().btnSave), "SaveSnapShot.png");
  EXPECT_EQ(imageName(snap->ui().btnCancel), "Cancel.png");
  EXPECT_TRUE(snap->picture().isNull());

  ASSERT_TRUE(QTest::qWaitFor([&] { return !snap->isTaking(); }, kSnapshotWaitMs));
  EXPECT_EQ(snap->picture().size(), QSize(640, 480));
  EXPECT_FALSE(snap->ui().snapView->pixmap().isNull());
  EXPECT_FALSE(snap->ui().lblTakingSnapShot->isVisible());
  EXPECT_EQ(imageName(snap->ui().btnSave), "snapshotSave_Active.png");
  EXPECT_EQ(imageName(snap->ui().btnCancel), "cancel_Active.png");
  EXPECT_TRUE(QFileInfo(SnapShotViewController::temporaryPicturePath()).isFile());

  // The save panel, then a name ending in ".png" over an existing file: JPEG replaces it.
  snap->ui().btnSave->click();
  QFileDialog* panel = snap->savePanel();
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->windowTitle(), "Select directory to Save");
  EXPECT_EQ(panel->labelText(QFileDialog::Accept), "Save");
  EXPECT_EQ(panel->acceptMode(), QFileDialog::AcceptSave);
  EXPECT_EQ(panel->directory().absolutePath(), QDir::homePath());
  EXPECT_EQ(panel->nameFilters().value(0).section('(', 1), "*.jpg *.png)");
  panel->reject();
  QCoreApplication::processEvents();

  const QString png = QDir::home().filePath("door.png");
  {
    QFile old(png);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older file");
  }
  saveAs(*snap, png);
  EXPECT_EQ(head(png), QByteArray("\xFF\xD8\xFF"));
  QImageReader reader(png);
  reader.setDecideFormatFromContent(true);
  EXPECT_EQ(reader.format(), "jpeg");
  EXPECT_EQ(reader.size(), QSize(640, 480));
  // A name with no picture ending gets ".jpg".
  saveAs(*snap, QDir::home().filePath("door"));
  EXPECT_EQ(head(QDir::home().filePath("door.jpg")), QByteArray("\xFF\xD8\xFF"));
  EXPECT_TRUE(snap->snapShotPanel()->isVisible()) << "the window stays open after saving";

  // Closing another panel leaves the wall's button alone; closing this one resets it.
  PanelWindow other;
  other.show();
  other.close();
  EXPECT_EQ(imageName(wall.ui().btnSnapShot), "snapshot_Clicked.png");
  snap->ui().btnCancel->click();
  EXPECT_FALSE(snap->snapShotPanel()->isVisible());
  EXPECT_EQ(imageName(wall.ui().btnSnapShot), "SnapShot_regular.png");

  // The control panel's way: the same snapshot, the button image untouched; showing the
  // window again empties the picture first.
  wall.onSnapshot();
  EXPECT_EQ(imageName(wall.ui().btnSnapShot), "SnapShot_regular.png");
  EXPECT_TRUE(snap->snapShotPanel()->isVisible());
  EXPECT_TRUE(snap->picture().isNull());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !snap->isTaking(); }, kSnapshotWaitMs));
  EXPECT_EQ(snap->picture().size(), QSize(640, 480));
  snap->snapShotPanel()->close();
}

TEST(SnapShotWindow, SilentCameraEndsTheSnapshotAndOtherProcessesDoNotCount) {
  // A camera that takes the connection and never says a word.
  QTcpServer silent;
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
  std::vector<QTcpSocket*> held;
  QObject::connect(&silent, &QTcpServer::newConnection, [&] {
    while (QTcpSocket* s = silent.nextPendingConnection()) held.push_back(s);
  });
  storeCamera(2, "Mute", "127.0.0.1", silent.serverPort());
  // The picture of an earlier snapshot.
  QImage earlier(32, 24, QImage::Format_RGB32);
  earlier.fill(Qt::red);
  ASSERT_TRUE(earlier.save(SnapShotViewController::temporaryPicturePath(), "PNG"));

  SnapShotViewController snap;
  snap.doShowWindow();
  snap.getSnapShot(2);
  ASSERT_TRUE(snap.isTaking());

  // Some other child process (a recorder, say) ends meanwhile: not the snapshot's business.
  int ends = 0;
  NotificationCenter::defaultCenter().addObserver(TaskDidTerminateNotification, &silent,
                                                  [&](const Notification&) { ++ends; });
  auto other = Transcoder::launch(QStringList{}, QStringLiteral("/bin/true"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return ends == 1; }, 10000));
  EXPECT_TRUE(snap.isTaking());
  EXPECT_TRUE(snap.ui().lblTakingSnapShot->isVisible());
  EXPECT_EQ(imageName(snap.ui().btnSave), "SaveSnapShot.png");

  // The snapshot process gives up by itself; the window shows what the file holds.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !snap.isTaking(); }, kSnapshotWaitMs));
  EXPECT_FALSE(held.empty()) << "the snapshot never reached the camera";
  EXPECT_FALSE(snap.ui().lblTakingSnapShot->isVisible());
  EXPECT_EQ(imageName(snap.ui().btnCancel), "cancel_Active.png");
  EXPECT_EQ(snap.picture().size(), QSize(32, 24));
  NotificationCenter::defaultCenter().removeObserver(&silent);
}

TEST(SnapShotWindow, NothingIsWrittenWhileNoPictureIsShown) {
  SnapShotViewController snap;
  snap.doShowWindow();
  const QString path = QDir::home().filePath("empty.jpg");
  saveAs(snap, path);
  EXPECT_FALSE(QFileInfo::exists(path));
}
