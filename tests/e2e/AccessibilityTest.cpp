// The control panel driven as a screen reader drives it: the real program on its own X server,
// its controls found by name on the accessibility bus and worked through their accessibility
// actions only (no mouse, no keys), against the camera simulator and the real recorder.
#include "Processes.h"

#include "CamsimProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <algorithm>
#include <cstdio>
#include <sys/wait.h>
#include <vector>

using namespace gw::test;
using namespace std::chrono_literals;

namespace {

const char* kApplication = "Gridwatch";

class ScreenReaderSession : public ::testing::Test {
 protected:
  // The camera of slot 1 and what the settings hold for it besides its name, host and port.
  virtual CamsimOptions camera() const { return {.cameras = 1}; }
  // The simulator's own user name and password, which its motion events ask for; and more.
  virtual std::string moreSettings() const { return "UserNameCam1=admin\nPasswordCam1=admin\n"; }
  // "SET" opens the wall at start-up, "NOTSET" the welcome window; the control that shows it.
  virtual std::string setupFlag() const { return "SET"; }
  virtual std::string shownAtStart() const { return "Continuous recording"; }

  void SetUp() override {
    home_ = env("HOME");
    cams_ = std::make_unique<CamsimProcess>(camera());
    ASSERT_TRUE(cams_->ready()) << cams_->error();
    const std::string dir = env("XDG_CONFIG_HOME") + "/gridwatch";
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/gridwatch.ini") << "[General]\nappSetupFlag=" << setupFlag() << "\nNameCam1=Door\nURLCam1=127.0.0.1\nPortCam1="
                                          << cams_->port(1) << "\n"
                                          << moreSettings();

    xvfb_ = std::make_unique<XvfbServer>(home_ + "/xvfb.log");
    ASSERT_TRUE(xvfb_->ok()) << "Xvfb did not start";
    bus_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"/usr/libexec/at-spi-bus-launcher", "--launch-immediately"},
        Env{{"DISPLAY", xvfb_->display()}}, "", home_ + "/atspi.err");
    startProgram();
  }

  void startProgram() {
    Env programEnv{{"DISPLAY", xvfb_->display()},
                   {"QT_QPA_PLATFORM", "xcb"},
                   {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1"}};
    if (env("LSAN_OPTIONS").empty())
      programEnv["LSAN_OPTIONS"] = "suppressions=" + env("GRIDWATCH_SOURCE_DIR") + "/tests/support/lsan.supp";
    program_ = std::make_unique<ChildProcess>(std::vector<std::string>{env("GW_PROGRAM")}, programEnv,
                                              home_ + "/gridwatch.out", home_ + "/gridwatch.err");
    ASSERT_TRUE(waitFor([&] { return find(shownAtStart()).status == 0; }, 60s))
        << "the first window never appeared on the accessibility bus; program log:\n"
        << tail(readFile(home_ + "/gridwatch.err"));
  }

  void TearDown() override {
    if (program_) program_->terminate();
  }

  RunResult atspi(std::vector<std::string> args) {
    args.insert(args.begin(), {"/usr/bin/python3", env("GRIDWATCH_SOURCE_DIR") + "/tests/e2e/atspi.py", kApplication});
    return run(args, Env{{"DISPLAY", xvfb_->display()}}, 20s);
  }
  RunResult find(const std::string& name) { return atspi({"find", name}); }
  bool act(const std::string& name, const std::string& action) { return atspi({"act", name, action}).status == 0; }
  // Whether the control reports the checked state ("role<TAB>state,state<TAB>description").
  bool checked(const std::string& name) {
    const std::string found = find(name).out;
    const size_t from = found.find('\t'), to = found.find('\t', from + 1);
    if (from == std::string::npos || to == std::string::npos) return false;
    const std::string states = "," + found.substr(from + 1, to - from - 1) + ",";
    return states.find(",checked,") != std::string::npos;
  }
  // The text a status label shows, found by what it is about.
  std::string status(const std::string& about) {
    std::string out = atspi({"described", about}).out;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
  bool statusBecomes(const std::string& about, const std::string& text, std::chrono::milliseconds timeout = 20s) {
    return waitFor([&] { return status(about) == text; }, timeout, 250ms);
  }

  // The offenders against the accessibility rules in the open windows (those of that title
  // when given), added to `found`.
  void sweep(std::set<std::string>& found, const std::string& window = {}) {
    std::istringstream lines(atspi(window.empty() ? std::vector<std::string>{"sweep"}
                                                  : std::vector<std::string>{"sweep", window})
                                 .out);
    for (std::string line; std::getline(lines, line);)
      if (!line.empty()) found.insert(line);
  }
  bool windowOpens(const std::string& title) {
    return waitFor([&] { return ("\n" + atspi({"windows"}).out).find("\t" + title + "\n") != std::string::npos; },
                   10s, 200ms);
  }
  static std::string listed(const std::set<std::string>& found) {
    std::string text;
    for (const auto& line : found) text += "  " + line + "\n";
    return text;
  }

  std::uintmax_t recordedBytes() {
    std::uintmax_t total = 0;
    for (const auto& entry : std::filesystem::directory_iterator(home_))
      if (entry.path().extension() == ".mpg") total += entry.file_size();
    return total;
  }

  std::unique_ptr<CamsimProcess> cams_;
  std::string home_;
  std::unique_ptr<XvfbServer> xvfb_;
  std::unique_ptr<ChildProcess> bus_;
  std::unique_ptr<ChildProcess> program_;
};

TEST_F(ScreenReaderSession, ArmsTheAlarmRecordsAndStopsThroughAccessibilityActionsAlone) {
  const std::string applications = atspi({"app-name"}).out;
  EXPECT_NE(applications.find(std::string(kApplication) + "\n"), std::string::npos) << applications;
  ASSERT_TRUE(statusBecomes("Connection status", "Camera is connected", 30s)) << status("Connection status");
  EXPECT_EQ(find("radio button/Record").status, 0) << "names carry no mnemonic";

  // The record-type boxes: exactly one is on, however they are toggled.
  ASSERT_TRUE(act("Recording on motion", "Toggle"));
  EXPECT_TRUE(waitFor([&] { return checked("Recording on motion") && !checked("Continuous recording"); }, 5s));
  ASSERT_TRUE(act("Recording on motion", "Toggle"));
  EXPECT_TRUE(checked("Recording on motion")) << "the box that is on stays on";

  // Record in motion mode arms the alarm; Stop disarms it.
  ASSERT_TRUE(act("radio button/Record", "Toggle"));
  EXPECT_TRUE(statusBecomes("Recording status", "Alarm")) << status("Recording status");
  EXPECT_TRUE(checked("radio button/Record"));
  EXPECT_TRUE(waitFor([&] { return checked("push button/Motion alarm"); }, 5s)) << "the wall's alarm button reads as on";
  EXPECT_TRUE(waitFor([&] { return find("Camera tile 1: Door").out.find("motion alarm on") != std::string::npos; }, 5s))
      << find("Camera tile 1: Door").out;
  ASSERT_TRUE(act("radio button/Stop", "Toggle"));
  EXPECT_TRUE(statusBecomes("Recording status", "Not recording")) << status("Recording status");
  EXPECT_TRUE(waitFor([&] { return !checked("push button/Motion alarm"); }, 5s));

  // Continuous mode: Record starts the recorder, whose file grows; Stop ends it.
  ASSERT_TRUE(act("Continuous recording", "Toggle"));
  EXPECT_TRUE(waitFor([&] { return checked("Continuous recording") && !checked("Recording on motion"); }, 5s));
  ASSERT_TRUE(act("radio button/Record", "Toggle"));
  EXPECT_TRUE(statusBecomes("Recording status", "Recording")) << status("Recording status");
  EXPECT_TRUE(waitFor([&] { return find("Camera tile 1: Door").out.find(", recording") != std::string::npos; }, 5s))
      << "the tile says it records: " << find("Camera tile 1: Door").out;
  EXPECT_TRUE(waitFor([&] { return recordedBytes() > 0; }, 30s, 500ms)) << "no recording was written";
  ASSERT_TRUE(act("radio button/Stop", "Toggle"));
  EXPECT_TRUE(statusBecomes("Recording status", "Not recording")) << status("Recording status");

  EXPECT_TRUE(program_->running()) << tail(readFile(home_ + "/gridwatch.err"));
}

// Every window a user can open, read as a screen reader reads it: each shown control has a
// name without a mnemonic's "&" (an entry's or a table's from its label), a tooltip (read as
// its description), a press or toggle action when it is pressed, and every command of every
// menu bar a key of its own. All offenders are listed at once, by window, role and name.
TEST_F(ScreenReaderSession, EveryWindowNamesDescribesAndKeysItsControls) {
  std::set<std::string> found;
  sweep(found);
  // The keys the README gives are the ones the wall's menus carry.
  std::map<std::string, std::string> keys;
  std::istringstream commands(atspi({"keys", "Camera wall"}).out);
  for (std::string line; std::getline(commands, line);)
    if (const size_t tab = line.find('\t'); tab != std::string::npos) keys[line.substr(0, tab)] += line.substr(tab + 1) + ";";
  const std::vector<std::pair<std::string, std::string>> promised = {
      {"One Tile", "Ctrl+1"},   {"Four Tiles", "Ctrl+4"},          {"Nine Tiles", "Ctrl+9"},
      {"Snapshot", "Ctrl+T"},   {"Recording Settings…", "Ctrl+,"}, {"Camera List", "Ctrl+L"},
      {"One by One", "Ctrl+Alt+1"}, {"Two by Two", "Ctrl+Alt+4"}, {"Three by Three", "Ctrl+Alt+9"},
      {"Connect All Cameras", "Ctrl+Alt+K"}, {"Disconnect All Cameras", "Ctrl+Alt+D"}, {"About  Kelvo", "Ctrl+F1"}};
  for (const auto& [command, key] : promised)
    EXPECT_NE(keys[command].find(key + ";"), std::string::npos) << command << " has " << keys[command];
  for (const char* layout : {"One tile", "Four tiles", "Nine tiles"}) {
    ASSERT_TRUE(act(std::string("push button/") + layout, "Press")) << layout;
    sweep(found, "Camera wall");
  }
  // What to do (an atspi.py command) and the window that shows for it.
  struct Step {
    std::vector<std::string> command;
    std::string window;
  };
  const std::string refusal = "The stream address must be an RTSP address such as rtsp://192.0.2.10:554/stream1.";
  // The wall's own windows first: the camera list has buttons of the same names.
  const std::vector<Step> steps = {
      {{"act", "push button/Recording settings", "Press"}, "Recording settings"},
      // Qt's own file chooser, as a desktop without one of its own shows it.
      {{"act", "Change recording folder", "Press"}, "Select directory to save"},
      {{"act", "push button/Cancel", "Press"}, "Recording settings"},
      {{"act", "push button/Snapshot", "Press"}, "Snapshot"},
      {{"act", "push button/Full screen", "Press"}, "Full-screen camera"},
      {{"act", "push button/Full screen", "Press"}, "Camera wall"},
      {{"act", "menu item/Quit Kelvo", "Press"}, "Are you sure you want to quit Kelvo Gridwatch"},
      {{"act", "push button/Cancel", "Press"}, "Camera wall"},
      {{"act", "menu item/Camera List", "Press"}, "Camera list"},
      {{"select", "Listed cameras", "0"}, "Camera list"},
      {{"act", "push button/Help on the user name", "Press"}, "Help message"},
      {{"act", "Manage cameras", "Press"}, "Camera manager"},
      {{"act", "Add manually", "Press"}, "Camera manager"},
      {{"act", "page tab/Stored Cameras", "Press"}, "Camera manager"},
      {{"act", "Camera settings", "Press"}, "Camera settings"},
      {{"act", "Wall layout", "Press"}, "Wall layout"},
      {{"act", "menu item/About  Kelvo", "Press"}, "About"},
      {{"act", "menu item/Help  Kelvo", "Press"}, "Help"},
      // A message the program shows: a stream address it refuses.
      {{"type", "Camera 1 main stream address", "http://192.0.2.10/stream"}, "Camera settings"},
      {{"act", "Save camera 1", "Press"}, refusal},
  };
  for (const Step& step : steps) {
    ASSERT_EQ(atspi(step.command).status, 0) << step.command[0] << " " << step.command[1];
    ASSERT_TRUE(windowOpens(step.window)) << step.command[1] << " showed no \"" << step.window << "\"";
    sweep(found, step.window);
  }
  EXPECT_TRUE(found.empty()) << found.size() << " controls break the rules (window, role, name, what):\n"
                             << listed(found);
  EXPECT_TRUE(program_->running()) << tail(readFile(home_ + "/gridwatch.err"));
}

// The first start, with no camera listed: the welcome window and its menus.
class FirstStartSession : public ScreenReaderSession {
 protected:
  std::string setupFlag() const override { return "NOTSET"; }
  std::string shownAtStart() const override { return "Open the camera list"; }
};

TEST_F(FirstStartSession, WelcomeWindowNamesDescribesAndKeysItsControls) {
  std::set<std::string> found;
  sweep(found);
  EXPECT_TRUE(found.empty()) << found.size() << " controls break the rules (window, role, name, what):\n"
                             << listed(found);
}

// A camera that asks for Digest credentials, with a password stored for it that it turns down.
class WrongPasswordSession : public ScreenReaderSession {
 protected:
  CamsimOptions camera() const override {
    return {.cameras = 1, .user = "joe", .password = "right one", .rtspAuth = true, .digestAuth = true};
  }
  std::string moreSettings() const override { return "UserNameCam1=joe\nPasswordCam1=wrong one\n"; }
};

TEST_F(WrongPasswordSession, ConnectionStatusSaysWhatTheTileSays) {
  // The wall connects the slot at start-up; the panel reports the camera's answer, never a
  // connection that does not exist.
  std::vector<std::string> seen;
  const bool told = waitFor(
      [&] {
        const std::string now = status("Connection status");
        if (seen.empty() || seen.back() != now) seen.push_back(now);
        return now == "Wrong user name or password";
      },
      30s, 250ms);
  std::string history;
  for (const auto& s : seen) history += "\"" + s + "\" ";
  ASSERT_TRUE(told) << history;
  EXPECT_EQ(std::find(seen.begin(), seen.end(), "Camera is connected"), seen.end()) << history;
  // It stays so while the camera keeps refusing (the movie retries in the background).
  std::this_thread::sleep_for(3s);
  EXPECT_EQ(status("Connection status"), "Wrong user name or password");
  const std::string log = readFile(home_ + "/gridwatch.err");
  EXPECT_EQ(log.find("wrong one"), std::string::npos) << "the password reached the log";
  EXPECT_TRUE(program_->running()) << tail(log);
}


// The wall worked from the keyboard alone and read back as a screen reader reads it: two live
// cameras, a slot whose address nobody answers at and empty slots on the nine-tile wall, and a
// recording folder that cannot be made.
class KeyboardSession : public ScreenReaderSession {
 protected:
  CamsimOptions camera() const override { return {.cameras = 2}; }
  std::string moreSettings() const override {
    return ScreenReaderSession::moreSettings() + "NameCam2=Yard\nURLCam2=127.0.0.1\nUserNameCam2=admin\nPasswordCam2=admin\nPortCam2=" +
           std::to_string(cams_->port(2)) +
           "\nNameCam3=Gate\nURLCam3=127.0.0.1\nPortCam3=9\nDirectoryPath=" + recordingFolder() + "\n";
  }
  // One that cannot be made, unless a test needs recordings.
  virtual std::string recordingFolder() const { return "/dev/null/recordings"; }
  void key(const std::string& keys) { xdotool(xvfb_->display(), {"key", keys}); }
  // The tiles the wall shows, by name: "states<TAB>description".
  std::map<std::string, std::string> tiles() {
    std::map<std::string, std::string> out;
    std::istringstream lines(atspi({"items", "Camera tiles"}).out);
    for (std::string line; std::getline(lines, line);) {
      std::vector<std::string> fields;
      std::istringstream parts(line);
      for (std::string field; std::getline(parts, field, '\t');) fields.push_back(field);
      fields.resize(4);
      if (fields[0] == "list item") out[fields[1]] = fields[2] + "\t" + fields[3];
    }
    return out;
  }
  // The one selected tile's name, when exactly one is.
  std::string selectedTile() {
    std::string selected;
    for (const auto& [name, state] : tiles()) {
      if (("," + state.substr(0, state.find('\t')) + ",").find(",selected,") == std::string::npos) continue;
      if (!selected.empty()) return "two: " + selected + " and " + name;
      selected = name;
    }
    return selected;
  }
  std::string description(const std::string& tile) {
    const std::string state = tiles()[tile];
    return state.substr(state.find('\t') + 1);
  }
};

TEST_F(KeyboardSession, ArrowKeysSelectTilesAndTheTilesSayWhatTheyDo) {
  const std::string wall = findWindow(xvfb_->display(), "^Kelvo Gridwatch$", 30s);
  ASSERT_FALSE(wall.empty());
  xdotool(xvfb_->display(), {"windowfocus", "--sync", wall});
  key("ctrl+9");
  ASSERT_TRUE(waitFor([&] { return tiles().size() == 9; }, 10s)) << atspi({"items", "Camera tiles"}).out;
  const std::map<std::string, std::string> shown = tiles();
  EXPECT_EQ(shown.begin()->first, "Camera tile 1: Door");
  EXPECT_TRUE(shown.count("Camera tile 9: Undefined")) << "a slot without a camera is named so";
  EXPECT_EQ(selectedTile(), "Camera tile 1: Door");
  EXPECT_NE(shown.at("Camera tile 1: Door").find("focused"), std::string::npos) << "the keyboard starts on tile 1";

  // Along the top row, then down and back; the control panel follows each step.
  struct Step {
    const char* key;
    const char* tile;
    const char* panel;
  };
  for (const Step& step : {Step{"Right", "Camera tile 2: Yard", "2: Yard"}, Step{"Right", "Camera tile 3: Gate", "3: Gate"},
                           Step{"Right", "Camera tile 3: Gate", "3: Gate"},  // the edge: it stays
                           Step{"Down", "Camera tile 6: Undefined", "6: Undefined"},
                           Step{"Left", "Camera tile 5: Undefined", "5: Undefined"},
                           Step{"Up", "Camera tile 2: Yard", "2: Yard"}}) {
    key(step.key);
    EXPECT_TRUE(waitFor([&] { return selectedTile() == step.tile; }, 5s)) << step.key << ": " << selectedTile();
    EXPECT_TRUE(statusBecomes("Selected camera", step.panel, 5s)) << step.key << ": " << status("Selected camera");
  }
  // The states the tiles tell, a failed connection included, are the ones the panel shows.
  // The connection state comes first; which stream the tile shows follows it.
  EXPECT_TRUE(waitFor([&] { return description("Camera tile 2: Yard").starts_with("Camera is connected"); }, 30s))
      << description("Camera tile 2: Yard");
  EXPECT_TRUE(statusBecomes("Connection status", "Camera is connected")) << status("Connection status");
  EXPECT_TRUE(waitFor([&] { return description("Camera tile 3: Gate").starts_with("Camera does not answer"); }, 30s))
      << description("Camera tile 3: Gate");
  EXPECT_EQ(description("Camera tile 5: Undefined"), "no camera address");

  // Enter shows the selected tile full screen, Escape brings it back; F11 both ways.
  key("Return");
  EXPECT_TRUE(windowOpens("Full-screen camera"));
  key("Escape");
  EXPECT_TRUE(waitFor([&] { return tiles().count("Camera tile 2: Yard") == 1; }, 10s)) << "the tile did not come back";
  key("F11");
  EXPECT_TRUE(waitFor([&] { return tiles().count("Camera tile 2: Yard") == 0; }, 10s)) << "F11 showed no full screen";
  key("F11");
  EXPECT_TRUE(waitFor([&] { return tiles().count("Camera tile 2: Yard") == 1; }, 10s));

  // A screen reader's Press selects as a click does.
  ASSERT_TRUE(act("list item/Camera tile 1: Door", "Press"));
  EXPECT_TRUE(waitFor([&] { return selectedTile() == "Camera tile 1: Door"; }, 5s)) << selectedTile();
  EXPECT_TRUE(statusBecomes("Selected camera", "1: Door", 5s));

  // The menu's commands act on the selected tile: the alarm on the keyboard's tile 2, then a
  // recording that cannot be written, which the tile tells.
  xdotool(xvfb_->display(), {"windowfocus", "--sync", wall});
  key("Right");
  ASSERT_TRUE(waitFor([&] { return selectedTile() == "Camera tile 2: Yard"; }, 5s)) << selectedTile();
  key("ctrl+m");
  EXPECT_TRUE(waitFor([&] { return description("Camera tile 2: Yard").find("motion alarm on") != std::string::npos; }, 5s))
      << description("Camera tile 2: Yard");
  EXPECT_TRUE(statusBecomes("Recording status", "Alarm")) << status("Recording status");
  EXPECT_EQ(description("Camera tile 1: Door").find("motion alarm"), std::string::npos);
  key("ctrl+r");
  EXPECT_TRUE(waitFor([&] { return description("Camera tile 2: Yard").find("recording failed: ") != std::string::npos; }, 15s))
      << description("Camera tile 2: Yard");
  EXPECT_TRUE(program_->running()) << tail(readFile(home_ + "/gridwatch.err"));
}


// What the wall was left like comes back at the next start: the layout, the window's place and
// size, the selected tile full screen and its armed alarm (the user told which alarms are on
// again).
TEST_F(KeyboardSession, ARestartComesBackAsTheWallWasLeft) {
  std::string wall = findWindow(xvfb_->display(), "^Kelvo Gridwatch$", 30s);
  ASSERT_FALSE(wall.empty());
  xdotool(xvfb_->display(), {"windowfocus", "--sync", wall});
  key("ctrl+4");
  key("Right");
  ASSERT_TRUE(waitFor([&] { return selectedTile() == "Camera tile 2: Yard"; }, 5s)) << selectedTile();
  key("ctrl+m");
  ASSERT_TRUE(waitFor([&] { return description("Camera tile 2: Yard").find("motion alarm on") != std::string::npos; }, 5s));
  xdotool(xvfb_->display(), {"windowsize", "--sync", wall, "700", "520"});
  xdotool(xvfb_->display(), {"windowmove", "--sync", wall, "30", "40"});
  const std::string before = xdotool(xvfb_->display(), {"getwindowgeometry", wall}).out;
  ASSERT_NE(before.find("Position: 30,40"), std::string::npos) << before;
  ASSERT_NE(before.find("Geometry: 700x520"), std::string::npos) << before;
  std::this_thread::sleep_for(1500ms);  // the window rests
  key("Return");  // left full screen
  ASSERT_TRUE(windowOpens("Full-screen camera"));
  // Ended as a logout ends it.
  ASSERT_TRUE(WIFEXITED(program_->terminate())) << tail(readFile(home_ + "/gridwatch.err"));

  startProgram();
  wall = findWindow(xvfb_->display(), "^Kelvo Gridwatch$", 30s);
  ASSERT_FALSE(wall.empty());
  EXPECT_TRUE(windowOpens("Full-screen camera")) << "the tile left full screen is not full screen again";
  key("Escape");
  ASSERT_TRUE(waitFor([&] { return tiles().size() == 4; }, 10s)) << "the four-tile layout did not come back";
  EXPECT_EQ(selectedTile(), "Camera tile 2: Yard");
  EXPECT_TRUE(statusBecomes("Selected camera", "2: Yard", 5s)) << status("Selected camera");
  EXPECT_NE(description("Camera tile 2: Yard").find("motion alarm on"), std::string::npos)
      << description("Camera tile 2: Yard");
  EXPECT_EQ(description("Camera tile 1: Door").find("motion alarm"), std::string::npos);
  EXPECT_TRUE(windowOpens("Motion alarms are on again")) << atspi({"windows"}).out;
  const std::string after = xdotool(xvfb_->display(), {"getwindowgeometry", wall}).out;
  EXPECT_NE(after.find("Position: 30,40"), std::string::npos) << after;
  EXPECT_NE(after.find("Geometry: 700x520"), std::string::npos) << after;
  // The keyboard is on the selected tile again.
  xdotool(xvfb_->display(), {"windowfocus", "--sync", wall});
  key("Down");
  EXPECT_TRUE(waitFor([&] { return selectedTile() == "Camera tile 4: Undefined"; }, 5s)) << selectedTile();
}

// However large the window was left, it opens within the screen: here a screen far smaller than
// the window that was remembered on a larger one.
class SmallScreenSession : public KeyboardSession {
 protected:
  std::string moreSettings() const override {
    return KeyboardSession::moreSettings() + "WallGeometry=200,100,2400,1600\nWallLayout=9\n";
  }
};

TEST_F(SmallScreenSession, TheWindowOpensWithinTheScreen) {
  const std::string wall = findWindow(xvfb_->display(), "^Kelvo Gridwatch$", 30s);
  ASSERT_FALSE(wall.empty());
  const std::string geometry = xdotool(xvfb_->display(), {"getwindowgeometry", wall}).out;
  int x = -1, y = -1, w = 0, h = 0;
  ASSERT_EQ(std::sscanf(geometry.substr(geometry.find("Position: ")).c_str(), "Position: %d,%d", &x, &y), 2) << geometry;
  ASSERT_EQ(std::sscanf(geometry.substr(geometry.find("Geometry: ")).c_str(), "Geometry: %dx%d", &w, &h), 2) << geometry;
  EXPECT_GE(x, 0);
  EXPECT_GE(y, 0);
  EXPECT_LE(x + w, 1280) << geometry;
  EXPECT_LE(y + h, 800) << geometry;
  // Its controls are on the screen, not cut off below it.
  EXPECT_NE(find("push button/Full screen").out.find("showing"), std::string::npos);
  EXPECT_TRUE(waitFor([&] { return tiles().size() == 9; }, 10s));
}


// While the wall is not the active window, a motion alarm is told on the desktop; while it is,
// nothing is.
class NotifiedSession : public KeyboardSession {
 protected:
  std::string moreSettings() const override {
    return KeyboardSession::moreSettings() + "WallArmedAlarms=2\nWallLayout=4\nAlarmRecordTime=1\n";
  }
  std::string recordingFolder() const override { return env("HOME"); }
  void SetUp() override {
    told_ = env("HOME") + "/notifications.txt";
    server_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{env("GRIDWATCH_SOURCE_DIR") + "/tests/support/notification-server", told_},
        Env{}, env("HOME") + "/notifications.out", env("HOME") + "/notifications.err");
    ASSERT_TRUE(waitFor([&] { return readFile(env("HOME") + "/notifications.out").find("ready") != std::string::npos; }, 20s))
        << readFile(env("HOME") + "/notifications.err");
    KeyboardSession::SetUp();
  }
  std::string told() { return readFile(told_); }
  std::string told_;
  std::unique_ptr<ChildProcess> server_;
};

TEST_F(NotifiedSession, MotionIsToldOnTheDesktopOnlyWhileTheWallIsNotActive) {
  const std::string wall = findWindow(xvfb_->display(), "^Kelvo Gridwatch$", 30s);
  ASSERT_FALSE(wall.empty());
  // The alarm armed at start listens; motion while the wall is active: no notification.
  ASSERT_TRUE(waitFor([&] { return description("Camera tile 2: Yard").find("motion alarm on") != std::string::npos; }, 10s));
  ASSERT_TRUE(waitFor(
      [&] {
        const auto clients = cams_->clients(2);
        return clients && clients->arm > 0;
      },
      30s))
      << "the motion client never connected";
  xdotool(xvfb_->display(), {"windowfocus", "--sync", wall});
  ASSERT_TRUE(cams_->triggerMotion(2));
  std::this_thread::sleep_for(3s);  // the client is armed again a second after an alarm
  EXPECT_EQ(told(), "") << "told while the wall was the active window";

  // Another window takes the keyboard: the camera list.
  key("ctrl+l");
  ASSERT_TRUE(windowOpens("Camera list"));
  std::this_thread::sleep_for(1s);
  ASSERT_TRUE(cams_->triggerMotion(2));
  EXPECT_TRUE(waitFor([&] { return told().find("Motion on camera 2 (Yard)\n") != std::string::npos; }, 20s)) << told();
  EXPECT_TRUE(program_->running()) << tail(readFile(home_ + "/gridwatch.err"));
}

}  // namespace
