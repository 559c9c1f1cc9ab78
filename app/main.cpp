#include "app/CommandLine.h"
#include "app/GridwatchApplicationController.h"
#include "app/SingleInstance.h"
#include "app/Translations.h"
#include "platform/Accessibility.h"
#include "platform/DesktopNotifications.h"
#include "platform/QuitSignals.h"
#include "platform/ResourceFolder.h"
#include "platform/SessionBus.h"
#include "platform/StallWatch.h"
#include "settings/Common.h"

#include <QApplication>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  // Answered before the application object, which needs a display.
  const gw::CommandLine commandLine = gw::readCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  const std::string program = argc > 0 ? std::filesystem::path(argv[0]).filename().string() : "gridwatch";
  switch (commandLine.action) {
    case gw::CommandLine::Action::Help:
      std::fputs(gw::helpText(program).c_str(), stdout);
      return 0;
    case gw::CommandLine::Action::Version:
      std::fputs(gw::versionText().c_str(), stdout);
      return 0;
    case gw::CommandLine::Action::Refuse:
      std::fprintf(stderr, "gridwatch: %s\n", commandLine.complaint.c_str());
      std::fputs(gw::usageHint(program).c_str(), stderr);
      return gw::kExitUsage;
    case gw::CommandLine::Action::Run:
      break;
  }
  // One copy per settings folder; a second start shows the first and ends.
  gw::SingleInstance instance(gw::SingleInstance::defaultSettingsFolder(), gw::SingleInstance::defaultRuntimeFolder());
  switch (instance.claim()) {
    case gw::SingleInstance::Claim::AskedOther:
      std::printf("Gridwatch is already running with these settings (process %lld): its window was brought to the "
                  "front.\n",
                  static_cast<long long>(instance.otherProcess()));
      return 0;
    case gw::SingleInstance::Claim::OtherSilent:
      std::fprintf(stderr,
                   "gridwatch: Gridwatch is already running with these settings (process %lld) but does not "
                   "answer; a second copy would record the same cameras, so none is started.\n",
                   static_cast<long long>(instance.otherProcess()));
      return 1;
    case gw::SingleInstance::Claim::Unavailable:
      std::fprintf(stderr, "gridwatch: the runtime folder cannot hold the lock that keeps a second copy from "
                           "starting; starting anyway.\n");
      break;
    case gw::SingleInstance::Claim::First:
      break;
  }
  // Before anything can ask for a session bus: without one, none is started behind our back.
  gw::preventSessionBusAutolaunch();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("gridwatch"));
  QApplication::setDesktopFileName(QString::fromLatin1(gw::kDesktopFileName));
  QApplication::setQuitOnLastWindowClosed(false);
  gw::loadTranslations(QLocale(), gw::resourcePath(QStringLiteral("translations")));
  gw::installAccessibility(gw::Common::getProductName().value_or(QStringLiteral("Gridwatch")));
  gw::startStallWatchFromEnvironment();  // GRIDWATCH_STALL_LOG, for benchmarks
  auto controller = std::make_unique<gw::GridwatchApplicationController>();
  // A logout, a closed terminal or `kill` ends the program as Quit does: recordings are
  // finalized, the setup flag is kept.
  auto quitSignals = std::make_unique<gw::QuitSignals>(
      [&controller](int) { controller->quitWithoutAsking(); });
  instance.listen();
  QObject::connect(&instance, &gw::SingleInstance::showRequested, controller.get(),
                   &gw::GridwatchApplicationController::bringToFront);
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
