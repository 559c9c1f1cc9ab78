// How the program starts, as a user starts it from a terminal or a second time from the menu:
// the command line answered without a display, one copy per settings folder (a second start
// brings the first to the front and ends; another settings folder runs a copy of its own; a
// copy that died leaves nothing in the way).
#include "Processes.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include <sys/wait.h>

using namespace gw::test;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

bool exitedWith(int status, int code) { return WIFEXITED(status) && WEXITSTATUS(status) == code; }

// The program with `arguments` and nothing that could stand in for a display; its standard
// output and error together.
RunResult runWithoutDisplay(const std::vector<std::string>& arguments, const Env& more = {}) {
  std::vector<std::string> argv = {"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM",
                                   "/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1", env("GW_PROGRAM")};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return run(argv, more, 30s);
}

TEST(CommandLine, AnswersWithoutADisplay) {
  struct Case {
    std::vector<std::string> arguments;
    int exitCode;
    std::vector<std::string> said;  // each appears in the output
  };
  const std::vector<Case> cases = {
      {{"--help"}, 0, {"Usage: gridwatch [OPTION]...", "--version", "--help"}},
      {{"-h"}, 0, {"Usage: gridwatch"}},
      {{"--version"}, 0, {"Gridwatch " + env("GW_VERSION") + "\n", "LIVE555 " + env("GW_LIVE555_VERSION") + "\n",
                          "FFmpeg ", "libavformat ", "Qt 6."}},
      {{"-v"}, 0, {"Gridwatch " + env("GW_VERSION") + "\n"}},
      {{"--bogus"}, 2, {"unknown option '--bogus'", "gridwatch --help"}},
      {{"--version", "--bogus"}, 2, {"unknown option '--bogus'"}},
      {{"somefile"}, 2, {"unexpected argument 'somefile'"}},
      // What comes from the command line reaches the terminal escaped.
      {{"--\x1b]0;title\x07"}, 2, {"unknown option '--\\x1b]0;title\\x07'"}},
      {{"-platform"}, 2, {"option needs a value"}},
  };
  for (const Case& c : cases) {
    const RunResult r = runWithoutDisplay(c.arguments);
    const std::string what = c.arguments[0];
    EXPECT_TRUE(exitedWith(r.status, c.exitCode)) << what << ": wait status " << r.status << ", output:\n" << r.out;
    for (const std::string& text : c.said) EXPECT_NE(r.out.find(text), std::string::npos) << what << ":\n" << r.out;
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << what << ": an escape reached the terminal";
  }
  // The help speaks the user's language when there is a translation for it (the tests' own).
  const Env german{{"LANG", "de_DE.UTF-8"}, {"LC_ALL", "de_DE.UTF-8"}, {"GRIDWATCH_RESOURCES", env("GW_TEST_RESOURCES")}};
  const RunResult help = runWithoutDisplay({"--help"}, german);
  EXPECT_NE(help.out.find("diese Hilfe zeigen und beenden"), std::string::npos) << help.out;
  // The version's first line is the program's, alone on it, for scripts that read it.
  const RunResult version = runWithoutDisplay({"--version"});
  EXPECT_EQ(version.out.substr(0, version.out.find('\n')), "Gridwatch " + env("GW_VERSION"));
}

