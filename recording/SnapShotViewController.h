#pragma once
// The snapshot window: takes one still picture of a camera with the transcoder (its own
// stream connection, not the wall's live view), shows it when the process has ended, and
// saves it as JPEG under a name the user chooses.
//
// Main thread only (the process's end is delivered there). One controller per process, made
// by the wall on first use.
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QFileDialog;
class QProcess;

namespace Ui {
class SnapShotView;
}

namespace gw {

class PanelWindow;
struct Notification;

// The window that asked for the snapshot and wants to hear when it closes.
class ISnapShotViewDelegate {
 public:
  virtual ~ISnapShotViewDelegate() = default;
  virtual void closeSnapShotWindow() = 0;
};

class SnapShotViewController : public QObject {
  Q_OBJECT
 public:
  SnapShotViewController();
  ~SnapShotViewController() override;

  ISnapShotViewDelegate* controller() const { return controller_; }
  void setController(ISnapShotViewDelegate* controller) { controller_ = controller; }

  void doShowWindow();
  void getSnapShot(int slot);
  void checkATaskStatus(const Notification& note);
  void btnSavePressed();
  void btnCancelPressed();
  void closeWin(const Notification& note);

  // "snap.png" in the home folder: every snapshot overwrites it; it is never deleted.
  static QString temporaryPicturePath();
  // Writes `picture` as JPEG (the encoder's defaults) to `path`, replacing any file there in
  // one step. False, with a diagnostic line, when it cannot.
  static bool writeJpeg(const QImage& picture, const QString& path);

  bool isWindowLoaded() const { return window_ != nullptr; }
  PanelWindow* snapShotPanel() const { return window_.get(); }
  const Ui::SnapShotView& ui() const { return *ui_; }
  const QImage& picture() const { return picture_; }  // what snapView shows (null: nothing)
  bool isTaking() const { return task_ != nullptr; }
  QFileDialog* savePanel() const;

 private:
  void loadWindow();
  void showPicture(const QImage& picture);
  void saveChosen(const QString& path);

  std::unique_ptr<PanelWindow> window_;
  std::unique_ptr<Ui::SnapShotView> ui_;
  ISnapShotViewDelegate* controller_ = nullptr;  // not owned
  std::shared_ptr<QProcess> task_;               // the snapshot process while it runs
  QImage picture_;
  QPointer<QFileDialog> savePanel_;
};

}  // namespace gw
