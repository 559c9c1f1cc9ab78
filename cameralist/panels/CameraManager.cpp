/*
 * Joins the camera search and the table of stored cameras in one dialog and passes the search's
 * add request on as its own signal. Both pages exist from construction, while the dialog waits for
 * the first call that needs it. Closing ends in closeWin(), which hides the dialog.
 */
#include "cameralist/panels/CameraManager.h"

#include "cameralist/panels/TableSource.h"
#include "platform/WindowCloseWatch.h"
#include "search/SearchCamera.h"
#include "ui_CameraManagerController.h"

#include <QDialog>

namespace gw {

CameraManager::CameraManager()
    : searchCamera_(std::make_unique<SearchCamera>()), tableSource_(std::make_unique<TableSource>()) {
  connect(searchCamera_.get(), &SearchCamera::addCameraRequested, this, &CameraManager::addCameraRequested);
}

// The pointer is null when a parent window has already deleted the panel, and deleting null does
// nothing.
CameraManager::~CameraManager() { delete panel_.data(); }

void CameraManager::loadWindow() {
  if (panel_) return;
  panel_ = new QDialog();
  ui_ = std::make_unique<Ui::CameraManagerController>();
  ui_->setupUi(panel_.data());
  panel_->setObjectName(QStringLiteral("cameraConfigPanel"));
  ui_->searchPageLayout->addWidget(searchCamera_->view());
  ui_->storedPageLayout->addWidget(tableSource_->view());
  searchCamera_->setCameraConfigPanel(panel_.data());
  connect(ui_->btnClose, &QPushButton::clicked, panel_.data(), &QDialog::close);
  // Escape and the title bar close the panel through the same path as the button.
  connect(panel_.data(), &QDialog::rejected, this, [this] { closeWin(); });
  connect(new WindowCloseWatch(panel_.data()), &WindowCloseWatch::windowWillClose, this, [this] { closeWin(); });
}

QDialog* CameraManager::ConfigPanel() {
  loadWindow();
  return panel_.data();
}

const Ui::CameraManagerController& CameraManager::ui() {
  loadWindow();
  return *ui_;
}

void CameraManager::doShowWindow() {
  loadWindow();
  panel_->setWindowModality(Qt::NonModal);
  panel_->show();
  panel_->raise();
  panel_->activateWindow();
}

void CameraManager::beginSheet(QWidget* window) {
  loadWindow();
  if (window && panel_->parentWidget() != window) {
    // Qt::Dialog keeps the panel a window of its own; without it the panel would be embedded in
    // its new parent.
    panel_->setParent(window, panel_->windowFlags() | Qt::Dialog);
  }
  panel_->setWindowModality(Qt::WindowModal);
  panel_->show();
  panel_->raise();
  panel_->activateWindow();
}

void CameraManager::closeWin() {
  // There is no nested modal loop to stop: sheets here are window-modal dialogs.
  if (!panel_ || closing_) return;
  // A close notification that arrives while the panel is being hidden finds the flag set and
  // returns at once.
  closing_ = true;
  panel_->hide();
  // Replaces the rejected result that Escape leaves, so result() reads 1 after that too.
  panel_->setResult(1);
  closing_ = false;
}

}  // namespace gw
