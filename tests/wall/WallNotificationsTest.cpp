// When the wall tells the desktop: only while it is not the active window, only with the
// setting on, a lost camera once per loss after a minute, never for a loss that ended sooner.
#include "wall/WallNotifications.h"

#include "tests/support/FakeScheduler.h"
#include "settings/WallSession.h"

#include <gtest/gtest.h>

using namespace gw;
using namespace std::chrono_literals;

namespace {

struct Told : NotificationSink {
  QStringList summaries;
  void notify(const QString& summary, const QString&) override { summaries << summary; }
};

struct Notifications : ::testing::Test {
  Notifications() {
    WallSession::setDesktopNotifications(true);
    for (int n = 1; n <= 9; ++n) descriptors[size_t(n - 1)].setCameraName(QStringLiteral("Cam%1").arg(n));
    notes.setScheduler(&scheduler);
  }
  std::array<CameraDescriptor, 9> descriptors;
  Told told;
  bool active = false;
  test::FakeScheduler scheduler;
  WallNotifications notes{[this](int n) { return n >= 1 && n <= 9 ? &descriptors[size_t(n - 1)] : nullptr; }, told,
                          [this] { return active; }};
};

TEST_F(Notifications, OnlyWhileTheWallIsNotActiveAndTheSettingIsOn) {
  notes.motionAlarm(2);
  notes.recordingFailed(3, QStringLiteral("The disk is full"));
  EXPECT_EQ(told.summaries, (QStringList{"Motion on camera 2 (Cam2)", "Recording failed: camera 3 (Cam3)"}));
  active = true;
  notes.motionAlarm(2);
  active = false;
  WallSession::setDesktopNotifications(false);
  notes.motionAlarm(2);
  EXPECT_EQ(told.summaries.size(), 2);
}

TEST_F(Notifications, ALostCameraIsToldOnceAfterAMinute) {
  notes.streamLost(4, true);
  notes.streamLost(4, true);  // the same loss, reported again
  ASSERT_EQ(scheduler.calls.size(), 1u);
  EXPECT_EQ(scheduler.calls[0].delay, std::chrono::milliseconds(WallNotifications::kLostAfter));
  EXPECT_TRUE(told.summaries.isEmpty());
  scheduler.fireNext();
  EXPECT_EQ(told.summaries, QStringList{"No picture from camera 4 (Cam4)"});

  // Back within the minute: nothing; lost again: a new minute.
  notes.streamLost(5, true);
  notes.streamLost(5, false);
  notes.streamLost(5, true);
  ASSERT_EQ(scheduler.calls.size(), 2u);
  scheduler.fireNext();  // the first loss's minute, which ended early
  EXPECT_EQ(told.summaries.size(), 1);
  scheduler.fireNext();
  EXPECT_EQ(told.summaries.size(), 2);

  // A camera disconnected by the user is no loss.
  notes.streamLost(6, true);
  notes.unfollow(6);
  scheduler.fireNext();
  EXPECT_EQ(told.summaries.size(), 2);
}

}  // namespace
