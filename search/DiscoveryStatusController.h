#pragma once
// The small progress window shown while a camera search runs. The user cannot close it: it
// goes when the search ends. Its busy bar animates while it is shown. Main thread only.
#include <QObject>

#include <memory>

class QDialog;
class QProgressBar;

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
  // The window's close request (title bar, Escape): refused.
  bool windowShouldClose();
  bool IsDiscoveryContinue() const { return isDiscoveryContinue_; }

  QDialog* discoveryStatusWindow();
  QProgressBar* progressbar();
  bool isWindowLoaded() const { return window_ != nullptr; }

 private:
  void loadWindow();

  std::unique_ptr<QDialog> window_;
  std::unique_ptr<Ui::DiscoveryStatus> ui_;
  bool isDiscoveryContinue_ = false;
};

}  // namespace gw
