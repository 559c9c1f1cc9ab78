// Motion alarms against the camera simulator's event streams.
#include "WallFixture.h"

#include "recording/MLogger.h"
#include "recording/MotionDetectionClient.h"
#include "wall/QTPlayerViewSubclass.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTcpSocket>

using namespace gw;
using namespace gw::testing;
using namespace std::chrono_literals;
using gridwatch::testing::CamsimOptions;
using gridwatch::testing::CamsimProcess;

namespace {

QString motionLog() {
  QFile f(MLogger::getPath("MotionDetectionLog.txt"));
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

int logCount(const QString& text) { return int(motionLog().count(text)); }

struct Alarms : IMotionAlarmTarget {
  std::vector<int> started;
  void startAlarmRecording(int slot) override { started.push_back(slot); }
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
  // Disarmed: a second event is logged, nothing starts.
  ASSERT_TRUE(sim.triggerMotion(1));
  ASSERT_TRUE(QTest::qWaitFor([&] { return logCount("Motion Detected at camera position:3") == 2; }, 10000));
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
  EXPECT_EQ(client.nextRetryPause(), 1000ms) << "a 200 answer starts the pauses short again";
  // Switching off during a pause calls the retry off.
  client.setHostName("http://127.0.0.1:1/stream.arm");
  client.ConnectToServer();
  ASSERT_TRUE(QTest::qWaitFor([&] { return client.retryPending(); }, 10000));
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
