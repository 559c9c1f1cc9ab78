// The snapshot window against the camera simulator and the real ffmpeg: a whole picture of the
// camera's size from every kind of stream, joined between two key frames (a picture decoded
// from there is a grey smear); credentials, transports and stored stream addresses; a failure
// shown as one, never as an older picture; PNG or JPEG by the name's ending; a save that fails;
// the wall's snapshot button image; other child processes ending meanwhile.
#include "CamsimProcess.h"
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
#include <QMessageBox>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>

using namespace gw;
using gw::test::CamsimClients;
using gw::test::CamsimOptions;
using gw::test::CamsimProcess;

namespace {

constexpr int kSnapshotWaitMs = 30000;  // the time limit, and then some
const QString kOddPassword = QStringLiteral("p@ss:w/rd% x");

void storeCamera(int slot, const QString& name, const QString& host, int port, const QString& user = {},
                 const QString& password = {}, const QString& streamAddress = {}) {
  Common::setNameForCamIndex(slot, name);
  Common::setURLFoeCamIndex(slot, host);
  Common::setPortForCamIndex(slot, QString::number(port));
  Common::setUserNameForCamIndex(slot, user);
  Common::setPasswordForCamIndex(slot, password);
  Common::setStreamURLForCamIndex(slot, streamAddress);
}

QString imageName(QPushButton* b) { return b->property("imageName").toString(); }

// Share of pixels that are mid-grey, the colour of a picture decoded without its key frame.
double greyShare(const QImage& picture) {
  const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
  qint64 grey = 0;
  for (int y = 0; y < rgb.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    for (int x = 0; x < rgb.width(); ++x)
      if (qAbs(qRed(line[x]) - 128) <= 10 && qAbs(qGreen(line[x]) - 128) <= 10 && qAbs(qBlue(line[x]) - 128) <= 10)
        ++grey;
  }
  return rgb.isNull() ? 1.0 : double(grey) / (double(rgb.width()) * rgb.height());
}

// Another client of the camera, watching all along, so that a snapshot joins the shared stream
// between two key frames as it does on a camera someone is watching.
class Watcher {
 public:
  explicit Watcher(const std::string& url) {
    process_.setProgram(Transcoder::programPath());
    process_.setArguments({"-nostdin", "-loglevel", "quiet", "-rtsp_flags", "prefer_tcp", "-i",
                           QString::fromStdString(url), "-f", "null", "-"});
    process_.start();
  }
  ~Watcher() {
    process_.terminate();
    if (!process_.waitForFinished(5000)) process_.kill();
    process_.waitForFinished(5000);
  }

 private:
  QProcess process_;
};

QByteArray procFile(qint64 pid, const char* name) {
  QFile f(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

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

QByteArray head(const QString& path, int n = 4) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.read(n) : QByteArray();
}

const QByteArray kJpeg("\xFF\xD8\xFF", 3);
const QByteArray kPng("\x89PNG", 4);

// A folder nobody may write into, the super-user included (the tests may run as root, whom
// the permission bits do not stop): the bits, and where they do not hold, the immutable flag.
class ReadOnlyFolder {
 public:
  explicit ReadOnlyFolder(const QString& path) : path_(path) {
    QDir().mkpath(path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
    if (writable()) setImmutable(true);
    readOnly_ = !writable();
  }
  ~ReadOnlyFolder() {
    setImmutable(false);
    QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  bool isReadOnly() const { return readOnly_; }

 private:
  bool writable() const {
    const QString probe = QDir(path_).filePath("probe");
    QFile f(probe);
    const bool ok = f.open(QIODevice::WriteOnly);
    if (ok) f.remove();
    return ok;
  }
  void setImmutable(bool on) {
    const int fd = ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    int flags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
      flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
      (void)::ioctl(fd, FS_IOC_SETFLAGS, &flags);
    }
    ::close(fd);
  }
  QString path_;
  bool readOnly_ = false;
};

// A camera front that refuses RTP over TCP with "400 Bad Request" (as some cameras and relays
// do, instead of 461) and hands everything else to the simulator behind it: a SETUP asking for
// interleaved RTP is answered here; RTP over UDP goes straight between the two.
class RefusesTcpWith400 {
 public:
  explicit RefusesTcpWith400(int cameraPort) : cameraPort_(cameraPort) {
    server_.listen(QHostAddress::LocalHost);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* client = server_.nextPendingConnection()) join(client);
    });
  }
  int port() const { return server_.serverPort(); }
  int refused() const { return refused_; }
  int udpSetups() const { return udpSetups_; }

