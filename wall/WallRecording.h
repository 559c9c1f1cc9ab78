#pragma once
// Recording and motion alarms of the wall's slots: each slot's Recorder (recording/), made with
// the tiles; starting and stopping them, the timed alarm recording a motion event starts; the
// slots' motion clients and the HTTP connections they share; what a recorder reports, shown on
// its tile (red frame, dashed amber frame with the reason in the tooltip); one message per kind
// of recording failure; opening the recording folder.
//
// It owns the motion clients' network access, the messages and which failures were told, and
// the scheduler that times alarm stops and restart pauses. The recorders and motion clients
// are kept in the descriptors it is handed. It reports when a slot starts or stops recording
// and when a tile shows its recording anew, so the wall can set its record controls and the
// control panel.
//
// Main thread only. Owned by the wall controller (CamsViewController), whose record and alarm
// commands call it; the motion clients call it for alarm recordings (IMotionAlarmTarget).
#include "platform/Scheduler.h"
#include "recording/FreeSpace.h"
#include "recording/MotionDetectionClient.h"
#include "recording/Recorder.h"
#include "settings/WallSlots.h"
#include "wall/CameraDescriptor.h"
#include "wall/MotionSources.h"

#include <QMessageBox>
#include <QObject>
#include <QPointer>

#include <set>

class QNetworkAccessManager;
class QWidget;

namespace gw {

class Movie;
class PacketFeed;
class RecordingFileObserver;

class WallRecording : public QObject, public IMotionAlarmTarget {
  Q_OBJECT
 public:
  explicit WallRecording(SlotTiles tiles, RecorderLauncher& launcher = RecorderLauncher::transcoder(),
                         FreeSpaceSource& freeSpace = FreeSpaceSource::fileSystem());
  ~WallRecording() override;

  // Alarm stops and restart pauses go through this (the main loop unless a test gives
  // another); recorders take the one set when they are made.
  void setScheduler(Scheduler* scheduler) {
    scheduler_ = scheduler;
    sources_.setScheduler(scheduler);
  }
  Scheduler* scheduler() const { return scheduler_; }
  // The window the messages stand over (none: they stand alone).
  void setDialogParent(QWidget* window) { dialogParent_ = window; }

  // Gives slot n's descriptor its recorder and ties what that reports to the tile.
  void makeRecorder(int n, CameraDescriptor* d);

  // Slot n's recording, for a slot with a tile that plays a movie; already recording: it goes on.
  void startRecording(int n);
  void stopRecording(int n);
  // The motion client's alarm: a timed recording of the slot.
  void startAlarmRecording(int n) override;
  // Ends every recorder and lets each finish its file (the program is ending).
  void finishAll();
  // The size watch of slot n's current recording, or null.
  RecordingFileObserver* observer(int n) const;

  // Switches slot n's motion watch on (false: the slot has no tile) or off (false: no such
  // slot). On, it takes motion from the source the camera's settings name ("MotionSourceCam"),
  // or, left open, from its ONVIF events when it has an ONVIF address, from its motion stream
  // when it plays the maker's default stream, and otherwise from the picture. A source that
  // needs the password starts once the keyring has answered for it; a camera without an HTTP
  // port (one added by its stream address alone) has no motion stream to connect to, and its
  // tile says so.
  bool enableAlarm(int n);
  bool disableAlarm(int n);
  // The slot's source of motion was lost; it says so once per loss and reconnects.
  void alarmStreamLost(int n) override;
  // The camera serves no motion stream: a slot whose source was chosen for it looks at the
  // picture instead.
  void alarmStreamRefused(int n, int status) override;
  // The slot's tile plays another movie, or none: motion in the picture follows it, and so do
  // the recording and the seconds kept before an alarm.
  void tileMovieChanged(int n);
  // The packets slot n's recording takes: those of its tile's movie while it plays the
  // camera's main stream, else those of a movie of the main stream received for the recording
  // alone (without a view), kept while the slot records.
  std::shared_ptr<PacketFeed> recordingFeed(int n);
  // An armed slot whose tile plays the camera's main stream keeps the last seconds of it
  // (Common::getPreAlarmSeconds, at most kPreAlarmBytes), which its alarm recording begins with;
  // a slot whose alarm is off keeps none.
  static constexpr std::size_t kPreAlarmBytes = std::size_t(32) << 20;
  void keepSecondsBeforeAlarm(int n);
  // The movie those come from, while the slot records (null otherwise).
  const std::shared_ptr<Movie>& recordingMovie(int n) const { return recordingMovies_[size_t(n - 1)]; }

  struct MotionChoice {
    MotionSource source;
    bool automatic;  // chosen by what the camera offers
  };
  static MotionChoice motionSourceFor(int n);
  // The source slot n's alarm takes motion from while it is on, and why it has none (empty
  // when it has one, or the alarm is off).
  MotionSource motionSource(int n) const;
  QString noMotionSource(int n) const;
  MotionSources& motionSources() { return sources_; }
  // Why slot n's armed alarm gets no events (empty: they come): on its tile, and through
  // recordingStateShown on the control panel.
  void alarmTroubleChanged(int n, const QString& sentence) override;

  // The message about the latest kind of recording failure, while shown, and how many were.
  QMessageBox* alert() const { return alert_; }
  int alertsShown() const { return alertsShown_; }

  // Opens the recording folder in the desktop's file manager.
  static void openRecordingFolder();

 signals:
  void recordingStarted(int n);  // slot n began recording (from idle)
  void recordingStopped(int n);  // and ended (back to idle)
  // Slot n's tile shows its recording or alarm state anew (started, stopped, failed or mended).
  void recordingStateShown(int n);
  // Slot n's tile shows anew where its alarm takes motion from, or that it has no source.
  void motionSourceShown(int n);
  // A motion event started (or prolonged) slot n's alarm recording.
  void alarmRecordingStarted(int n);
  // The user was told that slot n's recording fails, and why (once per kind of failure).
  void recordingFailureTold(int n, const QString& why);

 private:
  void showRecordingState(int n);
  void showMotionSource(int n);
  void tellRecordingFailure(int n);

  const SlotTiles tiles_;
  RecorderLauncher& launcher_;
  FreeSpaceSource& freeSpace_;
  Scheduler* scheduler_ = &Scheduler::mainLoop();
  QNetworkAccessManager* network_ = nullptr;  // the motion clients' HTTP connections; a child
  QPointer<QWidget> dialogParent_;
  MotionSources sources_;  // the alarms on ONVIF events and on the picture
  std::array<MotionChoice, kWallSlots> alarmSource_{};  // of each slot whose alarm is on
  std::array<std::shared_ptr<Movie>, kWallSlots> recordingMovies_{};  // what each recording is fed by
  std::set<int> toldFailures_;  // kinds of recording failure the user was told of
  QPointer<QMessageBox> alert_;
  int alertsShown_ = 0;
};

}  // namespace gw
