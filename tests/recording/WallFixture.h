#pragma once
// A wall in an offscreen window with cameras of the simulator stored in its slots, and a
// scheduler the test fires by hand.
#include "CamsimProcess.h"
#include "recording/ChildProcess.h"
#include "settings/Common.h"
#include "tests/support/FakeScheduler.h"
#include "wall/CamsViewController.h"
#include "ui_CamViewScreen.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTest>

#include <memory>

namespace gw::test {

inline gw::test::CamsimOptions cameraOptions(int cameras) {
  gw::test::CamsimOptions o;
  o.cameras = cameras;
  return o;
}

inline void storeSimulatedCamera(const gw::test::CamsimProcess& sim, int camera, int slot,
                                 const QString& name) {
  Common::setNameForCamIndex(slot, name);
  Common::setURLFoeCamIndex(slot, QString::fromStdString(sim.host()));
  Common::setPortForCamIndex(slot, QString::number(sim.port(camera)));
  Common::setUserNameForCamIndex(slot, QString::fromStdString(sim.options().user));
  Common::setPasswordForCamIndex(slot, QString::fromStdString(sim.options().password));
}

// Collects the ends that the processes it watches report, as their owners hear them.
struct TaskEnds {
  void watch(const std::shared_ptr<RecordingTask>& task) {
    ASSERT_TRUE(task);
    task->whenEnded(&receiver, [this](int status, const QStringList&) { statuses.push_back(status); });
  }
  QObject receiver;  // the connections end with it
  std::vector<int> statuses;
};

inline bool processRunning(const std::shared_ptr<RecordingTask>& p) { return p && p->isRunning(); }

// Stops every slot's recording and waits (bounded) until each has finished its file.
inline void stopRecordingsAndWait(CamsViewController& wall) {
  wall.stopRecordAll();
  (void)QTest::qWaitFor([&] {
    for (int n = 1; n <= 9; ++n)
      if (wall.descriptor(n) && processRunning(wall.descriptor(n)->task())) return false;
    return true;
  }, 15000);
}

// A recording folder of the running test's own.
inline QString recordingDir() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const QString dir = QDir::home().filePath(QStringLiteral("recordings/%1").arg(info ? info->name() : "any"));
  QDir().mkpath(dir);
  Common::setDirectoryPath(dir);
  return dir;
}

}  // namespace gw::test
