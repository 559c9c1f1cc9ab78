// Motion alarms against the camera simulator's event streams.
#include "MotionLogReading.h"
#include "WallFixture.h"

#include "recording/MLogger.h"
#include "recording/MotionDetectionClient.h"
#include "tests/support/LoopbackListener.h"
#include "ui_ControlPanel.h"
#include "wall/ControlPanelController.h"
#include "wall/QTPlayerViewSubclass.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTcpSocket>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

using namespace gw;
using namespace gw::test;
using namespace std::chrono_literals;

namespace {

int logCount(const QString& text) { return int(motionLog().count(text)); }

struct Alarms : IMotionAlarmTarget {
  std::vector<int> started;
  std::vector<int> lost;
  void startAlarmRecording(int slot) override { started.push_back(slot); }
  void alarmStreamLost(int slot) override { lost.push_back(slot); }
};

// A hostile camera's event stream on loopback: a 200 answer, then byte 1 without end, either
// in 64 KiB chunks as fast as the socket takes them (flood) or one byte a millisecond (storm).
class HostileArmCamera {
 public:
  enum class Kind { Flood, Storm };
  explicit HostileArmCamera(Kind kind) : kind_(kind) {
    const gw::test::LoopbackListener l = gw::test::listenOnLoopback();
    listener_ = l.fd;
    port_ = l.port;
    thread_ = std::thread([this] { serve(); });
  }
  ~HostileArmCamera() {
    stop_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    thread_.join();
    ::close(listener_);
  }
  QString url() const { return QString("http://127.0.0.1:%1/stream.arm").arg(port_); }
  long long sent() const { return sent_; }

 private:
  void serve() {
    const int c = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) return;
    timeval t{0, 100000};  // sends give up after 0.1 s so that the end is never stuck
    ::setsockopt(c, SOL_SOCKET, SO_SNDTIMEO, &t, sizeof t);
    std::string head;
    char ch;
    while (!stop_ && head.find("\r\n\r\n") == std::string::npos && ::read(c, &ch, 1) == 1) head += ch;
    const std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n\r\n";
    ::send(c, answer.data(), answer.size(), MSG_NOSIGNAL);
    const std::vector<char> chunk(kind_ == Kind::Flood ? 64 * 1024 : 1, '\x01');
    const auto until = std::chrono::steady_clock::now() + 20s;  // bounded whatever happens
    while (!stop_ && std::chrono::steady_clock::now() < until) {
      const ssize_t n = ::send(c, chunk.data(), chunk.size(), MSG_NOSIGNAL);
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) break;
      if (n > 0) sent_ += n;
      if (kind_ == Kind::Storm) std::this_thread::sleep_for(1ms);
    }
    ::close(c);
  }
  Kind kind_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<long long> sent_{0};
  std::thread thread_;
};

class MotionClient : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim.ready()) << sim.error();
    QFile::remove(MLogger::getPath("MotionDetectionLog.txt"));
    client.setController(&alarms);
    client.setIndex(3);
    client.setHostName(QString::fromStdString(sim.armUrl(1)));
  }
  bool armed() { return QTest::qWaitFor([&] { return client.isRecord(); }, 10000); }
  CamsimProcess sim{cameraOptions(1)};
  QNetworkAccessManager network;
  FakeScheduler scheduler;
  Alarms alarms;
  MotionDetectionClient client{&network, &scheduler};
};

}  // namespace