 private:
  void join(QTcpSocket* client) {
    auto* camera = new QTcpSocket(client);
    camera->connectToHost(QHostAddress::LocalHost, quint16(cameraPort_));
    auto pending = std::make_shared<QByteArray>();
    QObject::connect(camera, &QTcpSocket::readyRead, client, [client, camera] { client->write(camera->readAll()); });
    QObject::connect(camera, &QTcpSocket::disconnected, client, [client] { client->disconnectFromHost(); });
    QObject::connect(client, &QTcpSocket::disconnected, client, [client] { client->deleteLater(); });
    QObject::connect(client, &QTcpSocket::readyRead, client, [this, client, camera, pending] {
      *pending += client->readAll();
      if (pending->size() > 65536) client->abort();  // no client of this test says that much
      for (qsizetype end; (end = pending->indexOf("\r\n\r\n")) >= 0;) {
        const QByteArray request = pending->left(end + 4);  // the clients here send no bodies
        pending->remove(0, end + 4);
        if (request.startsWith("SETUP ") && request.contains("RTP/AVP/TCP")) {
          ++refused_;
          const qsizetype at = request.indexOf("CSeq:");
          const QByteArray cseq = at < 0 ? QByteArray("0") : request.mid(at + 5, request.indexOf('\r', at) - at - 5).trimmed();
          client->write("RTSP/1.0 400 Bad Request\r\nCSeq: " + cseq + "\r\n\r\n");
          continue;
        }
        if (request.startsWith("SETUP ")) ++udpSetups_;
        camera->write(request);
      }
    });
  }

  QTcpServer server_;
  int cameraPort_;
  int refused_ = 0;
  int udpSetups_ = 0;
};

}  // namespace

