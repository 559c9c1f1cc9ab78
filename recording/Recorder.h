#pragma once
// One wall slot's recordings: the numbered files of the slot's camera, the transcoder process
// that writes the current one, its size watch and roll-over into the next file, the timed end
// of an alarm recording, the pauses before a recorder that gave up is started again, and
// whether recording really works (a failure and its reason).
//
// The wall asks it to start and stop and shows what it reports. Time and delayed calls come
// from a Scheduler and processes from a RecorderLauncher, so that tests can drive both.
// Everything here runs on the main thread.
#include "platform/Backoff.h"
#include "platform/Scheduler.h"
#include "recording/FreeSpace.h"
#include "recording/RecordingFileObserver.h"
#include "recording/RecordingTask.h"
#include "recording/Transcoder.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

namespace gw {

class PacketFeed;

// Starts a recorder process; the real one runs the transcoder. The recorder learns of the
// process's end from the process itself (ChildProcess::ended).
class RecorderLauncher {
 public:
  virtual ~RecorderLauncher() = default;
  virtual std::shared_ptr<ChildProcess> launch(const Transcoder::Invocation& invocation) = 0;
  static RecorderLauncher& transcoder();
};

class Recorder : public QObject {
  Q_OBJECT
 public:
  // Why recording does not work, by what the user can do about it.
  enum class Failure {
    None,
    Folder,    // no file can be created in the recording folder
    DiskFull,  // the file system is full
    Program,   // the transcoder cannot be started
    Stream,    // the recorder gets nothing from the camera it can write
    LowSpace,  // paused: less free space than the reserved space (resumes by itself)
  };
  // How long a new recorder may take to write its first bytes: a camera's next key frame (they
  // come every 1 to 20 s), then what the muxer gathers. Joined mid-interval, an MPEG recording
  // of a camera with a 20 s interval wrote its first bytes after 17 to 21 s.
  static constexpr std::chrono::seconds kFirstWriteDeadline{30};
  // How often a running recording is looked at.
  static constexpr std::chrono::seconds kWatchInterval{2};
  // A recording whose file has not grown for this long has stalled (the stream stopped, the
  // transcoder hangs, the disk does not take it): its file is finished and the next begun,
  // which fills as soon as packets flow again. Files grow at least every second while packets
  // come (a Matroska cluster a second; the MPEG muxer's packs).
  static constexpr std::chrono::seconds kStallAfter{4};
  // The transcoder with its own connection writes a Matroska copy a cluster at a time (each key
  // frame, or five seconds): it is given longer.
  static constexpr std::chrono::seconds kStallAfterOwnConnection{12};

  // Where the packets the program receives for the slot's camera come from (the wall's movie
  // of its main stream): a recording then writes those, with no connection of its own. Null
  // (or no source): the transcoder connects to the camera itself.
  using FeedSource = std::function<std::shared_ptr<PacketFeed>()>;
  void setFeedSource(FeedSource source) { feedSource_ = std::move(source); }
  // The feed source may give another feed now: a recording fed by another goes on from the new
  // one in the next file (the current one ends once the next has written).
  void feedChanged();

  Recorder(int slot, Scheduler& scheduler, RecorderLauncher& launcher = RecorderLauncher::transcoder(),
           FreeSpaceSource& freeSpace = FreeSpaceSource::fileSystem());
  ~Recorder() override;

  int slot() const { return slot_; }

  // Starts recording the slot's camera; false (nothing changes) when it records already.
  bool start();
  // The same, ended by itself after the alarm time plus 20 seconds. That end is never called
  // off: it ends whatever recording the slot has by then.
  bool startAlarm();
  // Ends the recording; the current file is finalized, no next file is started.
  void stop();
  // At the size limit the next file's recorder is started first and the full one ended only
  // once the next has written, so no time is lost between files. Off: the full one is ended
  // first and the next started when it has gone (the earlier behaviour, kept for measuring).
  void setOverlapAtRollOver(bool on) { overlapAtRollOver_ = on; }
  // Asks the current recorder to end and waits for it at most `waitMs` (the program ends).
  void finish(int waitMs);
  // The watch, run every kWatchInterval while recording: a recorder that has written nothing
  // by its deadline has failed; one that writes clears a failure; below the reserved space
  // (when that stops recordings) the recorder is ended cleanly, and started again once there
  // is room.
  void checkNow();

