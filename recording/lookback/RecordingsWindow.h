#pragma once
// The recordings window ("Recordings"): the cameras that have recordings in the recording
// folder, a day of the chosen camera on a timeline (its recordings and the motion events of
// the motion log), a player, and the export of a clip between two marks. Every command is in a
// menu with its key (Space, Left/Right, comma/period, Home/End, +/-, I/O, Ctrl+E, F11 …).
//
// Built once from its window layout ("RecordingsWindow") and kept: hidden and shown again.
// Main thread only; the folder, the files and the motion log are read on workers.
#include <QMainWindow>
#include <functional>
#include <memory>

#include "recording/lookback/ClipCopy.h"
#include "recording/lookback/MotionLog.h"
#include "recording/lookback/RecordingCatalog.h"
#include "recording/lookback/RecordingPlayer.h"

namespace Ui {
class RecordingsWindow;
}

namespace gw {

class MovieView;
class RecordingTimeline;

class RecordingsWindow : public QMainWindow {
  Q_OBJECT

 public:
  struct Options {
    RecordingCatalog::Options catalog;
    QString motionLogPath;  // empty: the program's motion log
    // The camera positions whose motion events belong to a camera (by the name part of its
    // files); empty: the wall's positions whose camera gives its files that name.
    std::function<QSet<int>(const QString& camera)> positionsOf;
    // The recording folder; empty: the settings' (read at each showFor).
    std::function<QString()> folder;
  };

  explicit RecordingsWindow(QWidget* parent = nullptr);
  explicit RecordingsWindow(Options options, QWidget* parent = nullptr);
  ~RecordingsWindow() override;

  // Shows the window on the recording folder, with the camera named `cameraName` (as the
  // settings name it) chosen when it has recordings.
  void showFor(const QString& cameraName = {});

  // The camera chosen (the name part of its files), the day shown.
  QString camera() const { return camera_; }
  void chooseCamera(const QString& camera);
  void chooseDay(QDate day);
  // As a click on the timeline: plays from that moment.
  void playAt(qint64 wallMs);
  // The export of the clip between the marks into `target` (the dialog's part is done);
  // `replace`: the user agreed to replace the file there.
  void exportClip(const QString& target, bool replace);
  // What the window says about the last problem (a damaged file, an export).
  QString message() const;

  RecordingCatalog& catalog() { return *catalog_; }
  RecordingPlayer& player() { return *player_; }
  ClipExport& exporter() { return *export_; }
  MovieView* view() const;
  RecordingTimeline* timeline() const;
  Ui::RecordingsWindow& ui() { return *ui_; }

  // The name part of the files of the camera the settings call `name`.
  static QString cameraPartOf(const QString& name);

 signals:
  void motionRead(const gw::MotionLogRead& result);  // the timeline shows them (tests wait for it)

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void wire();
  void onCatalogChanged();
  void showCamera();
  void showDay();
  void askMotion();
  void onMotion(const MotionLogRead& result);
  void onPosition(qint64 wallMs);
  void onPlayerState();
  void onExport();
  void onExportFinished(const ClipResult& result, const QString& target);
  void setFullScreen(bool on);
  void say(const QString& text);
  void showFolderStatus();
  QSet<int> positionsOf(const QString& camera) const;

  Options options_;
  std::unique_ptr<Ui::RecordingsWindow> ui_;
  std::unique_ptr<RecordingCatalog> catalog_;
  std::unique_ptr<MotionLogReader> motionLog_;
  std::unique_ptr<RecordingPlayer> player_;
  std::unique_ptr<ClipExport> export_;
  QString camera_;
  QString wantedCamera_;         // asked for by showFor before the folder was read
  std::vector<Recording> recordings_;  // the chosen camera's
  MotionLogRead motion_;
  bool fullScreen_ = false;
};

}  // namespace gw
