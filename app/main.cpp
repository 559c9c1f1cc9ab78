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

namespace {

// What --help, --version or a refused command line prints, and the exit status.
int answerCommandLine(const gw::CommandLine& commandLine, const char* argv0) {
  const std::string program = std::filesystem::path(argv0).filename().string();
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
  return 0;
}

// What a start that is not the settings folder's first copy says, and its exit status.
int tellAboutOtherCopy(gw::SingleInstance::Claim claim, qint64 otherProcess) {
  auto say = [](FILE* to, const char* text, qint64 pid) {
    std::fprintf(to, "%s\n", qPrintable(QCoreApplication::translate("gw::SingleInstance", text).arg(pid)));
  };
  switch (claim) {
    case gw::SingleInstance::Claim::AskedOther:
      say(stdout,
          QT_TRANSLATE_NOOP("gw::SingleInstance",
                            "Gridwatch is already running with these settings (process %1): its window was brought "
                            "to the front."),
          otherProcess);
      return 0;
    case gw::SingleInstance::Claim::OtherSilent:
      say(stderr,
          QT_TRANSLATE_NOOP("gw::SingleInstance",
                            "gridwatch: Gridwatch is already running with these settings (process %1) but does not "
                            "answer; a second copy would record the same cameras, so none is started."),
          otherProcess);
      return 1;
    case gw::SingleInstance::Claim::Unavailable:
      say(stderr,
          QT_TRANSLATE_NOOP("gw::SingleInstance",
                            "gridwatch: the runtime folder cannot hold the lock that keeps a second copy from "
                            "starting; starting anyway."),
          0);
      return 0;
    case gw::SingleInstance::Claim::First:
      break;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Answered before the application object, which needs a display: in the user's language,
  // which a plain core application (no display) is enough to load.
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (gw::readCommandLine(arguments).action != gw::CommandLine::Action::Run) {
    QCoreApplication core(argc, argv);
    gw::loadTranslations(QLocale(), gw::resourcePath(QStringLiteral("translations")));
    return answerCommandLine(gw::readCommandLine(arguments), argc > 0 ? argv[0] : "gridwatch");
  }

  // One copy per settings folder; a second start shows the first and ends.
  gw::SingleInstance instance(gw::SingleInstance::defaultSettingsFolder(), gw::SingleInstance::defaultRuntimeFolder());
  const gw::SingleInstance::Claim claim = instance.claim();
  if (claim == gw::SingleInstance::Claim::Unavailable) {
    tellAboutOtherCopy(claim, 0);  // in English: this copy goes on to make its application object
  } else if (claim != gw::SingleInstance::Claim::First) {
    QCoreApplication core(argc, argv);
    gw::loadTranslations(QLocale(), gw::resourcePath(QStringLiteral("translations")));
    return tellAboutOtherCopy(claim, instance.otherProcess());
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