// Copies of the program on one private X server; the wall opens at start with no camera.
class Copies : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = env("HOME");
    writeSettings(env("XDG_CONFIG_HOME"));
    xvfb_ = std::make_unique<XvfbServer>(home_ + "/xvfb.log");
    ASSERT_TRUE(xvfb_->ok()) << "Xvfb did not start";
  }

  static void writeSettings(const std::string& configHome) {
    fs::create_directories(configHome + "/gridwatch");
    std::ofstream(configHome + "/gridwatch/gridwatch.ini") << "[General]\nappSetupFlag=SET\n";
  }

  Env programEnv(const std::string& configHome) const {
    Env e{{"DISPLAY", xvfb_->display()}, {"QT_QPA_PLATFORM", "xcb"}, {"XDG_CONFIG_HOME", configHome}};
    if (env("LSAN_OPTIONS").empty())
      e["LSAN_OPTIONS"] = "suppressions=" + env("GRIDWATCH_SOURCE_DIR") + "/tests/support/lsan.supp";
    return e;
  }
  std::unique_ptr<ChildProcess> start(const std::string& name, const std::string& configHome) {
    return std::make_unique<ChildProcess>(std::vector<std::string>{env("GW_PROGRAM")}, programEnv(configHome),
                                          home_ + "/" + name + ".out", home_ + "/" + name + ".err");
  }
  std::string log(const std::string& name) { return tail(readFile(home_ + "/" + name + ".err")); }
  std::string focusedWindowName() {
    const RunResult focus = xdotool(xvfb_->display(), {"getwindowfocus", "getwindowname"}, 10s);
    std::string name = focus.out;
    while (!name.empty() && name.back() == '\n') name.pop_back();
    return name;
  }

  std::string home_;
  std::unique_ptr<XvfbServer> xvfb_;
};

TEST_F(Copies, SecondStartOnTheSameSettingsShowsTheFirstAndEnds) {
  auto first = start("first", env("XDG_CONFIG_HOME"));
  const std::string wall = findWindow(xvfb_->display(), "^Kelvo Gridwatch$", 60s);
  ASSERT_FALSE(wall.empty()) << "no wall window\n" << log("first");
  // Another window takes the keyboard: the camera list.
  xdotool(xvfb_->display(), {"windowfocus", "--sync", wall});
  xdotool(xvfb_->display(), {"key", "ctrl+l"});
  ASSERT_TRUE(waitFor([&] { return focusedWindowName() != "Kelvo Gridwatch"; }, 10s)) << focusedWindowName();

  auto second = start("second", env("XDG_CONFIG_HOME"));
  const std::optional<int> status = second->waitExit(30s);
  ASSERT_TRUE(status) << "the second copy kept running\n" << log("second");
  EXPECT_TRUE(exitedWith(*status, 0)) << "wait status " << *status << "\n" << log("second");
  EXPECT_NE(readFile(home_ + "/second.out").find("already running"), std::string::npos) << readFile(home_ + "/second.out");
  EXPECT_TRUE(waitFor([&] { return focusedWindowName() == "Kelvo Gridwatch"; }, 10s))
      << "the running wall did not come to the front: " << focusedWindowName();
  EXPECT_TRUE(first->running()) << log("first");
}

TEST_F(Copies, AnotherSettingsFolderRunsItsOwnCopy) {
  auto first = start("first", env("XDG_CONFIG_HOME"));
  ASSERT_FALSE(findWindow(xvfb_->display(), "^Kelvo Gridwatch$", 60s).empty()) << log("first");
  const std::string otherConfig = home_ + "/other-config";
  writeSettings(otherConfig);
  auto other = start("other", otherConfig);
  EXPECT_FALSE(other->waitExit(8s)) << "the copy on other settings ended\n" << log("other");
  EXPECT_TRUE(first->running()) << log("first");
}

TEST_F(Copies, ACopyThatDiedLeavesNothingInTheWay) {
  auto first = start("first", env("XDG_CONFIG_HOME"));
  ASSERT_FALSE(findWindow(xvfb_->display(), "^Kelvo Gridwatch$", 60s).empty()) << log("first");
  ::kill(first->pid(), SIGKILL);
  ASSERT_TRUE(first->waitExit(10s));
  auto next = start("next", env("XDG_CONFIG_HOME"));
  EXPECT_FALSE(next->waitExit(8s)) << "the next start ended: the dead copy's lock was in the way\n" << log("next");
  EXPECT_TRUE(next->running());
}

}  // namespace
