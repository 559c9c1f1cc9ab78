#pragma once
// The welcome window ("MainScreen"), shown at start-up while no camera has been listed.
#include <QObject>
#include <QWidget>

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

 public slots:
  void showCameraListScreen();

 private:
  void loadWindow();
  std::unique_ptr<QWidget> theWindow_;
  std::unique_ptr<Ui::MainScreen> ui_;
};

}  // namespace gw
