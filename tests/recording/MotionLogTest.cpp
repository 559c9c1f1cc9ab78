// The motion log file: where it lives and how entries are written.
#include "recording/MLogger.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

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

TEST(MotionLog, AnEntryThatCannotBeWrittenIsDroppedWithoutHarm) {
  const QString folder = MLogger::getPath("x").section('/', 0, -2);
  QFile::remove(QDir(folder).filePath("MotionDetectionLog.txt"));
  QDir().mkpath(QDir(folder).filePath("MotionDetectionLog.txt"));  // a folder where the file should be
  MLogger::writeLogFile("lost");  // must not crash or throw
  EXPECT_TRUE(QFileInfo(QDir(folder).filePath("MotionDetectionLog.txt")).isDir());
}
