#include "search/DiscoveryStatusController.h"

#include "settings/Common.h"
#include "ui_DiscoveryStatus.h"

#include <QCloseEvent>
#include <QDialog>
#include <QFontMetrics>
#include <QPushButton>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace gw {

namespace {

// A dialog whose close requests (title bar, Escape) are put to its controller.
class StatusDialog : public QDialog {
 public:
  explicit StatusDialog(DiscoveryStatusController* owner)
      : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), owner_(owner) {}
  void allowClose(bool allow) { closing_ = allow; }

 protected:
  void closeEvent(QCloseEvent* event) override {
    if (closing_ || owner_->windowShouldClose())
      event->accept();
    else
      event->ignore();
  }
  // Escape reaches a dialog through reject, not closeEvent, so both need the same question.
  void reject() override {
    if (closing_ || owner_->windowShouldClose()) QDialog::reject();
  }

 private:
  DiscoveryStatusController* owner_;
  bool closing_ = false;
};

}  // namespace

DiscoveryStatusController::DiscoveryStatusController() = default;
DiscoveryStatusController::~DiscoveryStatusController() = default;

void DiscoveryStatusController::loadWindow() {
  if (window_) return;
  window_ = std::make_unique<StatusDialog>(this);
  ui_ = std::make_unique<Ui::DiscoveryStatus>();
  ui_->setupUi(window_.get());
  window_->setObjectName(QStringLiteral("discoveryStatusWindow"));
  connect(ui_->cancelButton, &QPushButton::clicked, this, &DiscoveryStatusController::cancelRequested);
}

QPushButton* DiscoveryStatusController::cancelButton() {
  loadWindow();
  return ui_->cancelButton;
}

QDialog* DiscoveryStatusController::discoveryStatusWindow() {
  loadWindow();
  return window_.get();
}

QProgressBar* DiscoveryStatusController::progressbar() {
  loadWindow();
  return ui_->progressbar;
}

void DiscoveryStatusController::showDiscoveryWindow() {
  loadWindow();
  window_->setWindowTitle(tr("Searching for %1").arg(Common::getCompanyName().value_or(QString())));
  // Wide enough for the whole title in the title bar, whose font may be larger and bold, beside
  // the window manager's buttons; the wrapping text alone would make the window narrower.
  QFont titleFont = window_->font();
  titleFont.setBold(true);
  const int titleWidth = QFontMetrics(titleFont).horizontalAdvance(window_->windowTitle());
  window_->setMinimumWidth(std::max(360, titleWidth * 5 / 4 + 160));
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    window_->adjustSize();
    window_->move(area.center() - window_->rect().center());
  }
  ui_->cancelButton->setFocus();
  // An indefinite range makes the bar animate on its own while it is shown.
  ui_->progressbar->setRange(0, 0);
  window_->show();
  window_->raise();
  window_->activateWindow();
}

void DiscoveryStatusController::closeDiscoveryWindow() {
  isDiscoveryContinue_ = false;
  if (!window_) return;
  ui_->progressbar->setRange(0, 1);  // a fixed range stops the animation
  // loadWindow creates the window as a StatusDialog, which is what makes this downcast valid.
  auto* dialog = static_cast<StatusDialog*>(window_.get());
  dialog->allowClose(true);
  window_->hide();
  // The hidden dialog is kept for the next search, so closing must again be put to the controller.
  dialog->allowClose(false);
}

bool DiscoveryStatusController::windowShouldClose() {
  isDiscoveryContinue_ = false;
  emit cancelRequested();
  return false;
}

}  // namespace gw
