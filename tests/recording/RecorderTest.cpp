// The per-slot recorder's rules with a scripted process launcher and a hand-driven clock:
// file numbers, restart pauses, roll-over and the alarm's end, without waiting for ffmpeg.
#include "recording/Recorder.h"

#include "recording/AlarmMarks.h"
#include "recording/SettingsFolderFiles.h"

#include "settings/Common.h"
#include "tests/support/FakeScheduler.h"
#include "tests/support/LateCredentialStore.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QCoreApplication>
#include <QFileInfo>

using namespace gw;
using namespace gw::test;
using namespace std::chrono_literals;

namespace {

// Hands out processes that never run; the test ends them by having each report its end, as a
// real one does: its status and its last words.
struct ScriptedLauncher : RecorderLauncher {
  std::shared_ptr<ChildProcess> launch(const Transcoder::Invocation& invocation) override {
    auto p = std::make_shared<ChildProcess>();
    launched.push_back(p);
    invocations.push_back(invocation);
    return p;
  }
  void end(size_t i, int status) {
    ChildProcess& p = *launched.at(i);
    emit p.ended(status, p.outputTailLines());
  }
  std::vector<std::shared_ptr<ChildProcess>> launched;
  std::vector<Transcoder::Invocation> invocations;
};

void writeTo(const QString& path) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::Append));
  f.write("recorded");
}

struct FakeFreeSpace : FreeSpaceSource {
  qint64 bytesAvailable(const QString&) override { return megabytes * 1048576; }
  qint64 megabytes = 100000;
};

class RecorderRules : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = QDir::home().filePath(QString("rules/%1").arg(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    QDir().mkpath(dir);
    Common::setDirectoryPath(dir);
    Common::setNameForCamIndex(2, "Door");
    Common::storeText("MovNumCam2", "");
    Common::setReservedSpace(100);
    Common::setStopRecordingOnLowSpace(true);
  }
  QString file(const char* name) const { return QDir(dir).filePath(name); }
  QString dir;
  FakeScheduler scheduler;
  ScriptedLauncher launcher;
  FakeFreeSpace space;
  Recorder recorder{2, scheduler, launcher, space};
};

}  // namespace

TEST_F(RecorderRules, EarlyEndsAreRetriedWithDoublingPausesAndAHealthyRunResetsThem) {
  ASSERT_TRUE(recorder.start());
  EXPECT_FALSE(recorder.start()) << "one recording per slot";
  std::vector<std::chrono::milliseconds> pauses;
  for (size_t i = 0; i < 7; ++i) {
    launcher.end(i, 1);
    ASSERT_EQ(scheduler.calls.size(), 1u) << i;
    pauses.push_back(scheduler.calls.front().delay);
    scheduler.fireNext();
    ASSERT_EQ(launcher.launched.size(), i + 2);
  }
  EXPECT_EQ(pauses, (std::vector<std::chrono::milliseconds>{1s, 2s, 4s, 8s, 16s, 30s, 30s}));
  scheduler.advance(61s);  // this one ran for a minute and wrote: the next end restarts at once
  writeTo(recorder.currentFile());
  launcher.end(7, 1);
  EXPECT_TRUE(scheduler.calls.empty());
  EXPECT_EQ(launcher.launched.size(), 9u);
  EXPECT_TRUE(recorder.isRecording());
}

TEST_F(RecorderRules, TheSizeLimitRollsOverIntoTheNextNumberAndStopEndsWithoutANewFile) {
  recorder.start();
  EXPECT_EQ(recorder.currentFile(), file("Door-2.mpg"));
  EXPECT_TRUE(QFileInfo::exists(file("Door-2.mpg")));
  Transcoder::terminate(launcher.launched[0].get());  // what the size watch does at the limit
  launcher.end(0, 0);
  ASSERT_EQ(launcher.launched.size(), 2u);
  EXPECT_EQ(recorder.currentFile(), file("Door-3.mpg"));
  EXPECT_EQ(Common::getMovNumForCamIndex(2), 3);
  recorder.stop();
  EXPECT_TRUE(launcher.launched[1]->terminateRequested());
  launcher.end(1, 0);
  EXPECT_EQ(launcher.launched.size(), 2u);
  EXPECT_FALSE(recorder.isRecording());
  EXPECT_EQ(recorder.observer(), nullptr);
}