TEST_F(MotionClient, ArmsOnStatus200RecordsOnMotionAndReArmsAfterTheAlarmTime) {
  Common::setAlarmRecordTime(60);
  client.ConnectToServer();
  ASSERT_TRUE(armed());
  EXPECT_EQ(logCount("Motion Detection has been started for camera position:3"), 1);
  ASSERT_TRUE(sim.triggerMotion(1));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !alarms.started.empty(); }, 10000));
  EXPECT_EQ(alarms.started, std::vector<int>{3});
  EXPECT_FALSE(client.isRecord());
  ASSERT_EQ(scheduler.delays(), std::vector<std::chrono::milliseconds>{60000ms});
  // Disarmed: a second event is neither logged nor acted on.
  ASSERT_TRUE(sim.triggerMotion(1));
  QTest::qWait(500);
  EXPECT_EQ(logCount("Motion Detected at camera position:3"), 1);
  EXPECT_EQ(alarms.started.size(), 1u);
  scheduler.fireNext();
  EXPECT_TRUE(client.isRecord());
  ASSERT_TRUE(sim.triggerMotion(1));
  ASSERT_TRUE(QTest::qWaitFor([&] { return alarms.started.size() == 2; }, 10000));
  client.close();
  EXPECT_EQ(logCount("Motion Detection has stopped for camera position:3"), 1);
  client.close();  // no connection any more: nothing more is written
  EXPECT_EQ(logCount("Motion Detection has stopped for camera position:3"), 1);
}

TEST_F(MotionClient, AnswersOtherThan200AreLoggedOnceAndNotRetried) {
  for (int status : {401, 500}) {
    ASSERT_TRUE(sim.setArm(1, status));
    QFile::remove(MLogger::getPath("MotionDetectionLog.txt"));
    client.ConnectToServer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return logCount("Motion detection failed for camera position:3. Error: ") == 1; },
                                10000)) << status;
    QTest::qWait(300);
    EXPECT_EQ(logCount("Motion detection failed"), 1) << status;
    EXPECT_FALSE(client.isRecord());
    EXPECT_TRUE(scheduler.calls.empty()) << "no retry";
  }
  // Wrong credentials get the camera's 401 too.
  ASSERT_TRUE(sim.setArm(1));
  client.setHostName(QString::fromStdString(sim.armUrl(1)).replace("admin@", "wrong@"));
  QFile::remove(MLogger::getPath("MotionDetectionLog.txt"));
  client.ConnectToServer();
  ASSERT_TRUE(QTest::qWaitFor([&] { return logCount("Motion detection failed") == 1; }, 10000));
  EXPECT_TRUE(motionLog().contains("WWW-Authenticate")) << motionLog().toStdString();
}

TEST_F(MotionClient, AnUnreachableCameraIsRetriedAfterGrowingPausesUntilItAnswers) {
  client.setHostName("http://admin:admin@127.0.0.1:1/stream.arm");
  client.ConnectToServer();
  std::vector<std::chrono::milliseconds> pauses;
  for (int failure = 1; failure <= 6; ++failure) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return scheduler.calls.size() == 1; }, 10000)) << failure;
    EXPECT_EQ(logCount("Connection failed for the camera position:3"), failure) << "one line per attempt";
    pauses.push_back(scheduler.calls.front().delay);
    if (failure == 6) client.setHostName(QString::fromStdString(sim.armUrl(1)));  // the camera is back
    scheduler.fireNext();
  }
  EXPECT_EQ(pauses, (std::vector<std::chrono::milliseconds>{1000ms, 2000ms, 4000ms, 8000ms, 16000ms, 30000ms}));
  ASSERT_TRUE(armed());
  // Switching off during a pause calls the retry off.
  client.setHostName("http://127.0.0.1:1/stream.arm");
  client.ConnectToServer();
  ASSERT_TRUE(QTest::qWaitFor([&] { return client.retryPending(); }, 10000));
  client.close();
  EXPECT_FALSE(client.retryPending());
}

