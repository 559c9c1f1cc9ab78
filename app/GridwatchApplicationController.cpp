#include "app/GridwatchApplicationController.h"

#include "app/FirstScreen.h"
#include "platform/DiagnosticLog.h"
#include "settings/Common.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>

namespace gw {

GridwatchApplicationController::GridwatchApplicationController() { buildMainMenu(); }

GridwatchApplicationController::~GridwatchApplicationController() = default;

void GridwatchApplicationController::buildMainMenu() {
  mainMenu_ = std::make_unique<QMenuBar>();
  QMenu* app = mainMenu_->addMenu(tr("&Gridwatch"));
  abtMenuItem_ = app->addAction(tr("About"));
  abtMenuItem_->setToolTip(tr("Show the About window"));
  app->addSeparator();
  quitMenuItem_ = app->addAction(tr("Quit"));
  quitMenuItem_->setShortcut(QKeySequence::Quit);
  quitMenuItem_->setToolTip(tr("Quit the program"));
  connect(quitMenuItem_, &QAction::triggered, qApp, &QApplication::quit);
  QMenu* help = mainMenu_->addMenu(tr("&Help"));
  helpMenuItem_ = help->addAction(tr("Help"));
  helpMenuItem_->setShortcut(QKeySequence::HelpContents);
  helpMenuItem_->setToolTip(tr("Show the help window"));
}

void GridwatchApplicationController::awakeFromNib() {
  chooseFirstWindow();
  setMenuTitles();
}

void GridwatchApplicationController::chooseFirstWindow() {
  if (!firstScreen_) firstScreen_ = std::make_unique<FirstScreen>();
  firstScreen_->doShowWindowFirstScreen();
  firstScreen_->SetScreenTitle();
}

void GridwatchApplicationController::setMenuTitles() {
  const QString company = Common::getCompanyName().value_or(QString());
  abtMenuItem_->setText(QStringLiteral("About  ") + company);
  quitMenuItem_->setText(QStringLiteral("Quit ") + company);
  helpMenuItem_->setText(QStringLiteral("Help  ") + company);
}

}  // namespace gw