// A recorder asked to end by a stop may end after the next start has launched another: its end,
// a failure even, is no longer the slot's business.
TEST_F(RecorderRules, AStoppedRecordersLateEndLeavesTheNextRecordingAlone) {
  ASSERT_TRUE(recorder.start());
  recorder.stop();
  ASSERT_TRUE(recorder.start());
  ASSERT_EQ(launcher.launched.size(), 2u);
  launcher.end(0, 1);
  EXPECT_TRUE(scheduler.calls.empty()) << "no restart pause";
  EXPECT_EQ(launcher.launched.size(), 2u);
  EXPECT_EQ(recorder.failure(), Recorder::Failure::None);
  recorder.stop();
  EXPECT_TRUE(launcher.launched[1]->terminateRequested()) << "still the running recorder";
}

TEST_F(RecorderRules, AnAlarmRecordingEndsAfterTheAlarmTimePlusTwentySecondsWhateverRunsThen) {
  Common::setAlarmRecordTime(60);
  ASSERT_TRUE(recorder.startAlarm());
  ASSERT_EQ(scheduler.delays(), std::vector<std::chrono::milliseconds>{80s});
  recorder.stop();
  recorder.start();  // by hand meanwhile: the alarm's end still ends it
  scheduler.fireNext();
  EXPECT_FALSE(recorder.isRecording());
  EXPECT_TRUE(launcher.launched.back()->terminateRequested());
}

TEST_F(RecorderRules, TheNumberIsClaimedInTheFolderAndAnExistingFileIsNeverReplaced) {
  const struct {
    const char* existing;  // files already in the folder
    int counter;
    const char* expected;
  } cases[] = {
      {"Door-5.mpg", 2, "Door-6.mpg"},      // a file above the counter: never overwritten
      {"Door-3.mkv Door-4.txt", 1, "Door-4.mpg"},  // either extension counts, other names do not
      {"Door-2.mpg", 7, "Door-8.mpg"},      // the counter above the files
      {"Doorway-9.mpg Door-x.mpg", 0, "Door-1.mpg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.existing);
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    for (const QString& name : QString(c.existing).split(' ')) {
      QFile f(file(name.toUtf8()));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write("earlier recording");
    }
    Common::setMovNumForCamIndex(2, c.counter);
    Recorder r(2, scheduler, launcher);
    ASSERT_TRUE(r.start());
    EXPECT_EQ(r.currentFile(), file(c.expected));
    EXPECT_EQ(QFileInfo(file(c.expected)).size(), 0) << "claimed, empty";
    EXPECT_EQ(Common::getMovNumForCamIndex(2), QString(c.expected).section('-', 1).section('.', 0, 0).toInt());
    for (const QString& name : QString(c.existing).split(' ')) EXPECT_EQ(QFileInfo(file(name.toUtf8())).size(), 17);
    EXPECT_FALSE(launcher.invocations.back().arguments.contains("-y"));
    r.stop();
  }
}

// A recorder that wrote nothing gives its number back with its empty file, whichever way it
// ended (gave up, was stopped, paused for space), unless the slot has claimed a later number
// meanwhile; a file with anything in it stays and keeps its number.
TEST_F(RecorderRules, FailedStartsGiveTheirNumberBackSoFilesFollowEachOther) {
  ASSERT_TRUE(recorder.start());
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(QFileInfo(recorder.currentFile()).fileName().toStdString(), "Door-2.mpg") << i;
    launcher.end(i, 1);  // gave up before writing
    EXPECT_FALSE(QFileInfo::exists(file("Door-2.mpg")));
    EXPECT_EQ(Common::getMovNumForCamIndex(2), 1);
    scheduler.fireNext();
  }
  writeTo(recorder.currentFile());
  launcher.end(4, 1);  // wrote, then gave up: its file and number stay
  EXPECT_EQ(QFileInfo(file("Door-2.mpg")).size(), 8);
  scheduler.fireNext();
  EXPECT_EQ(recorder.currentFile(), file("Door-3.mpg"));

  recorder.stop();  // stopped before it wrote
  launcher.end(5, 0);
  EXPECT_FALSE(QFileInfo::exists(file("Door-3.mpg")));
  EXPECT_EQ(Common::getMovNumForCamIndex(2), 2);

  // Another recorder of the slot claims the next number meanwhile: the file goes, the
  // counter stays where the other one left it.
  ASSERT_TRUE(recorder.start());
  Recorder other(2, scheduler, launcher, space);
  ASSERT_TRUE(other.start());
  EXPECT_EQ(other.currentFile(), file("Door-4.mpg"));
  launcher.end(6, 1);
  EXPECT_FALSE(QFileInfo::exists(file("Door-3.mpg")));
  EXPECT_EQ(Common::getMovNumForCamIndex(2), 4);
  EXPECT_TRUE(QFileInfo::exists(file("Door-4.mpg")));
  other.stop();
  recorder.stop();
}

