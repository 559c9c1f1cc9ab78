// However the program ends, nothing it started is left running and every recording is complete:
// the real program on its own X server records two simulated cameras (the packets its tiles
// receive, fed to the real ffmpeg for MPEG, written by the program itself as Matroska) and is
// then ended in each way a user's machine ends it (kill, Ctrl+C and hang-up on its process
// group as a terminal sends them, SIGKILL, the X server going away at a logout).
//
// The program is ended a second and a half after the files were opened, before ffmpeg has
// written its first 256 KiB block: a recorder that is killed, or that aborts its output, leaves
// an empty file, while one that ends in order writes what it has and leaves a playable file; a
// Matroska file has its length only once its writer finished it.
#include "Processes.h"

#include "CamsimProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <functional>
#include <random>
#include <sstream>
#include <thread>
#include <tuple>

using namespace gw::test;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (!done()) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(100ms);
  }
  return true;
}

// Every process whose environment carries `mark` (the program and all it started, however far
// removed, since they inherit it): "pid comm" each.
std::vector<std::string> processesMarked(const std::string& mark) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string pid = entry.path().filename();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string environ = readFile(entry.path() / "environ");
    if (environ.find(mark) == std::string::npos) continue;
    std::string comm = readFile(entry.path() / "comm");
    if (!comm.empty() && comm.back() == '\n') comm.pop_back();
    found.push_back(pid + " " + comm);
  }
  return found;
}

struct Probe {
  bool video = false;
  double seconds = 0;
};

Probe probe(const std::string& path) {
  const RunResult r = run({"ffprobe", "-v", "error", "-show_entries", "stream=codec_type:format=duration", "-of",
                           "default=noprint_wrappers=1", path},
                          Env{}, 20s);
  Probe p;
  p.video = r.out.find("codec_type=video") != std::string::npos;
  const auto at = r.out.find("duration=");
  if (at != std::string::npos) p.seconds = std::atof(r.out.c_str() + at + 9);
  return p;
}

// The program on an X server of its own, with its own settings folder under `dir`; every process
// it starts inherits a mark in its environment, so whatever it leaves behind can be found.
class Session {
 public:
  Session(const std::string& name, const std::string& profile, Env extraEnv = {})
      : dir_(env("HOME") + "/" + name),
        mark_("GW_LIFETIME_MARK=" + std::to_string(std::random_device{}()) + name),
        x_(mkdirs(dir_) + "/xvfb.log") {
    fs::create_directories(dir_ + "/config/gridwatch");
    std::ofstream(dir_ + "/config/gridwatch/gridwatch.ini") << "[General]\nappSetupFlag=SET\n" << profile;
    if (!x_.ok()) return;
    Env programEnv{{"DISPLAY", x_.display()}, {"QT_QPA_PLATFORM", "xcb"}, {"XDG_CONFIG_HOME", dir_ + "/config"},
                   {mark_.substr(0, mark_.find('=')), mark_.substr(mark_.find('=') + 1)}};
    if (env("LSAN_OPTIONS").empty())
      programEnv["LSAN_OPTIONS"] = "suppressions=" + env("GRIDWATCH_SOURCE_DIR") + "/tests/support/lsan.supp";
    for (auto& [k, v] : extraEnv) programEnv[k] = v;
    program_ = std::make_unique<ChildProcess>(std::vector<std::string>{env("GW_PROGRAM")}, programEnv,
                                              dir_ + "/gridwatch.out", dir_ + "/gridwatch.err");
    const RunResult found = xdotool({"search", "--sync", "--limit", "1", "--name", "Kelvo Gridwatch"});
    window_ = found.out.substr(0, found.out.find('\n'));
  }

