#include "recording/Recorder.h"

#include "platform/DiagnosticLog.h"
#include "media/PacketFeed.h"
#include "recording/AlarmMarks.h"
#include "recording/FeedRecording.h"
#include "recording/FeedWriter.h"
#include "recording/SettingsFolderFiles.h"
#include "recording/RecordingFile.h"
#include "settings/Common.h"
#include "settings/StreamAddress.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>

#include <fcntl.h>
#include <unistd.h>


namespace gw {

namespace {

using namespace std::chrono_literals;

// A recorder that ends by itself is started again after a pause that doubles from one second
// up to half a minute; one that ran for a minute (or wrote) starts the pauses afresh.
constexpr auto kFirstPause = 1000ms;
constexpr auto kLongestPause = 30000ms;
constexpr auto kHealthyRun = 60s;

// A limit that fits the observer's 32-bit byte count and lets a file grow at all; anything
// else (say, a hand-edited settings file) falls back to the default rather than ending every
// recorder at its first write.
int32_t maxFileBytes() {
  int megabytes = Common::getMaxSize();
  if (megabytes <= 0 || megabytes >= 2048) {
    logf("Maximum file size %d MB is out of range; recording with 50 MB files.", megabytes);
    megabytes = 50;
  }
  return int32_t(megabytes) * 1048576;
}

class TranscoderLauncher : public RecorderLauncher {
 public:
  std::shared_ptr<ChildProcess> launch(const Transcoder::Invocation& invocation) override {
    return Transcoder::launch(invocation);
  }
};

}  // namespace

RecorderLauncher& RecorderLauncher::transcoder() {
  static TranscoderLauncher launcher;
  return launcher;
}

Recorder::Recorder(int slot, Scheduler& scheduler, RecorderLauncher& launcher, FreeSpaceSource& freeSpace)
    : slot_(slot), scheduler_(scheduler), launcher_(launcher), freeSpace_(freeSpace),
      restartPauses_(kFirstPause, kLongestPause) {
  watch_.setInterval(std::chrono::milliseconds(kWatchInterval));
  connect(&watch_, &QTimer::timeout, this, &Recorder::checkNow);
}

Recorder::~Recorder() = default;

bool Recorder::start() {
  if (wanted_) return false;  // one recording per slot: the running one keeps its process
  wanted_ = true;
  soundOnly_ = false;  // its address may have changed since
  restartPauses_.reset();
  watch_.start();
  emit recordingStarted();
  // A slot whose password the keyring has not handed over yet would be asked without it and
  // refused: its first file waits for the answer, which comes within the keyring's bound.
  if (Common::getUserNameForCamIndex(slot_).isEmpty() || Common::isPasswordKnown(slot_))
    launchOrWait();
  else
    Common::whenPasswordKnown(slot_, this, [this] {
      if (wanted_ && !taskRunning_ && !pending_) launchOrWait();
    });
  return true;
}

bool Recorder::startAlarm() {
  if (!wanted_) {
    alarm_ = true;  // a recording already running stays what it was
    preRollNext_ = true;  // and begins with what the camera showed before the alarm
  }
  if (!start()) return false;
  const int seconds = Common::getAlarmRecordTime() + 20;
  scheduler_.after(std::chrono::milliseconds(int64_t(seconds) * 1000), this, [this] { stop(); });
  return true;
}

void Recorder::stop() {
  const bool was = wanted_;
  wanted_ = false;  // before the end request: no roll-over
  alarm_ = false;
  preRollNext_ = false;
  pending_ = false;  // a waiting restart is called off
  waitingForSpace_ = false;
  restartPauses_.reset();
  watch_.stop();
  dropObserver();
  endOutgoing();
  if (taskRunning_) task_->requestTerminate();
  feed_.reset();
  setFailure(Failure::None, {});
  if (was) emit recordingStopped();
}

void Recorder::finish(int waitMs) {
  const std::shared_ptr<RecordingTask> outgoing = outgoing_;
  stop();
  for (const auto& p : {task_, outgoing})
    if (p && p->isRunning()) p->waitForEnd(waitMs);
}

void Recorder::endOutgoing() {
  if (outgoing_) outgoing_->requestTerminate();
  outgoing_.reset();
}

// The current file is full: its recorder goes on until the next one writes.
void Recorder::rollOver(RecordingTask* full) {
  if (!wanted_ || !taskRunning_ || task_.get() != full) return;
  endOutgoing();  // a third one never waits
  std::shared_ptr<RecordingTask> previous = task_;
  taskRunning_ = false;
  if (!launchNext()) {
    // No next file (space, folder): the full one ends, and its end goes the usual way.
    taskRunning_ = true;
    previous->requestTerminate();
    return;
  }
  outgoing_ = std::move(previous);
  rolledAt_ = scheduler_.now();
}

void Recorder::feedChanged() {
  if (!wanted_ || !taskRunning_ || !feed_ || !feedSource_) return;
  if (feedSource_() == feed_) return;
  rollOver(task_.get());
}

void Recorder::dropObserver() {
  if (observer_) observer_->stopObserving();
  observer_.reset();
}

void Recorder::setFailure(Failure failure, const QString& reason) {
  if (failure == failure_ && reason == failureReason_) return;
  if (failure != Failure::None)
    logf("Recording of camera position:%d failed: %s", slot_, qUtf8Printable(reason));
  failure_ = failure;
  failureReason_ = reason;
  emit failureChanged();
}

Recorder::Failure Recorder::failureFromOutput(const QString& line) const {
  if (line.contains(QLatin1String("No space left on device"))) return Failure::DiskFull;
  if (line.contains(QLatin1String("Permission denied")) || line.contains(QLatin1String("Read-only file system")))
    return Failure::Folder;
  return Failure::Stream;
}

void Recorder::launchOrWait() {
  if (!launchNext() && !waitingForSpace_) restartAfterPause();
}

bool Recorder::spaceIsShort() {
  if (!Common::getStopRecordingOnLowSpace()) return false;
  const QString folder = Common::getDirectoryPath();
  const qint64 available = freeSpace_.bytesAvailable(folder);
  const qint64 reserved = qint64(Common::getReservedSpace()) * 1048576;
  if (available < 0 || available >= reserved) return false;
  setFailure(Failure::LowSpace, tr("Paused: %1 MB free in %2, less than the %3 MB reserved")
                                    .arg(available / 1048576)
                                    .arg(folder)
                                    .arg(Common::getReservedSpace()));
  return true;
}

// What the packets received say, once a connection has told them; else what the transcoder said.
bool Recorder::sendsSoundOnly() const {
  if (const auto streams = feed_ ? feed_->streams() : nullptr) return !streams->video && streams->audio;
  return soundOnly_;
}

bool Recorder::pictureMissing() const {
  return Transcoder::Format(Common::getRecordFormat()) == Transcoder::Format::Mpeg && sendsSoundOnly();
}

bool Recorder::launchNext() {
  markIfAlarm();  // the file it rolls over from
  // Before every start and roll-over: no new file below the reserved space.
  waitingForSpace_ = spaceIsShort();
  if (waitingForSpace_) {
    currentFile_.clear();
    return false;
  }
  if (failure_ == Failure::LowSpace) setFailure(Failure::None, {});
  const auto format = Transcoder::Format(Common::getRecordFormat());
  feed_ = feedSource_ ? feedSource_() : nullptr;
  // MPEG files hold a picture; a camera that sends sound alone is recorded in the copy format.
  // Said once, and looked at again after each pause (the format may be changed meanwhile),
  // without starting the transcoder.
  if (pictureMissing()) {
    currentFile_.clear();
    setFailure(Failure::Stream, tr("This camera sends sound only, and the MPEG format needs a picture: record it in "
                                   "the copy format (Matroska) in the recording settings."));
    return false;
  }
  const QString folder = Common::getDirectoryPath();
  const ClaimedFile file = claimRecordingFile(folder, Common::getNameCamForIndex(slot_),
                                              Common::getMovNumForCamIndex(slot_), Transcoder::fileExtension(format));
  if (file.path.isEmpty()) {
    currentFile_.clear();
    setFailure(file.diskFull ? Failure::DiskFull : Failure::Folder,
               tr("Cannot create a file in %1: %2").arg(folder, file.error));
    return false;
  }
  // The counter follows the folder, so the next start (here or in another instance) goes on
  // from the number just taken.
  Common::setMovNumForCamIndex(slot_, file.number);
  // Marked once it holds something: a file that never does goes with its number, and the
  // number's next file may be no alarm recording.
  markPending_ = alarm_;
  currentNumber_ = file.number;
  // The process it replaces (a full file's, or one asked to end by a stop) is no longer this
  // slot's current recorder: its end changes nothing here.
  disconnect(taskEnd_);
  task_ = launchTask(file.path, format);
  watchEnd(task_.get());
  taskRunning_ = true;
  endedForSilence_ = false;
  endedForStall_ = false;
  lastSize_ = 0;
  hasWritten_ = false;
  currentFile_ = file.path;
  dropObserver();
  observer_ = std::make_unique<RecordingFileObserver>(task_, maxFileBytes(), file.path);
  // A new file's first write is seen at once (a full file's recorder waits for it), not at
  // the next watch; queued, since the watch may replace the observer.
  connect(observer_->kqueue(), &QFileSystemWatcher::fileChanged, this,
          [this] { if (!hasWritten_) checkNow(); }, Qt::QueuedConnection);
  if (overlapAtRollOver_) {
    // Not from inside the observer's own check: the roll-over replaces the observer.
    RecordingTask* full = task_.get();
    observer_->setLimitReached(
        [this, full] { QMetaObject::invokeMethod(this, [this, full] { rollOver(full); }, Qt::QueuedConnection); });
  }
  startedAt_ = scheduler_.now();
  lastGrowth_ = startedAt_;
  return true;
}

// What writes the file: the packets the program receives (copied into Matroska here, or
// through a pipe into the transcoder for MPEG), or the transcoder with a connection of its own.
std::shared_ptr<RecordingTask> Recorder::launchTask(const QString& path, Transcoder::Format format) {
  if (!feed_) {
    const StreamAddress stream = streamAddressForCamIndex(slot_);
    const QString address = urlWithCredentials(stream.url, stream.userName, stream.password);
    return launcher_.launch(Transcoder::recordingInvocation(address, path, format, udpOnly_, soundAsPcm_));
  }
  std::shared_ptr<FeedSubscription> packets = feed_->subscribe(std::exchange(preRollNext_, false));
  if (format == Transcoder::Format::Original) return FeedRecording::start(std::move(packets), path);
  int fds[2] = {-1, -1};
  Transcoder::Invocation invocation = Transcoder::fedRecordingInvocation(path);
  std::weak_ptr<FeedWriter> writer;
  if (::pipe2(fds, O_CLOEXEC) == 0) {
    invocation.inputFd = fds[0];
    // The transcoder's end tells the recorder; a writing that failed first says why in the log.
    auto feeding = std::make_shared<FeedWriter>(
        std::move(packets), FeedWriter::Output{{}, fds[1]}, [slot = slot_](const QString& why) {
          if (!why.isEmpty()) logf("Recording of camera position:%d: %s", slot, qUtf8Printable(why));
        });
    writer = feeding;
    invocation.companion = std::move(feeding);
  }
  std::shared_ptr<ChildProcess> process = launcher_.launch(invocation);
  // ffmpeg waits in a read of its input however it is asked to end: the input's end ends it,
  // with its file complete, even when no packet comes any more.
  if (process) process->setOnTerminate([writer] {
    if (auto w = writer.lock()) w->stop();
  });
  return process;
}

void Recorder::checkNow() {
  if (!wanted_) return;
  if (waitingForSpace_) {
    if (!taskRunning_ && !spaceIsShort()) launchOrWait();  // room again: resume
    return;
  }
  if (taskRunning_ && spaceIsShort()) {
    // Ended the way a stop ends it, so the file is complete; started again once there is room.
    waitingForSpace_ = true;
    dropObserver();
    task_->requestTerminate();
    return;
  }
  if (!taskRunning_ || currentFile_.isEmpty()) return;
  // The full file's recorder hands over once the next one writes (or after a bound).
  if (outgoing_ && (hasWritten_ || scheduler_.now() - rolledAt_ >= kFirstWriteDeadline)) endOutgoing();
  if (!hasWritten_ && QFileInfo(currentFile_).size() > 0) {
    hasWritten_ = true;
    lastSize_ = QFileInfo(currentFile_).size();
    lastGrowth_ = scheduler_.now();
    markIfAlarm();
    endOutgoing();
    restartPauses_.reset();
    setFailure(Failure::None, {});  // it really writes again
    return;
  }
  if (hasWritten_) {
    watchForStall();
    return;
  }
  if (endedForSilence_ || scheduler_.now() - startedAt_ < kFirstWriteDeadline) return;
  // Running, yet nothing in the file: the camera sends what this recorder cannot write, or
  // nothing at all. Ended and tried again after a pause, like one that gave up by itself.
  const QString said = task_->lastOutputLine();
  setFailure(failureFromOutput(said),
             said.isEmpty() ? tr("Nothing recorded after %1 seconds").arg(kFirstWriteDeadline.count()) : said);
  endedForSilence_ = true;
  task_->requestTerminate();
}

// A file that stopped growing is finished (it plays, with its length) and the next one begun:
// it fills once packets flow again. The tile says why meanwhile.
bool Recorder::watchForStall() {
  const qint64 size = QFileInfo(currentFile_).size();
  const auto now = scheduler_.now();
  if (size != lastSize_) {
    lastSize_ = size;
    lastGrowth_ = now;
    return false;
  }
  const auto limit = feed_ ? std::chrono::seconds(kStallAfter) : std::chrono::seconds(kStallAfterOwnConnection);
  if (endedForStall_ || now - lastGrowth_ < limit) return false;
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - lastGrowth_).count();
  // Packets still coming in: the writing is stuck (the transcoder, the disk), not the camera.
  const bool packetsFlow = feed_ && feed_->clock()->now() - feed_->lastPacketAt() < kStallAfter;
  setFailure(Failure::Stream, packetsFlow
                                  ? tr("The recording stalled: nothing was written for %1 seconds").arg(seconds)
                                  : tr("The stream stalled: nothing was recorded for %1 seconds").arg(seconds));
  endedForStall_ = true;
  dropObserver();
  task_->requestTerminate();
  return true;
}

