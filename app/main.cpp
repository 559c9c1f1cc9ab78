#include "app/GridwatchApplicationController.h"
#include "platform/Accessibility.h"
#include "platform/QuitSignals.h"
#include "platform/SessionBus.h"
#include "platform/StallWatch.h"
#include "settings/Common.h"

#include <QApplication>

#include <liveMedia_version.hh>

#include <cstdio>
#include <cstring>
#include <memory>

int main(int argc, char** argv) {
  // Answered before the application object, which needs a display.
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    // The LIVE555 library this process has loaded, which may be newer than the one it was built with.
    std::printf("Gridwatch %s\nLIVE555 %s\n", GRIDWATCH_VERSION, liveMediaLibraryVersionStr);
    return 0;
  }
  // Before anything can ask for a session bus: without one, none is started behind our back.
  gw::preventSessionBusAutolaunch();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("gridwatch"));
  QApplication::setDesktopFileName(QStringLiteral("gridwatch"));
  QApplication::setQuitOnLastWindowClosed(false);
  gw::installAccessibility(gw::Common::getProductName().value_or(QStringLiteral("Gridwatch")));
  gw::startStallWatchFromEnvironment();  // GRIDWATCH_STALL_LOG, for benchmarks
  auto controller = std::make_unique<gw::GridwatchApplicationController>();
  // A logout, a closed terminal or `kill` ends the program as Quit does: recordings are
  // finalized, the setup flag is kept.
  auto quitSignals = std::make_unique<gw::QuitSignals>(
      [&controller](int) { controller->quitWithoutAsking(); });
  controller->awakeFromNib();
  const int status = app.exec();
  // The end, in this order and not left to declaration order: no quit signal reaches a
  // controller being destroyed; the controller takes the windows and every movie with it (each
  // worker joined, its sound closed on the audio thread); the audio thread ends last, with the
  // application object (docs/media-pipeline.md, "The audio thread").
  quitSignals.reset();
  controller.reset();
  return status;
}
