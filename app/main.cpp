#include "app/GridwatchApplicationController.h"
#include "platform/Accessibility.h"
#include "platform/QuitSignals.h"
#include "platform/SessionBus.h"
#include "platform/StallWatch.h"
#include "settings/Common.h"

#include <QApplication>

int main(int argc, char** argv) {
  // Before anything can ask for a session bus: without one, none is started behind our back.
  gw::preventSessionBusAutolaunch();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("gridwatch"));
  QApplication::setDesktopFileName(QStringLiteral("gridwatch"));
  QApplication::setQuitOnLastWindowClosed(false);
  gw::installAccessibility(gw::Common::getProductName().value_or(QStringLiteral("Gridwatch")));
  gw::startStallWatchFromEnvironment();  // GRIDWATCH_STALL_LOG, for benchmarks
  gw::GridwatchApplicationController controller;
  // A logout, a closed terminal or `kill` ends the program as Quit does: recordings are
  // finalized, the setup flag is kept.
  gw::QuitSignals quitSignals([&controller](int) { controller.quitWithoutAsking(); });
  controller.awakeFromNib();
  return app.exec();
}
