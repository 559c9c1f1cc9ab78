#pragma once
// The application controller: chooses the first window, sets the main menu's titles, carries
// the menu's actions and the program's notifications to the windows, and quits.
#include <QObject>

#include <memory>

class QMenuBar;
class QAction;

namespace gw {

class FirstScreen;

class GridwatchApplicationController : public QObject {
  Q_OBJECT
 public:
  GridwatchApplicationController();
  ~GridwatchApplicationController() override;

  // Runs once the main menu exists: chooses the first window, then sets the menu titles.
  void awakeFromNib();

  FirstScreen* firstScreen() const { return firstScreen_.get(); }
  QMenuBar* mainMenu() const { return mainMenu_.get(); }
  QAction* abtMenuItem() const { return abtMenuItem_; }
  QAction* quitMenuItem() const { return quitMenuItem_; }
  QAction* helpMenuItem() const { return helpMenuItem_; }

 private:
  void buildMainMenu();
  void chooseFirstWindow();
  void setMenuTitles();

  std::unique_ptr<FirstScreen> firstScreen_;
  std::unique_ptr<QMenuBar> mainMenu_;
  QAction* abtMenuItem_ = nullptr;
  QAction* quitMenuItem_ = nullptr;
  QAction* helpMenuItem_ = nullptr;
};

}  // namespace gw