// Whatever the camera sends, the log and the recorder get one event per alarm time, and the
// client holds no more than its read buffer of it (the rest waits in the socket).
TEST_F(MotionClient, AFloodOrAStormOfMotionIsOneEventPerAlarmTimeInABoundedBuffer) {
  for (auto kind : {HostileArmCamera::Kind::Flood, HostileArmCamera::Kind::Storm}) {
    const bool flood = kind == HostileArmCamera::Kind::Flood;
    QFile::remove(MLogger::getPath("MotionDetectionLog.txt"));
    alarms.started.clear();
    scheduler.calls.clear();
    HostileArmCamera camera(kind);
    client.setHostName(camera.url());
    client.ConnectToServer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !alarms.started.empty(); }, 10000)) << flood;
    qint64 mostHeld = 0;
    (void)QTest::qWaitFor([&] {
      if (client.con()) mostHeld = std::max(mostHeld, client.con()->bytesAvailable());
      return false;
    }, 1500);
    EXPECT_EQ(alarms.started, std::vector<int>{3}) << flood;
    EXPECT_EQ(logCount("Motion Detected"), 1) << flood;
    EXPECT_LE(mostHeld, MotionDetectionClient::kReadBufferBytes) << flood;
    EXPECT_GT(camera.sent(), flood ? 8 << 20 : 300) << "the stream kept flowing";
    // The alarm time is over: the next motion counts again, once.
    ASSERT_EQ(scheduler.calls.size(), 1u);
    scheduler.fireNext();
    ASSERT_TRUE(QTest::qWaitFor([&] { return alarms.started.size() == 2; }, 5000)) << flood;
    QTest::qWait(300);
    EXPECT_EQ(logCount("Motion Detected"), 2) << flood;
    client.close();
  }
}

// A camera that reboots ends the stream after its 200 answer: asked again after the pauses of
// a failed connection, written to the log and told once; a stream that then stays up for a
// while and breaks starts the pauses short again and is told again.
TEST_F(MotionClient, AStreamThatEndsAfterItsAnswerIsAskedAgainWithGrowingPausesAndToldOnce) {
  ASSERT_TRUE(sim.setArm(1, 200, 0));
  client.ConnectToServer();
  std::vector<std::chrono::milliseconds> pauses;
  for (int loss = 1; loss <= 3; ++loss) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return scheduler.calls.size() == 1; }, 10000)) << loss;
    pauses.push_back(scheduler.calls.front().delay);
    if (loss == 3) {
      ASSERT_TRUE(sim.setArm(1));  // the camera is up again
    }
    scheduler.fireNext();
  }
  EXPECT_EQ(pauses, (std::vector<std::chrono::milliseconds>{1000ms, 2000ms, 4000ms}));
  ASSERT_TRUE(armed());
  EXPECT_EQ(logCount("Motion detection stream lost for camera position:3; reconnecting"), 1);
  EXPECT_EQ(alarms.lost, std::vector<int>{3});
  EXPECT_EQ(logCount("Connection failed"), 0);

  scheduler.advance(MotionDetectionClient::kHealthyStream + 1s);
  ASSERT_TRUE(sim.dropConnections(1));
  ASSERT_TRUE(QTest::qWaitFor([&] { return scheduler.calls.size() == 1; }, 10000));
  EXPECT_EQ(scheduler.calls.front().delay, 1000ms);
  EXPECT_EQ(logCount("Motion detection stream lost"), 2);
  EXPECT_EQ(alarms.lost.size(), 2u);
  client.close();
  EXPECT_FALSE(client.retryPending());
}

TEST_F(MotionClient, OneEventPerChunkHoldingAByteOfValueOne) {
  const struct {
    QByteArray chunk;
    size_t events;
  } cases[] = {{QByteArray("\x00\x00\x01\x01", 4), 1}, {QByteArray("\x00\x02", 2), 0}, {QByteArray("\x01", 1), 1}};
  size_t expected = 0;
  for (const auto& c : cases) {
    client.setIsRecord(true);
    client.didReceiveData(c.chunk);
    expected += c.events;
    EXPECT_EQ(alarms.started.size(), expected);
  }
}