TEST(SnapShotWindow, SimulatorPictureIsShownAndSavedByTheNamesEnding) {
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
  // The picture goes into a folder of this snapshot's own that only this user can enter.
  const QString picturePath = snap->picturePath();
  ASSERT_FALSE(picturePath.isEmpty());
  const QFileInfo folder(QFileInfo(picturePath).absolutePath());
  EXPECT_EQ(folder.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                    QFile::WriteOther | QFile::ExeOther),
            QFile::Permissions());

  ASSERT_TRUE(QTest::qWaitFor([&] { return !snap->isTaking(); }, kSnapshotWaitMs));
  EXPECT_EQ(snap->picture().size(), QSize(640, 480)) << snap->errorText().toStdString();
  EXPECT_TRUE(snap->errorText().isEmpty());
  EXPECT_FALSE(snap->ui().snapView->pixmap().isNull());
  EXPECT_FALSE(snap->ui().lblTakingSnapShot->isVisible());
  EXPECT_EQ(imageName(snap->ui().btnSave), "snapshotSave_Active.png");
  EXPECT_EQ(imageName(snap->ui().btnCancel), "cancel_Active.png");
  EXPECT_FALSE(QFileInfo::exists(folder.absoluteFilePath())) << "the picture's folder is removed once it is read";

  // The save panel offers both picture types.
  snap->ui().btnSave->click();
  QFileDialog* panel = snap->savePanel();
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->windowTitle(), "Select directory to Save");
  EXPECT_EQ(panel->labelText(QFileDialog::Accept), "Save");
  EXPECT_EQ(panel->acceptMode(), QFileDialog::AcceptSave);
  EXPECT_EQ(panel->directory().absolutePath(), QDir::homePath());
  EXPECT_EQ(panel->nameFilters().value(0).section('(', 1), "*.jpg *.png *.jpeg)");
  panel->reject();
  QCoreApplication::processEvents();

  // The name's ending picks the type; any other ending keeps the name and gets ".jpg".
  const QString png = QDir::home().filePath("door.png");
  {
    QFile old(png);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older file");
  }
  const struct {
    const char* typed;
    const char* written;
    QByteArray magic;
  } saves[] = {
      {"door.png", "door.png", kPng},  // replaces the older file
      {"door.JPG", "door.JPG", kJpeg},
      {"door.jpeg", "door.jpeg", kJpeg},
      {"door", "door.jpg", kJpeg},
      {"Door 18.12.2026", "Door 18.12.2026.jpg", kJpeg},
      {"door.bmp", "door.bmp.jpg", kJpeg},
  };
  for (const auto& s : saves) {
    saveAs(*snap, QDir::home().filePath(s.typed));
    const QString written = QDir::home().filePath(s.written);
    EXPECT_EQ(head(written, s.magic.size()), s.magic) << s.typed;
    QImageReader reader(written);
    EXPECT_EQ(reader.size(), QSize(640, 480)) << s.typed;
  }
  EXPECT_FALSE(QFileInfo::exists(QDir::home().filePath("door.bmp")));
  EXPECT_TRUE(snap->snapShotPanel()->isVisible()) << "the window stays open after saving";

  // A folder that cannot be written: an alert says so; the window and its picture stay.
  {
    ReadOnlyFolder locked(QDir::home().filePath("locked"));
    if (locked.isReadOnly()) {
      saveAs(*snap, QDir::home().filePath("locked/door.png"));
      ASSERT_TRUE(snap->saveAlert());
      EXPECT_TRUE(snap->saveAlert()->isVisible());
      EXPECT_TRUE(snap->saveAlert()->text().contains("locked/door.png")) << snap->saveAlert()->text().toStdString();
      EXPECT_TRUE(snap->snapShotPanel()->isVisible());
      EXPECT_EQ(snap->picture().size(), QSize(640, 480));
      EXPECT_FALSE(QFileInfo::exists(QDir::home().filePath("locked/door.png")));
      snap->saveAlert()->accept();
      QCoreApplication::processEvents();
    } else {
      std::printf("[  NOTE    ] no read-only folder can be made here: the failing save is not tried\n");
    }
  }

  // A camera that cannot be reached after a good snapshot: the window says so and shows no
  // picture, not the earlier one.
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  const quint16 deadPort = closed.serverPort();
  closed.close();  // nothing listens there now: the connection is refused
  storeCamera(2, "Gone", "127.0.0.1", deadPort);
  snap->getSnapShot(2);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !snap->isTaking(); }, kSnapshotWaitMs));
  EXPECT_TRUE(snap->picture().isNull());
  EXPECT_TRUE(snap->ui().snapView->pixmap().isNull());
  EXPECT_TRUE(snap->errorText().contains("cannot be reached")) << snap->errorText().toStdString();
  EXPECT_TRUE(snap->ui().snapView->text().contains(snap->errorText()));
  EXPECT_FALSE(snap->ui().lblTakingSnapShot->isVisible());
  // Saving now writes nothing.
  saveAs(*snap, QDir::home().filePath("gone.jpg"));
  EXPECT_FALSE(QFileInfo::exists(QDir::home().filePath("gone.jpg")));

  // A slot without an address says so at once.
  storeCamera(3, "Empty", "", 0);
  snap->getSnapShot(3);
  EXPECT_FALSE(snap->isTaking());
  EXPECT_FALSE(snap->errorText().isEmpty());

  // Closing another panel leaves the wall's button alone; closing this one resets it.
  PanelWindow other;
  other.show();
  other.close();
  EXPECT_EQ(imageName(wall.ui().btnSnapShot), "snapshot_Clicked.png");
  snap->ui().btnCancel->click();
  EXPECT_FALSE(snap->snapShotPanel()->isVisible());
  EXPECT_EQ(imageName(wall.ui().btnSnapShot), "SnapShot_regular.png");

  // The control panel's way: the same snapshot, the button image untouched; showing the
  // window again empties the picture and the error first.
  wall.onSnapshot();
  EXPECT_EQ(imageName(wall.ui().btnSnapShot), "SnapShot_regular.png");
  EXPECT_TRUE(snap->snapShotPanel()->isVisible());
  EXPECT_TRUE(snap->picture().isNull());
  EXPECT_TRUE(snap->errorText().isEmpty());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !snap->isTaking(); }, kSnapshotWaitMs));
  EXPECT_EQ(snap->picture().size(), QSize(640, 480));
  snap->snapShotPanel()->close();
}

