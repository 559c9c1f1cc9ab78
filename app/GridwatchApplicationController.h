#pragma once
// The application controller: chooses the first window, sets the main menu's titles, carries
// the menu's actions to the windows, shows the help and About windows, and quits.
#include <QObject>

#include <memory>

class QAction;
class QMenu;
class QMessageBox;

namespace gw {

class AboutViewController;
class CameraList;
class FirstScreen;
class HelpViewController;

class GridwatchApplicationController : public QObject {
  Q_OBJECT
 public:
  GridwatchApplicationController();
  ~GridwatchApplicationController() override;

  // Runs once the main menu exists: chooses the first window, then sets the menu titles.
  void awakeFromNib();

  FirstScreen* firstScreen() const { return firstScreen_.get(); }
  CameraList* cameraList() const { return cameraList_.get(); }
  HelpViewController* helpViewController() const { return helpViewController_.get(); }
  AboutViewController* aboutViewController() const { return aboutViewController_.get(); }
  QMenu* applicationMenu() const { return applicationMenu_.get(); }
  QMenu* helpMenu() const { return helpMenu_.get(); }
  QAction* abtMenuItem() const { return abtMenuItem_; }
  QAction* quitMenuItem() const { return quitMenuItem_; }
  QAction* helpMenuItem() const { return helpMenuItem_; }
  QAction* OneByOne() const { return OneByOne_; }
  // The quit confirmation while it is shown (null otherwise).
  QMessageBox* quitAlert() const { return quitAlert_; }

  // Main-menu actions.
  void showHelpView();
  void showAboutView();
  void onFullScreen();
  void QuitApp();
  void ShowListScreenWnd();
  void OpenViewController();
  void ConnectAll();
  void DisConnectAll();
  void menuItemOneByOnePressed();
  void menuItem2By2Pressed();
  void menuItem3By3Pressed();

  // Records the setup flag from the camera list's row count (also when the wall closes).
  void SetAppFlag();

  // A second start on the same settings asked for this one: its window comes to the front (the
  // wall, or the full-screen tile, the camera list or the welcome window, whichever is shown).
  void bringToFront();

  // The quit alert's end: 1000 is its first button, "Quit".
  void alertDidEnd(int returnCode);
  // Quits as the quit alert's Quit button does, without asking (SIGTERM, SIGINT, SIGHUP).
  void quitWithoutAsking();
  static constexpr int kAlertFirstButtonReturn = 1000;

 private:
  void buildMenus();
  void tellPasswordsAreNotKept();
  void tellSettingsAreNotSaved(const QString& path);
  void tellMotionLogIsNotWritten(const QString& pathAndReason);
  void chooseFirstWindow();
  void setMenuTitles();
  void closeWelcomeWindow();
  CameraList& ensureCameraList();

  std::unique_ptr<QMenu> applicationMenu_;
  std::unique_ptr<QMenu> helpMenu_;
  std::unique_ptr<FirstScreen> firstScreen_;
  std::unique_ptr<CameraList> cameraList_;
  std::unique_ptr<HelpViewController> helpViewController_;
  std::unique_ptr<AboutViewController> aboutViewController_;
  QAction* abtMenuItem_ = nullptr;
  QAction* quitMenuItem_ = nullptr;
  QAction* helpMenuItem_ = nullptr;
  QAction* OneByOne_ = nullptr;
  QMessageBox* quitAlert_ = nullptr;
};

}  // namespace gw