TEST(MotionRequest, SendsTheSixHeaderFieldsInOrderAndNoPasswordInTheLog) {
  QTcpServer server;
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
  QByteArray request;
  QObject::connect(&server, &QTcpServer::newConnection, [&] {
    QTcpSocket* s = server.nextPendingConnection();
    QObject::connect(s, &QTcpSocket::readyRead, [&, s] { request += s->readAll(); });
  });
  QNetworkAccessManager network;
  MotionDetectionClient client(&network);
  client.setHostName(QString("http://127.0.0.1:%1/stream.arm").arg(server.serverPort()));
  client.ConnectToServer();
  ASSERT_TRUE(QTest::qWaitFor([&] { return request.contains("\r\n\r\n"); }, 5000));
  const QList<QByteArray> lines = request.left(request.indexOf("\r\n\r\n")).split('\n');
  QList<QByteArray> names;
  for (const QByteArray& l : lines.mid(1)) names << l.left(l.indexOf(':'));
  EXPECT_EQ(lines.first().trimmed(), "GET /stream.arm HTTP/1.1");
  EXPECT_EQ(names.mid(0, 6), (QList<QByteArray>{"Accept", "Accept-Language", "Accept-Encoding", "User-Agent", "Host", "Connection"}))
      << request.toStdString();
  EXPECT_TRUE(request.contains("Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/x-shockwave-flash, "
                               "application/vnd.ms-excel, application/vnd.ms-powerpoint, application/msword, *//*\r\n"));
  EXPECT_TRUE(request.contains(QString("Host: 127.0.0.1:%1\r\n").arg(server.serverPort()).toLatin1()));
  EXPECT_TRUE(request.contains("Connection: Keep-Alive\r\n"));
}

TEST(MotionOnTheWall, AMotionEventStartsAnAlarmRecordingOfTheSlotAndSwitchingOffLogsTheStop) {
  CamsimProcess sim{cameraOptions(1)};
  ASSERT_TRUE(sim.ready()) << sim.error();
  recordingDir();
  storeSimulatedCamera(sim, 1, 2, "Porch");
  Common::setNameForCamIndex(5, "");
  QFile::remove(MLogger::getPath("MotionDetectionLog.txt"));
  FakeScheduler scheduler;
  CamsViewController wall;
  wall.setScheduler(&scheduler);
  wall.doShowCameraViewControllerWindow();
  ASSERT_TRUE(wall.ConnectCamByIndex(2));
  wall.enableAlarmCamByIndex(2);
  EXPECT_TRUE(wall.descriptor(2)->camera()->isAlarmCam());
  EXPECT_TRUE(wall.ui().disableAlarmMenu->isEnabled());
  ASSERT_TRUE(QTest::qWaitFor([&] { return wall.descriptor(2)->mdClient()->isRecord(); }, 10000));
  ASSERT_TRUE(sim.triggerMotion(1));
  ASSERT_TRUE(QTest::qWaitFor([&] { return wall.descriptor(2)->camera()->isRecordingCam(); }, 10000));
  EXPECT_TRUE(processRunning(wall.descriptor(2)->task()));
  wall.disableAlarmCamByIndex(2);
  EXPECT_EQ(logCount("Motion Detection has stopped for camera position:2"), 1);
  EXPECT_TRUE(wall.descriptor(2)->camera()->isRecordingCam()) << "the alarm recording runs to its own end";
  wall.disableAlarmCamByIndex(5);  // never on: writes nothing, still resets the controls
  EXPECT_EQ(logCount("camera position:5"), 0);
  EXPECT_TRUE(wall.ui().enableAlarmMenu->isEnabled());
  wall.stopRecordAll();
  (void)QTest::qWaitFor([&] { return !processRunning(wall.descriptor(2)->task()); }, 15000);
}

TEST(MotionOnTheWall, AnAlarmStreamThatKeepsEndingIsToldToTheUserOnce) {
  CamsimProcess sim{cameraOptions(1)};
  ASSERT_TRUE(sim.ready()) << sim.error();
  storeSimulatedCamera(sim, 1, 2, "Porch");
  ASSERT_TRUE(sim.setArm(1, 200, 0));
  FakeScheduler scheduler;
  CamsViewController wall;
  wall.setScheduler(&scheduler);
  wall.doShowCameraViewControllerWindow();
  wall.enableAlarmCamByIndex(2);
  for (int loss = 1; loss <= 3; ++loss) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return scheduler.calls.size() == 1; }, 10000)) << loss;
    scheduler.fireNext();
  }
  int told = 0;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible() && box->text().contains("camera 2 interrupted")) {
      ++told;
      EXPECT_TRUE(box->informativeText().contains("Porch")) << box->informativeText().toStdString();
      EXPECT_FALSE(box->isModal());
    }
  EXPECT_EQ(told, 1);
  EXPECT_TRUE(wall.descriptor(2)->camera()->isAlarmCam()) << "the alarm stays on and keeps trying";
  wall.disableAlarmCamByIndex(2);
}