// Every kind of camera, each joined between two key frames five seconds apart, all at once:
// the picture is a whole one of the camera's size, through Basic and Digest credentials with a
// password that needs encoding, over TCP or UDP only, and from a stored stream address with a
// path (which wins over the slot's host and port, here a dead one); and no password where other
// local users can read it.
TEST(SnapShotWindow, EveryKindOfCameraGivesAWholePictureOfItsSize) {
  struct Kind {
    CamsimOptions camera;
    bool storedAddress;
  };
  const std::string odd = kOddPassword.toStdString();
  const Kind kinds[] = {
      {{.codec = "mpeg4", .gop = 125}, false},
      {{.user = "joe", .password = odd, .rtspAuth = true, .width = 1280, .height = 720, .codec = "h264",
        .audio = "aac", .transport = "tcp", .gop = 125},
       false},
      {{.user = "joe", .password = odd, .rtspAuth = true, .digestAuth = true, .width = 480, .height = 272,
        .codec = "h265", .audio = "pcmu", .transport = "udp", .gop = 125, .path = "cam/1/main"},
       true},
      {{.width = 352, .height = 288, .codec = "mjpeg", .audio = "none", .path = "frontdoor"}, true},
  };
  constexpr int n = int(std::size(kinds));
  std::vector<std::unique_ptr<CamsimProcess>> cams;
  std::vector<std::unique_ptr<Watcher>> watchers;
  for (const Kind& k : kinds) {
    cams.push_back(std::make_unique<CamsimProcess>(k.camera));
    ASSERT_TRUE(cams.back()->ready()) << k.camera.codec << ": " << cams.back()->error();
    watchers.push_back(std::make_unique<Watcher>(cams.back()->rtspUrl(1, true)));
  }
  for (int i = 0; i < n; ++i) {
    const Kind& k = kinds[i];
    const CamsimProcess& c = *cams[i];
    const QString user = k.camera.rtspAuth ? QString::fromStdString(k.camera.user) : QString();
    const QString password = k.camera.rtspAuth ? QString::fromStdString(k.camera.password) : QString();
    if (k.storedAddress)
      storeCamera(i + 1, "Cam", "127.0.0.1", 1, user, password, QString::fromStdString(c.rtspUrl(1)));
    else
      storeCamera(i + 1, "Cam", QString::fromStdString(c.host()), c.port(1), user, password);
  }
  // The watchers are in mid-interval before the snapshots join.
  for (int i = 0; i < n; ++i)
    ASSERT_TRUE(cams[i]->waitForClients(1, [](const CamsimClients& cl) { return cl.rtsp >= 1; }))
        << kinds[i].camera.codec;
  QTest::qWait(1500);

  std::vector<std::unique_ptr<SnapShotViewController>> snaps;
  for (int i = 0; i < n; ++i) {
    snaps.push_back(std::make_unique<SnapShotViewController>());
    snaps.back()->doShowWindow();
    snaps.back()->getSnapShot(i + 1);
  }
  // Every local user can read a process's command line and its environment: neither holds
  // the password, as typed or percent-encoded.
  for (int i = 0; i < n; ++i) {
    const qint64 pid = snaps[i]->processId();
    ASSERT_GT(pid, 0) << kinds[i].camera.codec;
    QByteArray cmdline;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (cmdline = procFile(pid, "cmdline")).contains("nokey"); }, 5000))
        << "the snapshot process never ran ffmpeg: " << cmdline.replace('\0', ' ').toStdString();
    // Decoded first: whichever characters an encoder chose to leave alone.
    const QByteArray secret = kOddPassword.toUtf8();
    EXPECT_FALSE(QByteArray::fromPercentEncoding(cmdline).contains(secret))
        << kinds[i].camera.codec << ": " << cmdline.replace('\0', ' ').toStdString();
    EXPECT_FALSE(QByteArray::fromPercentEncoding(procFile(pid, "environ")).contains(secret)) << kinds[i].camera.codec;
  }
  for (int i = 0; i < n; ++i) {
    const Kind& k = kinds[i];
    SnapShotViewController& snap = *snaps[i];
    ASSERT_TRUE(QTest::qWaitFor([&] { return !snap.isTaking(); }, kSnapshotWaitMs)) << k.camera.codec;
    EXPECT_EQ(snap.picture().size(), QSize(k.camera.width, k.camera.height))
        << k.camera.codec << ": " << snap.errorText().toStdString();
    EXPECT_LT(greyShare(snap.picture()), 0.05) << k.camera.codec;
  }
}

