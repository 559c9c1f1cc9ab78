// A settings folder that cannot be written (here a small file system of this test's own, in a
// mount namespace of its own, made read-only): the user is told once, with the file's path,
// and the changes stay readable for the rest of the run.
#include "platform/NotificationCenter.h"
#include "settings/Common.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include "SettingsTestSupport.h"

using gw::Common;

TEST(UnwritableSettings, TheUserIsToldOnceAndChangesStayForTheRun) {
  if (geteuid() != 0 || unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    GTEST_SKIP() << "needs root to mount a small file system in a mount namespace of its own";
  const QString folder = QFileInfo(Common::preferencesFilePath()).absolutePath();
  ASSERT_TRUE(QDir().mkpath(folder));
  ASSERT_EQ(mount("tmpfs", folder.toUtf8().constData(), "tmpfs", 0, "size=64k"), 0);
  QStringList told;
  gw::NotificationCenter::defaultCenter().addObserver(
      gw::PreferencesNotSavedNotification, nullptr,
      [&](const gw::Notification& note) { told << note.userInfo.toString(); });

  // Writable: the change reaches the file, nobody is bothered.
  Common::setNameForCamIndex(1, "Door");
  QTest::qWait(50);
  EXPECT_TRUE(told.isEmpty());
  EXPECT_TRUE(preferencesFileText().contains("NameCam1=Door"));

  ASSERT_EQ(mount("tmpfs", folder.toUtf8().constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k"), 0);
  StderrCapture log;
  Common::setNameForCamIndex(2, "Porch");
  Common::setURLFoeCamIndex(2, "192.0.2.7");
  QTest::qWait(50);
  ASSERT_EQ(told.size(), 1);
  EXPECT_EQ(told.first(), Common::preferencesFilePath());
  EXPECT_NE(log.text().find("cannot be written"), std::string::npos) << log.text();
  Common::setNameForCamIndex(3, "Yard");
  QTest::qWait(50);
  EXPECT_EQ(told.size(), 1) << "told once";
  EXPECT_EQ(Common::getNameCamForIndex(2), "Porch");
  EXPECT_EQ(Common::getNameCamForIndex(3), "Yard");
  EXPECT_FALSE(preferencesFileText().contains("Porch"));
  umount2(folder.toUtf8().constData(), MNT_DETACH);
}
