// The size watch on a real file, ending a real child process.
#include "recording/RecordingFileObserver.h"
#include "recording/Transcoder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTest>

using namespace gw;

namespace {
// The file is closed when `f` leaves scope, so the bytes are on disk, visible to a watcher, before
// the next step. The assertion returns from this helper alone; the calling test goes on.
void appendBytes(const QString& path, qint64 n) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::Append));
  f.write(QByteArray(int(n), 'x'));
}
}  // namespace

TEST(RecordingFileObserver, EndsItsRecorderOnceAtTheLimitAndLeavesOthersAlone) {
  const QString a = QDir::home().filePath("a.mpg");
  const QString b = QDir::home().filePath("b.mpg");
  // Opening for writing creates or truncates each file, so the counts appended below are the exact
  // sizes.
  QFile(a).open(QIODevice::WriteOnly);
  QFile(b).open(QIODevice::WriteOnly);
  auto recorderA = Transcoder::launch({"60"}, "/bin/sleep");
  auto recorderB = Transcoder::launch({"60"}, "/bin/sleep");
  ASSERT_TRUE(recorderA->waitForStarted(5000) && recorderB->waitForStarted(5000));
  RecordingFileObserver watchA(recorderA, 1000, a);
  RecordingFileObserver watchB(recorderB, 1000, b);

  // 999 bytes stay under the limit of 1000; the single byte added afterwards reaches it exactly,
  // which must already end the recorder.
  appendBytes(a, 999);
  QTest::qWait(200);
  EXPECT_EQ(recorderA->state(), QProcess::Running) << "one byte short of the limit";
  EXPECT_TRUE(watchA.isObserving());
  appendBytes(a, 1);
  EXPECT_TRUE(QTest::qWaitFor([&] { return recorderA->state() == QProcess::NotRunning; }, 5000));
  EXPECT_FALSE(watchA.isObserving());
  appendBytes(a, 5000);  // the ending recorder writes on: no second request, nothing happens
  QTest::qWait(100);
  EXPECT_EQ(recorderB->state(), QProcess::Running);
  EXPECT_TRUE(watchB.isObserving());

  // With the watch stopped, 5000 bytes, five times the limit, must leave this recorder running, so
  // the test has to end it itself.
  watchB.stopObserving();
  appendBytes(b, 5000);
  QTest::qWait(200);
  EXPECT_EQ(recorderB->state(), QProcess::Running) << "a stopped observer gets no events";
  EXPECT_EQ(RecordingFileObserver::getFileSize(QDir::home().filePath("missing.mpg")), 0);
  Transcoder::terminate(recorderB.get());
  recorderB->waitForFinished(5000);
}