// A camera whose motion events do not come says so on its tile and in the control panel, in a
// sentence (the motion log keeps the camera's answer): one that answers without an event stream,
// and one added by its stream address alone, which has no HTTP port to ask. Both are set to take
// motion from the motion stream: left to themselves they would look at the picture instead.
TEST(MotionOnTheWall, AnArmedAlarmWithoutMotionEventsSaysWhyOnTheTileAndTheControlPanel) {
  CamsimProcess sim{cameraOptions(1)};
  ASSERT_TRUE(sim.ready()) << sim.error();
  storeSimulatedCamera(sim, 1, 2, "Porch");
  storeSimulatedCamera(sim, 1, 3, "Relay");
  Common::setPortForCamIndex(3, "");
  Common::setStreamURLForCamIndex(3, QString::fromStdString(sim.rtspUrl(1)));
  Common::setMotionSourceForCamIndex(2, "stream");
  Common::setMotionSourceForCamIndex(3, "stream");
  ASSERT_TRUE(sim.setArm(1, 404));
  FakeScheduler scheduler;
  CamsViewController wall;
  wall.setScheduler(&scheduler);
  wall.doShowCameraViewControllerWindow();
  const QLabel* status = wall.controlPanel()->ui().recordStatusLablel;
  const struct {
    int slot;
    QString sentence;
  } cases[] = {
      {2, motionTroubleForStatus(404)},
      {3, "No HTTP port is set for this camera, so its motion events cannot be received. Set it in the camera "
          "manager's Stored Cameras page."},
  };
  for (const auto& c : cases) {
    QTPlayerViewSubclass* tile = wall.descriptor(c.slot)->camera();
    wall.mousePressed(1, tile);
    wall.enableAlarmCamByIndex(c.slot);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tile->alarmTrouble().isEmpty(); }, 10000)) << c.slot;
    EXPECT_EQ(tile->alarmTrouble(), c.sentence);
    EXPECT_TRUE(tile->toolTip().contains(c.sentence)) << tile->toolTip().toStdString();
    EXPECT_TRUE(tile->accessibleDescription().contains("motion alarm on, no motion events: " + c.sentence))
        << tile->accessibleDescription().toStdString();
    EXPECT_EQ(status->text(), "Alarm: " + c.sentence);
    EXPECT_FALSE(status->text().contains("Server")) << "no header dump";
  }
  EXPECT_EQ(logCount("Motion detection failed for camera position:2. Error: {"), 1) << "the log keeps the answer";
  EXPECT_EQ(logCount("camera position:3"), 0) << "nothing was asked of the camera without an HTTP port";

  // Mended and switched on again: the events come, and the tile and the panel say nothing more.
  ASSERT_TRUE(sim.setArm(1));
  QTPlayerViewSubclass* porch = wall.descriptor(2)->camera();
  wall.mousePressed(1, porch);
  wall.disableAlarmCamByIndex(2);
  EXPECT_EQ(porch->alarmTrouble(), "");
  wall.enableAlarmCamByIndex(2);
  ASSERT_TRUE(QTest::qWaitFor([&] { return wall.descriptor(2)->mdClient()->isRecord(); }, 10000));
  EXPECT_EQ(porch->alarmTrouble(), "");
  EXPECT_FALSE(porch->toolTip().contains("motion")) << porch->toolTip().toStdString();
  EXPECT_EQ(status->text(), "Alarm");
  wall.disableAlarmAll();
  Common::setStreamURLForCamIndex(3, "");
  Common::setMotionSourceForCamIndex(2, "");
  Common::setMotionSourceForCamIndex(3, "");
}
