#include "app/GridwatchApplicationController.h"
#include "platform/Accessibility.h"
#include "platform/StallWatch.h"
#include "settings/Common.h"

#include <QApplication>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("gridwatch"));
  QApplication::setDesktopFileName(QStringLiteral("gridwatch"));
  QApplication::setQuitOnLastWindowClosed(false);
  gw::installAccessibility(gw::Common::getProductName().value_or(QStringLiteral("Gridwatch")));
  gw::startStallWatchFromEnvironment();  // GRIDWATCH_STALL_LOG, for benchmarks
  gw::GridwatchApplicationController controller;
  controller.awakeFromNib();
  return app.exec();
}