  bool ok() const { return !window_.empty(); }
  const std::string& dir() const { return dir_; }
  const std::string& window() const { return window_; }
  XvfbServer& x() { return x_; }
  ChildProcess& program() { return *program_; }
  std::string log() const { return readFile(dir_ + "/gridwatch.err"); }
  std::string settings() const { return readFile(dir_ + "/config/gridwatch/gridwatch.ini"); }
  RunResult xdotool(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    return run(args, Env{{"DISPLAY", x_.display()}}, 60s);
  }
  // Waits (bounded) until no process started by the program is left; those left otherwise.
  std::vector<std::string> leftRunning() {
    std::vector<std::string> left;
    waitFor(
        [&] {
          left = processesMarked(mark_);
          return left.empty();
        },
        10s);
    return left;
  }

 private:
  static std::string mkdirs(const std::string& d) {
    fs::create_directories(d);
    return d;
  }
  std::string dir_;
  std::string mark_;
  XvfbServer x_;
  std::unique_ptr<ChildProcess> program_;
  std::string window_;
};

struct Ending {
  const char* name;
  std::function<void(pid_t program, XvfbServer& x)> end;
};

// How the recordings are written: by a transcoder fed through a pipe (MPEG), or by the program
// itself (Matroska, the copy format).
struct Written {
  int setting;  // RecordFormat in the settings file
  const char* extension;
};

class Ends : public ::testing::TestWithParam<std::tuple<Ending, Written>> {
 protected:
  static void SetUpTestSuite() {
    CamsimOptions o;
    o.cameras = 2;
    o.width = 160;  // small pictures: the recorders' first block comes late
    o.height = 120;
    sim = new CamsimProcess(o);
  }
  static void TearDownTestSuite() {
    delete sim;
    sim = nullptr;
  }
  static CamsimProcess* sim;
};

CamsimProcess* Ends::sim = nullptr;

TEST_P(Ends, NothingIsLeftRunningAndEveryRecordingIsComplete) {
  ASSERT_TRUE(sim->ready()) << sim->error();
  const auto& [ending, written] = GetParam();
  const std::string extension = written.extension;
  const bool copy = extension == ".mkv";
  const std::string name = std::string(ending.name) + (copy ? "-mkv" : "-mpg");
  const std::string recordings = env("HOME") + "/" + name + "-recordings";
  fs::create_directories(recordings);
  std::ostringstream profile;
  profile << "DirectoryPath=" << recordings << "\nRecordFormat=" << written.setting << "\n";
  for (int k = 1; k <= 2; ++k)
    profile << "NameCam" << k << "=Cam" << k << "\nURLCam" << k << "=127.0.0.1\nPortCam" << k << "=" << sim->port(k)
            << "\n";
  Session session(name, profile.str());
  ASSERT_TRUE(session.ok()) << session.log();
  ChildProcess& program = session.program();
  auto programLog = [&] { return session.log(); };
  const std::vector<std::string> expected{recordings + "/Cam1-2" + extension, recordings + "/Cam2-2" + extension};

  // Record All, from the keyboard: what each tile receives (the camera's one connection) goes
  // into a transcoder per camera, or into the program's own Matroska writer.
  session.xdotool({"windowfocus", "--sync", session.window()});
  session.xdotool({"key", "ctrl+alt+r"});
  // Once both write their files, a second of pictures goes into them before the end.
  std::vector<pid_t> recorders;
  ASSERT_TRUE(waitFor(
      [&] {
        recorders = copy ? std::vector<pid_t>{program.pid()} : ffmpegChildren(program.pid());
        std::vector<std::string> open;
        for (pid_t pid : recorders)
          for (const std::string& f : filesOpenIn(pid, recordings)) open.push_back(f);
        std::sort(open.begin(), open.end());
        return open == expected;
      },
      30s))
      << programLog();
  EXPECT_EQ(recorders.size(), copy ? 1u : 2u) << programLog();
  EXPECT_EQ(ffmpegChildren(program.pid()).size(), copy ? 0u : 2u);
  for (int k = 1; k <= 2; ++k) EXPECT_EQ(sim->clients(k)->rtsp, 1) << "camera " << k << ": one connection";
  std::this_thread::sleep_for(1500ms);
  bool writtenBefore = false;
  for (const auto& f : fs::directory_iterator(recordings)) writtenBefore |= fs::file_size(f.path()) > 0;

  ending.end(program.pid(), session.x());
  ASSERT_TRUE(program.waitExit(30s)) << programLog();
  EXPECT_EQ(session.leftRunning(), std::vector<std::string>{});

  std::vector<std::string> files;
  for (const auto& f : fs::directory_iterator(recordings)) files.push_back(f.path());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, expected) << "no recorder was restarted";
  // A program killed outright cannot finish a file it writes itself: the Matroska file then
  // holds its pictures without its length. Every other end finishes every file.
  const bool finished = !copy || std::string(ending.name) != "SIGKILL";
  for (const std::string& f : files) {
    const Probe p = probe(f);
    EXPECT_TRUE(p.video) << f;
    if (finished) {
      EXPECT_GE(p.seconds, 0.5) << f << ": the recording did not end in order";
    }
  }
  if (writtenBefore && !copy) std::cout << "note: ffmpeg had written a block before the end; the test is weaker\n";
}