// A recorder that reached a camera which then sent nothing (back from an outage, not sending
// yet) leaves Matroska's header alone in its file: that is no recording, and it gives its number
// back like an empty one. A file with a cluster holds packets and stays.
TEST_F(RecorderRules, AFileWithOnlyTheContainersHeaderGivesItsNumberBack) {
  const QByteArray header = QByteArray("\x1A\x45\xDF\xA3", 4) + QByteArray(500, 'h');
  const struct {
    const char* name;
    QByteArray content;
    bool stays;
  } cases[] = {
      {"header only", header, false},
      {"header and a cluster", header + QByteArray("\x1F\x43\xB6\x75", 4) + QByteArray(100, 'p'), true},
  };
  Common::setRecordFormat(1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Common::storeText("MovNumCam2", "");
    ASSERT_TRUE(recorder.start());
    const QString path = recorder.currentFile();
    EXPECT_EQ(QFileInfo(path).fileName(), "Door-2.mkv");
    {
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(c.content);
    }
    launcher.end(launcher.launched.size() - 1, 1);  // gave up
    EXPECT_EQ(QFileInfo::exists(path), c.stays);
    EXPECT_EQ(Common::getMovNumForCamIndex(2), c.stays ? 2 : 1);
    recorder.stop();
    QFile::remove(path);
  }
  Common::setRecordFormat(0);
}

// An alarm recording's file is marked once it holds something: one that gave up before
// writing gives its number back unmarked, so the manual recording that takes the number next
// is not listed as an alarm's.
TEST_F(RecorderRules, OnlyAnAlarmFileThatWasWrittenIsMarked) {
  QFile::remove(alarmMarksPath());
  ASSERT_TRUE(recorder.startAlarm());
  launcher.end(0, 1);  // gave up before writing
  EXPECT_FALSE(QFileInfo::exists(file("Door-2.mpg")));
  recorder.stop();
  ASSERT_TRUE(recorder.start());
  ASSERT_EQ(recorder.currentFile(), file("Door-2.mpg"));
  writeTo(recorder.currentFile());
  recorder.checkNow();
  recorder.stop();
  launcher.end(launcher.launched.size() - 1, 0);

  ASSERT_TRUE(recorder.startAlarm());
  ASSERT_EQ(recorder.currentFile(), file("Door-3.mpg"));
  writeTo(recorder.currentFile());
  recorder.stop();  // ended before the watch looked: marked at its end
  launcher.end(launcher.launched.size() - 1, 0);
  QStringList marked = AlarmMarks::read(alarmMarksPath()).values();
  marked.sort();
  EXPECT_EQ(marked.join(' ').toStdString(), file("Door-3.mpg").toStdString());
}

// Two programs on one settings folder read the same counter; the folder decides.
TEST_F(RecorderRules, TwoRecordersOfOneSlotNeverShareAFile) {
  Recorder other(2, scheduler, launcher);
  ASSERT_TRUE(recorder.start());
  ASSERT_TRUE(other.start());
  EXPECT_NE(recorder.currentFile(), other.currentFile());
  Transcoder::terminate(launcher.launched[0].get());
  launcher.end(0, 0);  // the first rolls over: again a file of its own
  EXPECT_EQ(QDir(dir).entryList(QDir::Files).size(), 3);
  EXPECT_EQ(recorder.currentFile(), file("Door-4.mpg"));
}

TEST_F(RecorderRules, AFolderThatCannotBeWrittenLaunchesNothingAndIsRetried) {
  Common::setDirectoryPath(QDir(dir).filePath("missing"));
  ASSERT_TRUE(recorder.start());
  EXPECT_TRUE(launcher.launched.empty());
  ASSERT_EQ(scheduler.delays(), std::vector<std::chrono::milliseconds>{1s});
  QDir().mkpath(QDir(dir).filePath("missing"));
  scheduler.fireNext();
  EXPECT_EQ(launcher.launched.size(), 1u);
}

