// The motion log file: where it lives and how entries are written.
#include "platform/NotificationCenter.h"
#include "recording/MLogger.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

using gw::MLogger;

TEST(MotionLog, EntriesAreAppendedEachAfterANewlineAndNothingFollowsTheLast) {
  const QString folder = QDir::home().filePath("Documents/Kelvo Gridwatch Logs");
  QDir(folder).removeRecursively();  // the log is made from scratch, folder and all
  MLogger::writeLogFile("Motion Detected at camera position:3");
  MLogger::writeLogFile(QString::fromUtf8("Motion Detection has stopped for camera position:3 \xc3\xa9"));
  QFile f(QDir(folder).filePath("MotionDetectionLog.txt"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(f.readAll());
  const QRegularExpression entry("^\\n\\d\\d-\\d\\d-\\d{4} \\d\\d:\\d\\d:\\d\\d [^:\\n]+:Motion Detected at camera position:3"
                                 "\\n\\d\\d-\\d\\d-\\d{4} \\d\\d:\\d\\d:\\d\\d [^:\\n]+:Motion Detection has stopped for "
                                 "camera position:3 \u00e9$");
  EXPECT_TRUE(entry.match(text).hasMatch()) << text.toStdString();
  EXPECT_FALSE(text.endsWith('\n'));
}

// An entry that cannot be written is dropped without harm; the user hears of it once, whatever
// the cause: a full disk (a small file system in this test's own mount namespace, when it may
// mount one), something in the file's way.
TEST(MotionLog, AnEntryThatCannotBeWrittenIsDroppedAndToldOnce) {
  QStringList told;
  QObject observer;
  gw::NotificationCenter::defaultCenter().addObserver(
      gw::MotionLogNotWrittenNotification, &observer, [&](const gw::Notification& note) { told << note.userInfo.toString(); });
  const QString folder = MLogger::getPath("x").section('/', 0, -2);
  const QString log = QDir(folder).filePath("MotionDetectionLog.txt");
  if (geteuid() == 0 && unshare(CLONE_NEWNS) == 0 && mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
      mount("tmpfs", folder.toUtf8().constData(), "tmpfs", 0, "size=4k") == 0) {
    {
      QFile existing(log);
      ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
      existing.write(QByteArray(4096, 'x'));  // the disk is full; the log is there
      existing.close();
    }
    MLogger::writeLogFile("Motion Detected at camera position:2");
    EXPECT_EQ(told.size(), 1);
    EXPECT_TRUE(told.value(0).contains(log)) << told.value(0).toStdString();
    umount2(folder.toUtf8().constData(), MNT_DETACH);
  }
  QFile::remove(log);
  QDir().mkpath(log);  // a folder where the file should be
  MLogger::writeLogFile("lost");  // must not crash or throw
  MLogger::writeLogFile("lost again");
  EXPECT_TRUE(QFileInfo(log).isDir());
  EXPECT_EQ(told.size(), 1) << "told once";
  QDir(log).removeRecursively();
  gw::NotificationCenter::defaultCenter().removeObserver(&observer);
}
