#pragma once
// The snapshot window: takes one still picture of a camera, shows it, or what went wrong when
// there is no picture, and saves it as PNG or JPEG under a name the user chooses. The picture is
// the next key picture of the camera's main stream: from the packets a movie already receives
// while one plays it (FeedSnapshot; the wall hands in where that movie is), else from the
// transcoder on a connection of its own.
//
// Main thread only (the snapshot process reports its end there). One controller per program,
// made by the wall on first use.
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

class QFileDialog;
class QMessageBox;
class QTemporaryDir;

namespace Ui {
class SnapShotView;
}

namespace gw {

class ChildProcess;
class FeedSnapshot;
class Movie;
class PanelWindow;
struct StreamAddress;

class SnapShotViewController : public QObject {
  Q_OBJECT
 public:
  // How long a snapshot may take: connecting, then waiting for the camera's next key frame
  // (cameras send one every 1 to 20 seconds).
  static constexpr std::chrono::milliseconds kDefaultTimeLimit{25000};

  SnapShotViewController();
  ~SnapShotViewController() override;

  void doShowWindow();
  void getSnapShot(int slot);
  void btnSavePressed();
  void btnCancelPressed();
  // The window is closing, whichever way: windowClosing is emitted.
  void closeWin();

  // The path a picture chosen as `chosen` is written to: the name itself when it ends in
  // ".png", ".jpg" or ".jpeg" (any case), else the name with ".jpg" appended.
  static QString savePathFor(const QString& chosen);
  // Writes `picture` to `path` as PNG for ".png", else as JPEG (the encoders' defaults),
  // replacing any file there in one step. False, with the reason in `error`, when it cannot.
  static bool writePicture(const QImage& picture, const QString& path, QString* error);

  void setTimeLimit(std::chrono::milliseconds limit) { timeLimit_ = limit; }
  // The movie that receives slot n's main stream now; null: the transcoder connects on its own.
  using MovieSource = std::function<std::shared_ptr<Movie>(int slot)>;
  void setMovieSource(MovieSource source) { movieSource_ = std::move(source); }

  bool isWindowLoaded() const { return window_ != nullptr; }
  PanelWindow* snapShotPanel() const { return window_.get(); }
  const Ui::SnapShotView& ui() const { return *ui_; }
  const QImage& picture() const { return picture_; }  // what snapView shows (null: nothing)
  const QString& errorText() const { return error_; }  // why there is no picture (empty: none)
  bool isTaking() const { return task_ != nullptr || fromFeed_ != nullptr || waitingForAddress_; }
  // Whether the running snapshot takes its picture from a received stream.
  bool takesFromFeed() const { return fromFeed_ != nullptr; }
  qint64 processId() const;       // the running snapshot process (0: none)
  QString picturePath() const;    // where the running snapshot process writes (empty: none)
  QFileDialog* savePanel() const;
  QMessageBox* saveAlert() const;  // the open "not saved" alert, if any

 signals:
  // The window closes; the wall that opened it gives its snapshot button the regular image.
  void windowClosing();

 private:
  void loadWindow();
  void showPicture(const QImage& picture);
  void showError(const QString& text);
  void startTaking(const StreamAddress& address);
  void launchTaking();
  // The running snapshot process ended (ChildProcess::ended).
  void checkATaskStatus(int status, const QStringList& lastWords);
  void finishTaking();
  QString timeLimitText() const;
  void abandonRunningSnapshot();
  void saveChosen(const QString& path);

  // All fields: main thread.
  std::unique_ptr<PanelWindow> window_;
  std::unique_ptr<Ui::SnapShotView> ui_;
  std::shared_ptr<ChildProcess> task_;           // the snapshot process while it runs
  MovieSource movieSource_;
  std::unique_ptr<FeedSnapshot> fromFeed_;       // the snapshot from received packets while it runs
  std::unique_ptr<QTemporaryDir> pictureDir_;    // owner-only folder of the running snapshot
  QTimer timeLimitTimer_;
  std::chrono::milliseconds timeLimit_ = kDefaultTimeLimit;
  bool timedOut_ = false;
  bool waitingForAddress_ = false;  // for the keyring's answer before the process starts
  quint64 generation_ = 0;          // which snapshot a late keyring answer belongs to
  // The running snapshot's address with its credentials (in memory only), kept for a second
  // attempt over UDP alone when the camera refuses TCP with a 400; cleared at its end.
  QString address_;
  bool udpOnly_ = false;
  QImage picture_;
  QString error_;
  QPointer<QFileDialog> savePanel_;
  QPointer<QMessageBox> saveAlert_;
};

}  // namespace gw
