/*
 * Builds the About dialog from its form when it is first needed, keeps it, and sends its link
 * buttons to web pages. Showing the dialog and asking for its widgets both go through
 * loadWindow(), so callers need no set-up call first. The dialog owns the widgets, and ui_ only
 * points at them. The window title and the opening of pages come from HelpViewController.
 */
#include "app/AboutViewController.h"

#include "app/CommandLine.h"
#include "app/HelpViewController.h"
#include "platform/Accessibility.h"
#include "platform/ResourceFolder.h"
#include "ui_AboutView.h"

#include <QDialog>
#include <QIcon>

namespace gw {

AboutViewController::AboutViewController() = default;
// Defined here, where QDialog and Ui::AboutView are complete types: unique_ptr could not delete
// them from the header, which only forward-declares them.
AboutViewController::~AboutViewController() = default;

void AboutViewController::loadWindow() {
  // A second pass would replace the dialog and leave pointers handed out earlier dangling.
  if (panel_) return;
  panel_ = std::make_unique<QDialog>();
  ui_ = std::make_unique<Ui::AboutView>();
  ui_->setupUi(panel_.get());
  panel_->setObjectName(QStringLiteral("aboutPanel"));
  ui_->versionText->setText(tr("Version %1").arg(QString::fromStdString(programVersion())));
  exposeStatusText(ui_->versionText, tr("Version"));
  ui_->aboutIcon->setPixmap(QPixmap(resourcePath(QStringLiteral("about_logo.png"))));
  ui_->faceBookLink->setIcon(QIcon(resourcePath(QStringLiteral("facebook_regular.png"))));
  ui_->TwitterLink->setIcon(QIcon(resourcePath(QStringLiteral("twitter_regular.png"))));
  connect(ui_->btnOk, &QPushButton::clicked, this, &AboutViewController::btnOkPressed);
  connect(ui_->btnFindOut, &QPushButton::clicked, this, &AboutViewController::btnFindOutPressed);
  connect(ui_->faceBookLink, &QPushButton::clicked, this, &AboutViewController::btnFaceBookPressed);
  connect(ui_->TwitterLink, &QPushButton::clicked, this, &AboutViewController::btnTwitterPressed);
}

QDialog* AboutViewController::aboutPanel() {
  loadWindow();
  return panel_.get();
}
QPushButton* AboutViewController::TwitterLink() {
  loadWindow();
  return ui_->TwitterLink;
}
QPushButton* AboutViewController::faceBookLink() {
  loadWindow();
  return ui_->faceBookLink;
}

void AboutViewController::doShowWindow() {
  loadWindow();
  panel_->show();
  panel_->raise();
  panel_->activateWindow();
  // Set at every showing, so the title follows the current company and product names.
  panel_->setWindowTitle(HelpViewController::panelTitle());
}

void AboutViewController::btnOkPressed() {
  // Closing only hides the dialog, which is not set to delete itself, so panel_ stays valid for
  // the next showing.
  if (panel_) panel_->close();
}

void AboutViewController::btnFindOutPressed() { HelpViewController::openPage(Common::MakerPage::Home); }
void AboutViewController::btnFaceBookPressed() { HelpViewController::openPage(Common::MakerPage::Facebook); }
void AboutViewController::btnTwitterPressed() { HelpViewController::openPage(Common::MakerPage::Twitter); }

}  // namespace gw