// A recorder that writes nothing, or gives up, puts the slot in a failed state with its own
// last words (no credentials); the pauses go on; the state clears once a recorder writes.
TEST_F(RecorderRules, FailuresCarryTheRecordersReasonAndClearWhenItWritesAgain) {
  int changes = 0;
  QObject::connect(&recorder, &Recorder::failureChanged, [&] { ++changes; });
  ASSERT_TRUE(recorder.start());
  scheduler.advance(Recorder::kFirstWriteDeadline - 1s);
  recorder.checkNow();
  EXPECT_EQ(recorder.failure(), Recorder::Failure::None) << "still within its deadline";
  launcher.launched[0]->keepOutputTail("Input #0 ...\r\nrtsp://admin:s3cret@127.0.0.1:1/x: Connection refused\n");
  scheduler.advance(2s);
  recorder.checkNow();
  EXPECT_EQ(recorder.failure(), Recorder::Failure::Stream);
  EXPECT_EQ(recorder.failureReason(), "rtsp://127.0.0.1:1/x: Connection refused");
  EXPECT_TRUE(launcher.launched[0]->terminateRequested()) << "ended, to be tried again";
  launcher.end(0, 0);
  ASSERT_EQ(scheduler.calls.size(), 1u) << "a pause, not a roll-over";
  EXPECT_EQ(launcher.launched.size(), 1u);

  scheduler.fireNext();
  launcher.launched[1]->keepOutputTail("[tee] No space left on device\n");
  launcher.end(1, 1);
  EXPECT_EQ(recorder.failure(), Recorder::Failure::DiskFull);
  scheduler.fireNext();
  // What ffmpeg writes when the camera behind the recorder's private input does not answer:
  // the input's name means nothing to the user.
  launcher.launched[2]->keepOutputTail("[concat @ 0x5581] Impossible to open 'rtsp://127.0.0.1:1/x'\npipe:0: Connection refused\n");
  launcher.end(2, 1);
  EXPECT_EQ(recorder.failure(), Recorder::Failure::Stream);
  EXPECT_EQ(recorder.failureReason(), "Connection refused");
  scheduler.fireNext();
  ASSERT_EQ(launcher.launched.size(), 4u);
  writeTo(recorder.currentFile());
  recorder.checkNow();
  EXPECT_EQ(recorder.failure(), Recorder::Failure::None);
  EXPECT_TRUE(recorder.failureReason().isEmpty());
  EXPECT_EQ(changes, 4);
}

TEST_F(RecorderRules, BelowTheReservedSpaceRecordingPausesCleanlyAndResumesWhenThereIsRoom) {
  space.megabytes = 50;
  ASSERT_TRUE(recorder.start());
  EXPECT_TRUE(launcher.launched.empty()) << "no start below the reserved space";
  EXPECT_EQ(recorder.failure(), Recorder::Failure::LowSpace);
  EXPECT_TRUE(recorder.failureReason().contains("50 MB free")) << recorder.failureReason().toStdString();
  EXPECT_TRUE(scheduler.calls.empty()) << "no restart pauses: the watch resumes it";
  space.megabytes = 150;
  recorder.checkNow();
  ASSERT_EQ(launcher.launched.size(), 1u);
  EXPECT_EQ(recorder.failure(), Recorder::Failure::None);

  writeTo(recorder.currentFile());
  space.megabytes = 99;  // while recording
  recorder.checkNow();
  EXPECT_TRUE(launcher.launched[0]->terminateRequested()) << "ended the way a stop ends it";
  launcher.end(0, 0);
  EXPECT_EQ(launcher.launched.size(), 1u) << "no roll-over into a new file";
  EXPECT_TRUE(scheduler.calls.empty());
  EXPECT_TRUE(recorder.isRecording());
  recorder.checkNow();
  EXPECT_EQ(launcher.launched.size(), 1u);
  space.megabytes = 101;
  recorder.checkNow();
  ASSERT_EQ(launcher.launched.size(), 2u);
  EXPECT_EQ(recorder.currentFile(), file("Door-3.mpg"));

  // With the box off only a full disk stops recording.
  recorder.stop();
  Common::setStopRecordingOnLowSpace(false);
  space.megabytes = 1;
  ASSERT_TRUE(recorder.start());
  EXPECT_EQ(launcher.launched.size(), 3u);
  recorder.checkNow();
  EXPECT_FALSE(launcher.launched[2]->terminateRequested());
}