// Without a session bus (a bare X session, a remote display) the program starts no bus of its
// own, waits for no keyring, and keeps an old clear-text password where it was, since no keyring
// took it over.
TEST(NoSessionBus, NothingWaitsForAKeyringNothingIsLeftAndTheOnlyCopyOfAPasswordStays) {
  CamsimOptions o;
  o.width = 160;
  o.height = 120;
  CamsimProcess cam(o);
  ASSERT_TRUE(cam.ready()) << cam.error();
  const std::string stalls = env("HOME") + "/no-bus-stalls.log";
  Session session("no-bus",
                  "NameCam1=Door\nURLCam1=127.0.0.1\nPortCam1=" + std::to_string(cam.port(1)) +
                      "\nUserNameCam1=admin\nPasswordCam1=legacy-secret\n",
                  Env{{"GRIDWATCH_STALL_LOG", stalls}});
  ASSERT_TRUE(session.ok()) << session.log();
  ASSERT_TRUE(waitFor([&] { return readFile(stalls).find("watch at=") != std::string::npos; }, 30s));
  // The camera list reads and writes back every camera as the wall shows; the wall connects.
  ASSERT_TRUE(waitFor([&] { return cam.clients(1) && cam.clients(1)->rtsp >= 1; }, 30s)) << session.log();
  std::this_thread::sleep_for(2s);
  ::kill(session.program().pid(), SIGTERM);
  ASSERT_TRUE(session.program().waitExit(30s));
  EXPECT_EQ(session.leftRunning(), std::vector<std::string>{});
  EXPECT_NE(session.settings().find("PasswordCam1=legacy-secret"), std::string::npos) << session.settings();
  EXPECT_NE(session.log().find("no session bus"), std::string::npos) << session.log();
  // The main thread answered throughout: no gap of a second between its timer's ticks.
  std::istringstream lines(readFile(stalls));
  int longest = 0;
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("stall ms=", 0) == 0) longest = std::max(longest, std::atoi(line.c_str() + 9));
  EXPECT_LT(longest, 1000) << readFile(stalls);
}

void signalGroup(pid_t program, int signal) { ::kill(-program, signal); }  // as a terminal does

INSTANTIATE_TEST_SUITE_P(
    Ways, Ends,
    ::testing::Combine(
        ::testing::Values(Ending{"SIGTERM", [](pid_t p, XvfbServer&) { ::kill(p, SIGTERM); }},
                          Ending{"CtrlC", [](pid_t p, XvfbServer&) { signalGroup(p, SIGINT); }},
                          Ending{"HangUp", [](pid_t p, XvfbServer&) { signalGroup(p, SIGHUP); }},
                          Ending{"SIGKILL", [](pid_t p, XvfbServer&) { ::kill(p, SIGKILL); }},
                          Ending{"XServerGone", [](pid_t, XvfbServer& x) { x.end(); }}),
        ::testing::Values(Written{0, ".mpg"}, Written{1, ".mkv"})),
    [](const ::testing::TestParamInfo<std::tuple<Ending, Written>>& info) {
      return std::string(std::get<0>(info.param).name) + "_" + (std::get<1>(info.param).extension + 1);
    });

}  // namespace
