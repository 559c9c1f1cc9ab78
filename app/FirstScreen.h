#pragma once
// The welcome window ("MainScreen"), shown at start-up while no camera has been listed.
#include <QObject>
#include <QWidget>

class QMenu;

#include <memory>

namespace Ui {
class MainScreen;
}

namespace gw {

class FirstScreen : public QObject {
  Q_OBJECT
 public:
  FirstScreen();
  ~FirstScreen() override;

  QWidget* theWindow() const { return theWindow_.get(); }
  bool isWindowLoaded() const { return theWindow_ != nullptr; }

  void doShowWindowFirstScreen();
  void SetScreenTitle();
  void closeFirstScreen();
  // Menus shared with the other windows, shown in the welcome window's menu bar.
  void setSharedMenus(QMenu* leading, QMenu* trailing);

 signals:
  // The welcome window's button: the camera list should be shown.
  void cameraListRequested();

 public slots:
  // The button: asks for the camera list, then closes this window.
  void showCameraListScreen();

 private:
  void loadWindow();
  std::unique_ptr<QWidget> theWindow_;
  std::unique_ptr<Ui::MainScreen> ui_;
  QMenu* sharedLeadingMenu_ = nullptr;
  QMenu* sharedTrailingMenu_ = nullptr;
};

}  // namespace gw