// At the size limit the next file's recorder starts while the full one still runs; the full
// one is ended once the next has written.
TEST_F(RecorderRules, TheNextFilesRecorderStartsBeforeTheFullOneEnds) {
  Common::setMaxSize(1);
  ASSERT_TRUE(recorder.start());
  {
    QFile f(recorder.currentFile());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(1048576, 'x'));
  }
  recorder.observer()->pathWatcher();  // the size check after that write
  QCoreApplication::processEvents();
  ASSERT_EQ(launcher.launched.size(), 2u);
  EXPECT_FALSE(launcher.launched[0]->terminateRequested()) << "the full file keeps recording";
  EXPECT_EQ(recorder.currentFile(), file("Door-3.mpg"));
  recorder.checkNow();
  EXPECT_FALSE(launcher.launched[0]->terminateRequested()) << "until the next one writes";
  writeTo(recorder.currentFile());
  recorder.checkNow();
  EXPECT_TRUE(launcher.launched[0]->terminateRequested());
  launcher.end(0, 0);
  EXPECT_EQ(launcher.launched.size(), 2u) << "its end starts nothing";
  EXPECT_FALSE(launcher.launched[1]->terminateRequested());
}

TEST_F(RecorderRules, ASlotWithAUserNameWaitsForItsPasswordBeforeItsFirstFile) {
  LateCredentialStore store;
  store.entries["PasswordCam2"] = "s3cret";
  Common::setCredentialStore(&store);
  Common::setUserNameForCamIndex(2, "admin");
  ASSERT_TRUE(recorder.start());
  EXPECT_TRUE(launcher.launched.empty()) << "no recorder asks the camera before the password is known";
  store.answer();
  QCoreApplication::processEvents();
  ASSERT_EQ(launcher.launched.size(), 1u);
  recorder.stop();
  Common::setUserNameForCamIndex(2, "");
  Common::setCredentialStore(nullptr);
}

// A file that stops growing while recording is a stalled recording: seen after the stall time
// (the recorder's own clock, not the wall's), the file finished, the next one begun; the
// failure stays on until the next file grows. A file that keeps growing is never taken for one.
TEST_F(RecorderRules, AFileThatStopsGrowingIsFinishedAndRecordingGoesOnInTheNext) {
  recorder.start();
  writeTo(file("Door-2.mpg"));
  recorder.checkNow();
  for (int i = 0; i < 10; ++i) {  // growing: never a stall, however long
    scheduler.advance(Recorder::kStallAfterOwnConnection - 1s);
    writeTo(file("Door-2.mpg"));
    recorder.checkNow();
  }
  EXPECT_EQ(recorder.failure(), Recorder::Failure::None);
  EXPECT_FALSE(launcher.launched[0]->terminateRequested());

  scheduler.advance(Recorder::kStallAfterOwnConnection - 1s);
  recorder.checkNow();
  EXPECT_EQ(recorder.failure(), Recorder::Failure::None) << "not yet";
  scheduler.advance(1s);
  recorder.checkNow();
  EXPECT_EQ(recorder.failure(), Recorder::Failure::Stream);
  EXPECT_TRUE(recorder.failureReason().contains("stalled")) << recorder.failureReason().toStdString();
  EXPECT_TRUE(launcher.launched[0]->terminateRequested()) << "the stalled file is finished";
  launcher.end(0, 0);
  ASSERT_EQ(launcher.launched.size(), 2u) << "the next file at once, without a pause";
  EXPECT_EQ(recorder.currentFile(), file("Door-3.mpg"));
  EXPECT_TRUE(QFileInfo::exists(file("Door-2.mpg"))) << "the stalled file is kept";
  recorder.checkNow();
  EXPECT_EQ(recorder.failure(), Recorder::Failure::Stream) << "until the next file holds something";
  writeTo(file("Door-3.mpg"));
  recorder.checkNow();
  EXPECT_EQ(recorder.failure(), Recorder::Failure::None);
  recorder.stop();
}