TEST(SnapShotWindow, ACameraThatRefusesTcpWith400GivesItsPictureOverUdp) {
  CamsimProcess cams(CamsimOptions{.rtspAuth = true, .digestAuth = true});
  ASSERT_TRUE(cams.ready()) << cams.error();
  RefusesTcpWith400 front(cams.port(1));
  storeCamera(6, "Relay", "127.0.0.1", front.port(), "admin", "admin");
  SnapShotViewController snap;
  snap.doShowWindow();
  snap.getSnapShot(6);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !snap.isTaking(); }, kSnapshotWaitMs));
  EXPECT_GE(front.refused(), 1) << "the snapshot never asked for TCP";
  EXPECT_GE(front.udpSetups(), 1);
  EXPECT_EQ(snap.picture().size(), QSize(640, 480)) << snap.errorText().toStdString();
  EXPECT_LT(greyShare(snap.picture()), 0.05);
}

TEST(SnapShotWindow, AKeyFrameThatNeverComesEndsAtTheTimeLimit) {
  // Forty seconds between key frames, joined after the first one.
  CamsimProcess cams(CamsimOptions{.gop = 1000});
  ASSERT_TRUE(cams.ready()) << cams.error();
  Watcher watcher(cams.rtspUrl(1));
  ASSERT_TRUE(cams.waitForClients(1, [](const CamsimClients& cl) { return cl.rtsp >= 1; }));
  QTest::qWait(1000);
  storeCamera(4, "Slow", QString::fromStdString(cams.host()), cams.port(1));
  SnapShotViewController snap;
  snap.setTimeLimit(std::chrono::seconds(3));
  snap.doShowWindow();
  snap.getSnapShot(4);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !snap.isTaking(); }, kSnapshotWaitMs));
  EXPECT_TRUE(snap.picture().isNull());
  EXPECT_TRUE(snap.errorText().contains("within 3 seconds")) << snap.errorText().toStdString();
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

  SnapShotViewController snap;
  snap.doShowWindow();
  snap.getSnapShot(2);
  ASSERT_TRUE(snap.isTaking());

  // Some other child process (a recorder, say) ends meanwhile: not the snapshot's business.
  int ends = 0;
  auto other = Transcoder::launch(QStringList{}, QStringLiteral("/bin/true"));
  QObject::connect(other.get(), &ChildProcess::ended, &silent, [&] { ++ends; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return ends == 1; }, 10000));
  EXPECT_TRUE(snap.isTaking());
  EXPECT_TRUE(snap.ui().lblTakingSnapShot->isVisible());
  EXPECT_EQ(imageName(snap.ui().btnSave), "SaveSnapShot.png");

  // The snapshot process gives up by itself; the window says the camera did not answer.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !snap.isTaking(); }, kSnapshotWaitMs));
  EXPECT_FALSE(held.empty()) << "the snapshot never reached the camera";
  EXPECT_FALSE(snap.ui().lblTakingSnapShot->isVisible());
  EXPECT_EQ(imageName(snap.ui().btnCancel), "cancel_Active.png");
  EXPECT_TRUE(snap.picture().isNull());
  EXPECT_TRUE(snap.errorText().contains("did not answer")) << snap.errorText().toStdString();
}

TEST(SnapShotWindow, NothingIsWrittenWhileNoPictureIsShown) {
  SnapShotViewController snap;
  snap.doShowWindow();
  const QString path = QDir::home().filePath("empty.jpg");
  saveAs(snap, path);
  EXPECT_FALSE(QFileInfo::exists(path));
}
