#pragma once
// The program's command line, read before anything needs a display: --help and --version are
// answered without one, an option nobody knows is refused with exit status 2, and Qt's own
// options (-platform, -display, -style, …) are left for the application object.
#include <string>
#include <vector>

namespace gw {

struct CommandLine {
  enum class Action { Run, Help, Version, Refuse };
  Action action = Action::Run;
  // For Refuse: what was wrong, safe to print on a terminal.
  std::string complaint;
};

// Reads the arguments after the program's name.
CommandLine readCommandLine(const std::vector<std::string>& arguments);

// What --help prints; `program` is the name it was started by.
std::string helpText(const std::string& program);
// The line after a refusal that says where to read more.
std::string usageHint(const std::string& program);
// What --version prints: Gridwatch's version and those of the LIVE555, FFmpeg and Qt libraries
// this process has loaded (which may be newer than the ones it was built with).
std::string versionText();
// Gridwatch's own version ("0.1.0").
std::string programVersion();

// The exit statuses of the command line.
constexpr int kExitUsage = 2;

}  // namespace gw
