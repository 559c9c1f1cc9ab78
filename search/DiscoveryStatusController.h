#pragma once
// The small progress window shown while a camera search runs; its busy bar animates while it
// is shown. Its Cancel button, Escape and the window's close control all ask for the search to
// end now (cancelRequested): the window goes when the search has ended, at once. Main thread
// only.
#include <QObject>

#include <memory>

class QDialog;
class QProgressBar;
class QPushButton;

namespace Ui {
class DiscoveryStatus;
}

namespace gw {

class DiscoveryStatusController : public QObject {
  Q_OBJECT
 public:
  DiscoveryStatusController();
  ~DiscoveryStatusController() override;

  void showDiscoveryWindow();
  void closeDiscoveryWindow();
  // The window's close request (title bar, Escape): refused, and the search asked to end, which
  // then closes the window.
  bool windowShouldClose();
  bool IsDiscoveryContinue() const { return isDiscoveryContinue_; }

  QDialog* discoveryStatusWindow();
  QProgressBar* progressbar();
  QPushButton* cancelButton();
  bool isWindowLoaded() const { return window_ != nullptr; }

 signals:
  void cancelRequested();

 private:
  void loadWindow();

  std::unique_ptr<QDialog> window_;
  std::unique_ptr<Ui::DiscoveryStatus> ui_;
  bool isDiscoveryContinue_ = false;
};

}  // namespace gw