void Recorder::watchEnd(RecordingTask* process) {
  // Every one of the slot's recorders is logged when it ends, the current one or not.
  process->whenEnded(this, [](int status, const QStringList&) {
    logLine(status != 0 ? QStringLiteral("Task failed.") : QStringLiteral("Task succeeded."));
  });
  taskEnd_ = process->whenEnded(this, [this, process](int status, const QStringList& lastWords) {
    taskEnded(process, status, lastWords);
  });
}

void Recorder::taskEnded(RecordingTask* process, int status, const QStringList& lastWords) {
  taskRunning_ = false;
  markIfAlarm();
  if (!wanted_ || waitingForSpace_) {  // a space pause resumes from the watch
    giveBackUnwrittenFile();
    return;
  }
  endOutgoing();
  dropObserver();
  if (!hasWritten_ && QFileInfo(currentFile_).size() > 0) hasWritten_ = true;
  const bool endedAtSizeLimit = process->terminateRequested() && !endedForSilence_;
  const bool ranLong = scheduler_.now() - startedAt_ >= kHealthyRun;
  if (endedAtSizeLimit || (ranLong && hasWritten_)) {
    restartPauses_.reset();
    launchOrWait();
    return;
  }
  if (!endedForSilence_) {
    const QString said = ChildProcess::lastOutputLine(lastWords);
    // ffmpeg turns to UDP by itself only after a 461; some cameras and relays refuse RTP over
    // TCP with "400 Bad Request". The next attempt asks the other way (and back, should that
    // be refused too).
    if (Transcoder::refusedTcpWithBadRequest(said)) udpOnly_ = !udpOnly_;
    // Nothing for the user to mend: Matroska holds most camera sound as it comes, not G.726
    // as RTP packs it. At once, the picture copied still and the sound written as PCM; the
    // file left holds no more than the header of a recording that never began.
    if (!soundAsPcm_ && Transcoder::soundNotStorable(lastWords)) {
      soundAsPcm_ = true;
      giveBackUnwrittenFile(true);
      launchOrWait();
      return;
    }
    // Found only by the transcoder (its own connection, or a feed that had not told its streams
    // yet): the next attempt says why instead of starting it again.
    if (Transcoder::inputHasNoPicture(lastWords)) {
      soundOnly_ = true;
      giveBackUnwrittenFile(true);
      launchOrWait();
      return;
    }
    if (process->failedToStart())
      setFailure(Failure::Program, tr("The recorder program cannot be started: %1").arg(process->programName()));
    else
      setFailure(failureFromOutput(said),
                 said.isEmpty() ? tr("The recorder ended with status %1").arg(status) : said);
  }
  restartAfterPause();
}

