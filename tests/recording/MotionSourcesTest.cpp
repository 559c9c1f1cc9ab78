// One alarm, three sources, against the camera simulator: the camera's motion stream, its ONVIF
// events and motion found in its picture each arm the alarm, start an alarm recording on the
// simulator's motion command and write one log line per alarm period naming the source; a
// picture that only changes (noise, light, a freeze, a flicker) or moves where it is masked
// raises none; switching the alarm off stops each source.
#include "MotionLogReading.h"
#include "WallFixture.h"

#include "media/Movie.h"
#include "onvif/EventSubscription.h"
#include "recording/MLogger.h"
#include "settings/CameraStore.h"
#include "settings/MotionSettings.h"
#include "ui_ControlPanel.h"
#include "wall/ControlPanelController.h"
#include "wall/QTPlayerViewSubclass.h"

#include <QFile>
#include <QLabel>

using namespace gw;
using namespace gw::test;
using namespace std::chrono_literals;

namespace {

// Entries (after their time stamp) that read exactly `message`.
int entries(const QString& message) {
  int n = 0;
  for (const QString& line : motionLog().split('\n'))
    if (line.endsWith(QLatin1Char(':') + message)) ++n;
  return n;
}

// Runs the scheduler's waiting call of this delay (the alarm's re-arm), leaving the others.
bool fireDelay(FakeScheduler& scheduler, std::chrono::milliseconds delay) {
  for (auto it = scheduler.calls.begin(); it != scheduler.calls.end(); ++it)
    if (it->delay == delay) {
      auto call = std::move(*it);
      scheduler.calls.erase(it);
      if (call.context) call.f();
      return true;
    }
  return false;
}

// Shows the wall and connects slot n; true once its tile plays.
bool showAndPlay(CamsViewController& wall, FakeScheduler& scheduler, int n) {
  wall.setScheduler(&scheduler);
  wall.doShowCameraViewControllerWindow();
  if (!wall.ConnectCamByIndex(n)) return false;
  CameraDescriptor* d = wall.descriptor(n);
  return QTest::qWaitFor([&] { return d->movie() && d->movie()->state() == MovieState::Playing; }, 20000);
}

struct SourceCase {
  const char* name;
  MotionSource source;
  QString suffix;  // at the end of each of the source's log lines
};

class AlarmSources : public ::testing::TestWithParam<SourceCase> {};

TEST_P(AlarmSources, ArmRecordLogOncePerAlarmPeriodAndStopWhenSwitchedOff) {
  const SourceCase c = GetParam();
  CamsimProcess sim{CamsimOptions{.cameras = 1, .audio = "none", .extraArgs = {"--onvif", "--scene", "still"}}};
  ASSERT_TRUE(sim.ready()) << sim.error();
  recordingDir();
  storeSimulatedCamera(sim, 1, 2, "Yard");
  Common::setStreamURLForCamIndex(2, "");
  Common::setOnvifURLForCamIndex(2, "");
  Common::setMotionSourceForCamIndex(2, "");
  // Each source as a camera offers it, chosen automatically: the maker's default stream, an
  // ONVIF address, and a stream address of another maker's camera with nothing else.
  if (c.source == MotionSource::Onvif)
    Common::setOnvifURLForCamIndex(2, QStringLiteral("http://127.0.0.1:%1/onvif/device_service").arg(sim.port(1) + 100));
  if (c.source == MotionSource::Picture) Common::setStreamURLForCamIndex(2, QString::fromStdString(sim.rtspUrl(1)));
  Common::setAlarmRecordTime(60);
  QFile::remove(MLogger::getPath("MotionDetectionLog.txt"));
  FakeScheduler scheduler;
  CamsViewController wall;
  ASSERT_TRUE(showAndPlay(wall, scheduler, 2));
  CameraDescriptor* d = wall.descriptor(2);
  wall.enableAlarmCamByIndex(2);
  EXPECT_EQ(wall.recording().motionSource(2), c.source);
  EXPECT_EQ(d->camera()->motionSource(), MotionAlarm::sourceName(c.source));
  const auto armed = [&] {
    if (c.source == MotionSource::Stream) return d->mdClient() && d->mdClient()->isRecord();
    const MotionAlarm* alarm = wall.recording().motionSources().alarm(2);
    return alarm && alarm->isArmed();
  };
  ASSERT_TRUE(QTest::qWaitFor(armed, 15000));
  EXPECT_EQ(entries("Motion Detection has been started for camera position:2" + c.suffix), 1) << motionLog().toStdString();
  EXPECT_TRUE(d->camera()->noMotionSource().isEmpty());
  if (c.source == MotionSource::Picture) QTest::qWait(2500);  // the detector learns the scene first

  ASSERT_TRUE(sim.triggerMotion(1));
  ASSERT_TRUE(QTest::qWaitFor([&] { return d->camera()->isRecordingCam(); }, 10000)) << motionLog().toStdString();
  const QString detected = "Motion Detected at camera position:2" + c.suffix;
  EXPECT_EQ(entries(detected), 1) << motionLog().toStdString();
  // Within the alarm period more motion is neither logged nor recorded again.
  QTest::qWait(2500);
  ASSERT_TRUE(sim.triggerMotion(1));
  QTest::qWait(3000);
  EXPECT_EQ(entries(detected), 1) << motionLog().toStdString();
  // The alarm time is over: the next motion counts again.
  ASSERT_TRUE(fireDelay(scheduler, 60000ms));
  ASSERT_TRUE(sim.triggerMotion(1));
  ASSERT_TRUE(QTest::qWaitFor([&] { return entries(detected) == 2; }, 10000)) << motionLog().toStdString();
  EXPECT_EQ(motionLog().count("Motion Detected at camera position:2"), 2) << "no other source spoke";

  wall.disableAlarmCamByIndex(2);
  EXPECT_EQ(entries("Motion Detection has stopped for camera position:2" + c.suffix), 1) << motionLog().toStdString();
  if (c.source == MotionSource::Onvif) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return sim.clients(1)->onvifSubscriptions == 0; }, 5000)) << "unsubscribed";
  } else if (c.source == MotionSource::Picture) {
    EXPECT_FALSE(d->movie()->watchesForMotion());
  } else {
    EXPECT_TRUE(QTest::qWaitFor([&] { return sim.clients(1)->arm == 0; }, 5000));
  }
  ASSERT_TRUE(fireDelay(scheduler, 60000ms));
  ASSERT_TRUE(sim.triggerMotion(1));
  QTest::qWait(3000);
  EXPECT_EQ(motionLog().count("Motion Detected"), 2) << "nothing after the switch-off";
  wall.stopRecordAll();
  (void)QTest::qWaitFor([&] { return !processRunning(d->task()); }, 15000);
}

