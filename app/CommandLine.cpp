/*
 * Sorts the arguments into one action and builds the texts for help, version and refusals.
 * readCommandLine() goes from left to right and stops at the first help request or fault, letting
 * Qt's own options through. Sentences pass through text() for translation, and words taken from
 * the command line pass through escapeForTerminal() before they enter a message. The functions
 * only return values; printing and exiting are left to the caller.
 */
#include "app/CommandLine.h"

#include "platform/TerminalText.h"

#include <QCoreApplication>
#include <QtGlobal>

#include <liveMedia_version.hh>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
}

#include <algorithm>
#include <array>
#include <string_view>

namespace gw {
namespace {

// Qt's own options (QGuiApplication's and QApplication's), which the application object takes
// out of the arguments itself; those that take a value take the next argument with them.
constexpr std::array<std::string_view, 15> kQtOptionsWithValue = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qmljsdebugger", "qwindowgeometry",
    "qwindowicon", "qwindowtitle", "display", "geometry", "title", "name", "style", "stylesheet", "session"};
// These take no value, so the argument after one of them is read as an argument in its own right.
constexpr std::array<std::string_view, 6> kQtFlags = {"reverse", "nograb", "dograb", "sync", "widgetcount",
                                                      "testability"};

template <size_t N>
bool among(const std::array<std::string_view, N>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The context must match the one given to QT_TRANSLATE_NOOP at the call sites; when no translation
// is found, the English source comes back.
std::string text(const char* source) { return QCoreApplication::translate("gw::CommandLine", source).toStdString(); }

// FFmpeg packs a version into one integer, with minor and micro in the two low bytes: (60 << 16) |
// (16 << 8) | 100 gives "60.16.100".
std::string libraryVersion(unsigned v) {
  return std::to_string(AV_VERSION_MAJOR(v)) + "." + std::to_string(AV_VERSION_MINOR(v)) + "." +
         std::to_string(AV_VERSION_MICRO(v));
}

}  // namespace

CommandLine readCommandLine(const std::vector<std::string>& arguments) {
  CommandLine result;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& arg = arguments[i];
    if (arg == "-h" || arg == "--help") return {CommandLine::Action::Help, {}};
    if (arg == "-v" || arg == "--version") {
      // Version is only noted and the scan goes on, so a later argument can override it: "-v -h"
      // gives Help, and "-v --bogus" gives a refusal.
      result.action = CommandLine::Action::Version;
      continue;
    }
    if (arg.size() < 2 || arg[0] != '-') {
      return {CommandLine::Action::Refuse, text(QT_TRANSLATE_NOOP("gw::CommandLine", "unexpected argument")) + " '" + escapeForTerminal(arg) + "'"};
    }
    // Qt takes its options with one dash or two, and a value after "=" or as the next argument.
    std::string_view name(arg);
    // "--style" loses two characters and "-style" one. A bare "--" is too short for the first
    // case, so it becomes "-" and is refused as unknown.
    name.remove_prefix(name.size() > 2 && name[1] == '-' ? 2 : 1);
    const size_t equals = name.find('=');
    // Without "=", equals is npos and substr() keeps the whole name; "style=fusion" is cut to
    // "style".
    const std::string_view bare = name.substr(0, equals);
    // A flag written with a value, such as "-sync=1", is not accepted here and falls through to
    // the refusal at the end of the loop.
    if (among(kQtFlags, bare) && equals == std::string_view::npos) continue;
    if (among(kQtOptionsWithValue, bare)) {
      if (equals == std::string_view::npos) {
        if (i + 1 == arguments.size())
          return {CommandLine::Action::Refuse, text(QT_TRANSLATE_NOOP("gw::CommandLine", "option needs a value:")) + " '" + escapeForTerminal(arg) + "'"};
        // The value is skipped unread, so in "-platform --help" the second word is a value and not
        // a request for help.
        ++i;
      }
      continue;
    }
    return {CommandLine::Action::Refuse, text(QT_TRANSLATE_NOOP("gw::CommandLine", "unknown option")) + " '" + escapeForTerminal(arg) + "'"};
  }
  return result;
}

std::string helpText(const std::string& program) {
  const std::string name = escapeForTerminal(program);
  // Option names and column spacing stay outside the translated pieces, so a translation cannot
  // alter them.
  return text(QT_TRANSLATE_NOOP("gw::CommandLine", "Usage:")) + " " + name + " [OPTION]...\n" +
         text(QT_TRANSLATE_NOOP("gw::CommandLine", "Watch and record up to sixteen network cameras from one window.")) + "\n\n" +
         "  -h, --help     " + text(QT_TRANSLATE_NOOP("gw::CommandLine", "show this help and exit")) + "\n" +
         "  -v, --version  " + text(QT_TRANSLATE_NOOP("gw::CommandLine", "show the versions of Gridwatch, LIVE555, FFmpeg and Qt and exit")) + "\n\n" +
         text(QT_TRANSLATE_NOOP("gw::CommandLine", "Qt's own options (-platform, -display, -style, ...) are passed on to Qt.")) + "\n" +
         text(QT_TRANSLATE_NOOP("gw::CommandLine", "Settings are kept in $XDG_CONFIG_HOME/gridwatch/gridwatch.ini (~/.config/gridwatch/gridwatch.ini).")) +
         "\n" +
         text(QT_TRANSLATE_NOOP("gw::CommandLine", "One Gridwatch runs per settings folder: a second start brings the running one to the front.")) + "\n";
}

std::string usageHint(const std::string& program) {
  return text(QT_TRANSLATE_NOOP("gw::CommandLine", "Try")) + " '" + escapeForTerminal(program) + " --help' " + text(QT_TRANSLATE_NOOP("gw::CommandLine", "for more information.")) + "\n";
}

std::string programVersion() { return GRIDWATCH_VERSION; }

std::string versionText() {
  return "Gridwatch " + programVersion() + "\n" +                                     //
         "LIVE555 " + liveMediaLibraryVersionStr + "\n" +                              //
         "FFmpeg " + av_version_info() + " (libavformat " + libraryVersion(avformat_version()) +
         ", libavcodec " + libraryVersion(avcodec_version()) + ")\n" +  //
         "Qt " + qVersion() + "\n";
}

}  // namespace gw