// A recorder that wrote nothing leaves no file and gives its number back, so that failed
// starts (a full disk, a camera out of reach or back but not sending yet) use no numbers up:
// the camera's files follow each other across an outage. The number goes back only while it is
// still the slot's last one (another recorder of the slot may have claimed the next
// meanwhile); a file with a recorded packet in it is never removed, and the bare header of a
// recording that never began is (`headerOnly`: whatever the file holds).
void Recorder::giveBackUnwrittenFile(bool headerOnly) {
  if (currentFile_.isEmpty() || currentNumber_ <= 0) return;
  const QFileInfo file(currentFile_);
  if (!file.isFile() || (!headerOnly && !holdsNothingRecorded(currentFile_))) return;
  if (!QFile::remove(currentFile_)) return;
  if (Common::getMovNumForCamIndex(slot_) == currentNumber_) Common::setMovNumForCamIndex(slot_, currentNumber_ - 1);
  currentNumber_ = 0;
}

// An alarm recording's file is marked once it holds something (see launchNext).
void Recorder::markIfAlarm() {
  if (!markPending_ || currentFile_.isEmpty() || QFileInfo(currentFile_).size() <= 0) return;
  markPending_ = false;
  AlarmMarks::mark(currentFile_, alarmMarksPath());
}

// The recorder gave up (camera unreachable, program missing, nothing it could write): its
// empty file goes, and it is tried again after a pause.
void Recorder::restartAfterPause() {
  giveBackUnwrittenFile();
  const auto pause = restartPauses_.nextPause();
  pending_ = true;
  const int generation = ++generation_;
  if (!pictureMissing())  // looked at again without a transcoder: nothing to log each time
    logf("Recorder of camera position:%d ended early; trying again in %lld ms.", slot_, (long long)pause.count());
  scheduler_.after(pause, this, [this, generation] {
    if (!pending_ || generation_ != generation) return;
    pending_ = false;
    if (wanted_) launchOrWait();
  });
}

}  // namespace gw
