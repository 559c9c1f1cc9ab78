/*
 * Builds the help dialog on first use and sends its three page buttons through openPage. openPage
 * and panelTitle are static because the About panel uses them too, so they must not depend on this
 * dialog having been built.
 */
#include "app/HelpViewController.h"

#include "platform/DiagnosticLog.h"
#include "ui_HelpView.h"

#include <QDesktopServices>
#include <QDialog>
#include <QUrl>

namespace gw {

HelpViewController::HelpViewController() = default;
HelpViewController::~HelpViewController() = default;

void HelpViewController::loadWindow() {
  if (panel_) return;
  panel_ = std::make_unique<QDialog>();
  ui_ = std::make_unique<Ui::HelpView>();
  ui_->setupUi(panel_.get());
  // The About dialog carries the same object name, so a lookup by name alone cannot tell the two
  // apart.
  panel_->setObjectName(QStringLiteral("aboutPanel"));
  connect(ui_->btnOk, &QPushButton::clicked, this, &HelpViewController::btnOkPressed);
  connect(ui_->btnKnowledgeBas, &QPushButton::clicked, this, &HelpViewController::btnKnowledgeBasPressed);
  connect(ui_->btnForum, &QPushButton::clicked, this, &HelpViewController::btnForumPressed);
  connect(ui_->btnSupportCentre, &QPushButton::clicked, this, &HelpViewController::btnSupportCentrePressed);
}

QDialog* HelpViewController::aboutPanel() {
  loadWindow();
  return panel_.get();
}

// Builds the dialog first, so the reference is never to a null form; it stays valid as long as
// this controller.
const Ui::HelpView& HelpViewController::ui() {
  loadWindow();
  return *ui_;
}

QString HelpViewController::panelTitle() {
  // A missing name counts as empty but the space stays: without a company name the title starts
  // with a space.
  return Common::getCompanyName().value_or(QString()) + QLatin1Char(' ') + Common::getProductName().value_or(QString());
}

void HelpViewController::doShowWindow() {
  loadWindow();
  panel_->show();
  panel_->raise();
  panel_->activateWindow();
  panel_->setWindowTitle(panelTitle());
}

void HelpViewController::btnOkPressed() {
  if (panel_) panel_->close();
}

void HelpViewController::btnKnowledgeBasPressed() { openPage(Common::MakerPage::KnowledgeBase); }
void HelpViewController::btnForumPressed() { openPage(Common::MakerPage::Forum); }
void HelpViewController::btnSupportCentrePressed() { openPage(Common::MakerPage::SupportCentre); }

void HelpViewController::openPage(Common::MakerPage page) {
  const QUrl url(Common::getMakerPageAddress(page));
  logLine(QDesktopServices::openUrl(url) ? QStringLiteral("Opened successfully.") : QStringLiteral("Failed to open URL."));
}

}  // namespace gw