  // True from a start until a stop, also while a restart pause runs or recording fails.
  bool isRecording() const { return wanted_; }
  Failure failure() const { return failure_; }
  // The recorder's own last words (credentials taken out), or what went wrong before it ran.
  const QString& failureReason() const { return failureReason_; }
  // The MPEG format is chosen for a camera that sends sound only: only another format records it.
  bool pictureMissing() const;
  const std::shared_ptr<RecordingTask>& task() const { return task_; }
  RecordingFileObserver* observer() const { return observer_.get(); }
  const QString& currentFile() const { return currentFile_; }

 signals:
  // The recording began (from idle) or ended (back to idle).
  void recordingStarted();
  void recordingStopped();
  // failure() or failureReason() changed.
  void failureChanged();

 private:
  bool launchNext();
  void launchOrWait();  // launchNext, else a restart pause unless it waits for space
  void rollOver(RecordingTask* full);
  void endOutgoing();
  bool spaceIsShort();  // below the reserved space, when that stops recordings
  bool sendsSoundOnly() const;
  void watchEnd(RecordingTask* process);
  void taskEnded(RecordingTask* process, int status, const QStringList& lastWords);
  std::shared_ptr<RecordingTask> launchTask(const QString& path, Transcoder::Format format);
  bool watchForStall();
  void restartAfterPause();
  void giveBackUnwrittenFile(bool headerOnly = false);
  void markIfAlarm();
  void dropObserver();
  void setFailure(Failure failure, const QString& reason);
  Failure failureFromOutput(const QString& line) const;

  // All fields: main thread.
  const int slot_;
  Scheduler& scheduler_;
  RecorderLauncher& launcher_;
  FreeSpaceSource& freeSpace_;
  bool waitingForSpace_ = false;           // ended or held back until there is room
  bool wanted_ = false;                    // between start and stop
  bool alarm_ = false;                     // ... of an alarm recording: its files are marked so
  bool markPending_ = false;               // currentFile_ is an alarm's, not marked until it holds something
  FeedSource feedSource_;
  std::shared_ptr<PacketFeed> feed_;       // what task_ writes, when it is fed by the program
  bool preRollNext_ = false;               // the next file begins with the seconds before
  std::shared_ptr<RecordingTask> task_;    // current or last recorder
  QMetaObject::Connection taskEnd_;        // task_'s end to taskEnded, until task_ is replaced
  bool taskRunning_ = false;               // task_ has not reported its end yet
  bool endedForSilence_ = false;           // task_ was ended because it wrote nothing
  bool endedForStall_ = false;             // ... because its file stopped growing
  qint64 lastSize_ = 0;                    // currentFile_'s size at the last look
  Scheduler::Clock::time_point lastGrowth_{};  // ... and when it last grew
  bool udpOnly_ = false;                   // the camera refused TCP with a 400, not a 461
  bool soundOnly_ = false;  // the transcoder found no picture in the camera's stream
  bool soundAsPcm_ = false;  // the camera's sound cannot be copied into Matroska as it comes
  bool hasWritten_ = false;                // currentFile_ has grown since task_ started
  std::unique_ptr<RecordingFileObserver> observer_;
  bool overlapAtRollOver_ = true;
  std::shared_ptr<RecordingTask> outgoing_;  // the full file's recorder, until the next one writes
  Scheduler::Clock::time_point rolledAt_{};
  QString currentFile_;
  int currentNumber_ = 0;                  // currentFile_'s number, while it may be given back
  Scheduler::Clock::time_point startedAt_{};
  Backoff restartPauses_;                  // grows with recorders in a row that ended early
  bool pending_ = false;                   // a restart waits for its pause
  int generation_ = 0;                     // tells a stale scheduled restart from the current one
  Failure failure_ = Failure::None;
  QString failureReason_;
  QTimer watch_;                           // runs checkNow() while recording
};

}  // namespace gw