INSTANTIATE_TEST_SUITE_P(
    EverySource, AlarmSources,
    ::testing::Values(SourceCase{"stream", MotionSource::Stream, ""},
                      SourceCase{"onvif", MotionSource::Onvif, ", source: ONVIF events"},
                      SourceCase{"picture", MotionSource::Picture, ", source: Motion in the picture"}),
    [](const auto& info) { return std::string(info.param.name); });

// Motion in the picture on the simulator's still scene (sensor noise, its clock, its timestamp
// strip): what only changes the picture raises no alarm; a flicker raises at most one.
TEST(MotionInThePicture, NoAlarmForNoiseLightAFreezeOrAMaskedCrossing) {
  CamsimProcess sim{CamsimOptions{.cameras = 1, .audio = "none", .extraArgs = {"--scene", "still"}}};
  ASSERT_TRUE(sim.ready()) << sim.error();
  recordingDir();
  storeSimulatedCamera(sim, 1, 3, "Yard");
  Common::setMotionSourceForCamIndex(3, "picture");
  Common::setMotionSensitivityForCamIndex(3, "high");
  Common::setAlarmRecordTime(60);
  QFile::remove(MLogger::getPath("MotionDetectionLog.txt"));
  FakeScheduler scheduler;
  CamsViewController wall;
  wall.setScheduler(&scheduler);
  wall.doShowCameraViewControllerWindow();
  CameraDescriptor* d = wall.descriptor(3);
  wall.enableAlarmCamByIndex(3);
  EXPECT_TRUE(d->camera()->noMotionSource().startsWith("The camera is not connected")) << "no picture yet";
  ASSERT_TRUE(wall.ConnectCamByIndex(3));
  ASSERT_TRUE(QTest::qWaitFor([&] { return d->movie() && d->movie()->state() == MovieState::Playing; }, 20000));
  EXPECT_TRUE(d->camera()->noMotionSource().isEmpty());
  ASSERT_TRUE(d->movie()->watchesForMotion());
  QTest::qWait(2500);
  const auto rearm = [&] { (void)fireDelay(scheduler, 60000ms); };

  const struct {
    const char* what;
    std::function<void()> happen;
    int seconds;
    int mostAlarms;
  } cases[] = {
      {"the still scene", [] {}, 8, 0},
      {"a slow change of light", [&] { ASSERT_TRUE(sim.control("POST", "/cam/1/light?level=60&over_ms=6000")); }, 7, 0},
      {"the light back at once", [&] { ASSERT_TRUE(sim.control("POST", "/cam/1/light?level=0&over_ms=0")); }, 3, 0},
      {"a freeze and the picture back after a reconnect",
       [&] {
         ASSERT_TRUE(sim.stopStream(1));
         ASSERT_TRUE(QTest::qWaitFor([&] { return d->movie()->state() == MovieState::Reconnecting; }, 15000));
         ASSERT_TRUE(sim.startStream(1));
         ASSERT_TRUE(QTest::qWaitFor([&] { return d->movie()->state() == MovieState::Playing; }, 20000));
       },
       4, 0},
      {"a crossing where the picture is masked",
       [&] {
         MotionMask mask;
         for (int row = 4; row <= 13; ++row)
           for (int column = 0; column < MotionMask::kColumns; ++column) mask.setIgnored(column, row, true);
         DataObject camera = CameraStore::load(3);
         camera.setMotionMask(mask.text());
         CameraStore::save(3, camera);  // the running watch takes the mask at once
         ASSERT_TRUE(sim.triggerMotion(1));
       },
       4, 0},
      {"a light flickering at 25 Hz",
       [&] { ASSERT_TRUE(sim.control("POST", "/cam/1/flicker?amount=40")); }, 6, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(MLogger::getPath("MotionDetectionLog.txt"));
    rearm();
    c.happen();
    QTest::qWait(c.seconds * 1000);
    EXPECT_LE(motionLog().count("Motion Detected"), c.mostAlarms) << motionLog().toStdString();
  }
  ASSERT_TRUE(sim.control("POST", "/cam/1/flicker?amount=0"));
  // Unmasked, the same crossing is motion.
  Common::setMotionMaskForCamIndex(3, "");
  CameraStore::save(3, CameraStore::load(3));
  rearm();
  QFile::remove(MLogger::getPath("MotionDetectionLog.txt"));
  QTest::qWait(1000);
  ASSERT_TRUE(sim.triggerMotion(1));
  EXPECT_TRUE(QTest::qWaitFor([&] { return motionLog().count("Motion Detected") == 1; }, 6000)) << motionLog().toStdString();
  wall.disableAlarmCamByIndex(3);
  wall.stopRecordAll();
  (void)QTest::qWaitFor([&] { return !processRunning(d->task()); }, 15000);
}

// A camera whose ONVIF address has no events, chosen automatically, is watched in its picture;
// named explicitly, it has no motion source and the tile and the control panel say so.
TEST(MotionSourceChoice, WithoutEventsTheAutomaticChoiceTakesThePictureAndAnExplicitOneSaysNone) {
  CamsimProcess sim{CamsimOptions{.cameras = 1, .audio = "none", .extraArgs = {"--onvif", "--onvif-no-events"}}};
  ASSERT_TRUE(sim.ready()) << sim.error();
  storeSimulatedCamera(sim, 1, 4, "Gate");
  Common::setOnvifURLForCamIndex(4, QStringLiteral("http://127.0.0.1:%1/onvif/device_service").arg(sim.port(1) + 100));
  Common::setMotionSourceForCamIndex(4, "");
  FakeScheduler scheduler;
  CamsViewController wall;
  ASSERT_TRUE(showAndPlay(wall, scheduler, 4));
  CameraDescriptor* d = wall.descriptor(4);
  wall.enableAlarmCamByIndex(4);
  EXPECT_EQ(wall.recording().motionSource(4), MotionSource::Onvif);
  ASSERT_TRUE(QTest::qWaitFor([&] { return wall.recording().motionSource(4) == MotionSource::Picture; }, 10000));
  EXPECT_TRUE(d->movie()->watchesForMotion());
  EXPECT_TRUE(d->camera()->noMotionSource().isEmpty());
  wall.disableAlarmCamByIndex(4);

  Common::setMotionSourceForCamIndex(4, "onvif");
  wall.mousePressed(1, d->camera());  // selected: the control panel shows slot 4
  wall.enableAlarmCamByIndex(4);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !d->camera()->noMotionSource().isEmpty(); }, 10000));
  EXPECT_EQ(d->camera()->noMotionSource(), "The camera offers no ONVIF events.");
  EXPECT_TRUE(d->camera()->accessibleDescription().contains("no motion source")) << d->camera()->accessibleDescription().toStdString();
  EXPECT_FALSE(d->movie()->watchesForMotion());
  const QLabel* status = wall.controlPanel()->ui().recordStatusLablel;
  EXPECT_EQ(status->text(), "Alarm: no motion source");
  EXPECT_TRUE(status->toolTip().contains("The camera offers no ONVIF events.")) << status->toolTip().toStdString();
  wall.disableAlarmCamByIndex(4);
  EXPECT_TRUE(d->camera()->noMotionSource().isEmpty()) << "off: nothing to say";

  // A camera on the maker's default stream that serves no motion stream (404): chosen
  // automatically, its picture is watched instead; named explicitly, the stream stays.
  Common::setOnvifURLForCamIndex(4, "");
  Common::setMotionSourceForCamIndex(4, "");
  ASSERT_TRUE(sim.setArm(1, 404));
  wall.enableAlarmCamByIndex(4);
  EXPECT_EQ(wall.recording().motionSource(4), MotionSource::Stream);
  ASSERT_TRUE(QTest::qWaitFor([&] { return wall.recording().motionSource(4) == MotionSource::Picture; }, 10000));
  EXPECT_TRUE(d->movie()->watchesForMotion());
  wall.disableAlarmCamByIndex(4);
  Common::setMotionSourceForCamIndex(4, "stream");
  wall.enableAlarmCamByIndex(4);
  QTest::qWait(1500);
  EXPECT_EQ(wall.recording().motionSource(4), MotionSource::Stream);
  EXPECT_FALSE(d->movie()->watchesForMotion());
  wall.disableAlarmCamByIndex(4);
  Common::setMotionSourceForCamIndex(4, "");
}

}  // namespace
