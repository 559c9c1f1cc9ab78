// However the program ends, nothing it started is left running and every recording is complete:
// the real program on its own X server records two simulated cameras with the real ffmpeg and
// is then ended in each way a user's machine ends it (kill, Ctrl+C and hang-up on its process
// group as a terminal sends them, SIGKILL, the X server going away at a logout).
//
// The program is ended a second and a half after ffmpeg opened its files, before it has written its
// first 256 KiB block: a recorder that is killed, or that aborts its output, leaves an empty
// file, while one that ends in order writes what it has and leaves a playable file.
#include "Processes.h"

#include "CamsimProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <thread>

using namespace gw::e2e;
using gridwatch::testing::CamsimOptions;
using gridwatch::testing::CamsimProcess;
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

// The program's children that run ffmpeg.
std::vector<pid_t> ffmpegChildren(pid_t parent) {
  std::vector<pid_t> out;
  std::error_code ec;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(parent) + "/task", ec)) {
    std::istringstream children(readFile(task.path() / "children"));
    for (pid_t pid; children >> pid;)
      if (readFile("/proc/" + std::to_string(pid) + "/comm") == "ffmpeg\n") out.push_back(pid);
  }
  return out;
}

// Whether `pid` has `path` open (ffmpeg opens its output once it has probed the stream).
bool holdsOpen(pid_t pid, const fs::path& path) {
  std::error_code ec;
  for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec))
    if (fs::read_symlink(fd.path(), ec) == path) return true;
  return false;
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

struct Ending {
  const char* name;
  std::function<void(pid_t program, XvfbServer& x)> end;
};

class Ends : public ::testing::TestWithParam<Ending> {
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
  const std::string name = GetParam().name;
  const std::string dir = env("HOME") + "/" + name;
  const std::string recordings = dir + "/recordings";
  fs::create_directories(recordings);
  const std::string config = dir + "/config";
  fs::create_directories(config + "/gridwatch");
  {
    std::ofstream ini(config + "/gridwatch/gridwatch.ini");
    ini << "[General]\nappSetupFlag=SET\nDirectoryPath=" << recordings << "\n";
    for (int k = 1; k <= 2; ++k)
      ini << "NameCam" << k << "=Cam" << k << "\nURLCam" << k << "=127.0.0.1\nPortCam" << k << "=" << sim->port(k)
          << "\n";
  }
  const std::string mark = "GW_LIFETIME_MARK=" + std::to_string(std::random_device{}()) + name;

  XvfbServer x(dir + "/xvfb.log");
  ASSERT_TRUE(x.ok());
  Env programEnv{{"DISPLAY", x.display()}, {"QT_QPA_PLATFORM", "xcb"}, {"XDG_CONFIG_HOME", config},
                 {mark.substr(0, mark.find('=')), mark.substr(mark.find('=') + 1)}};
  if (env("LSAN_OPTIONS").empty())
    programEnv["LSAN_OPTIONS"] = "suppressions=" + env("GRIDWATCH_SOURCE_DIR") + "/tests/support/lsan.supp";
  ChildProcess program({env("GW_PROGRAM")}, programEnv, dir + "/gridwatch.out", dir + "/gridwatch.err");
  auto programLog = [&] { return readFile(dir + "/gridwatch.err"); };
  auto xdotool = [&](std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    return run(args, Env{{"DISPLAY", x.display()}}, 60s);
  };
  const RunResult found = xdotool({"search", "--sync", "--limit", "1", "--name", "Kelvo Gridwatch"});
  const std::string window = found.out.substr(0, found.out.find('\n'));
  ASSERT_FALSE(window.empty()) << programLog();

  // Record All, from the keyboard; each camera then has two clients: the live view and ffmpeg.
  xdotool({"windowfocus", "--sync", window});
  xdotool({"key", "ctrl+alt+r"});
  ASSERT_TRUE(waitFor(
      [&] {
        for (int k = 1; k <= 2; ++k) {
          const auto c = sim->clients(k);
          if (!c || c->rtsp < 2) return false;
        }
        return true;
      },
      30s))
      << programLog();
  const std::vector<pid_t> recorders = ffmpegChildren(program.pid());
  ASSERT_EQ(recorders.size(), 2u) << programLog();
  // Once both write their files, a second of pictures goes into them before the end.
  ASSERT_TRUE(waitFor(
      [&] {
        return holdsOpen(recorders[0], recordings + "/Cam1-2.mpg") + holdsOpen(recorders[0], recordings + "/Cam2-2.mpg") +
                   holdsOpen(recorders[1], recordings + "/Cam1-2.mpg") +
                   holdsOpen(recorders[1], recordings + "/Cam2-2.mpg") ==
               2;
      },
      30s))
      << programLog();
  std::this_thread::sleep_for(1500ms);
  bool writtenBefore = false;
  for (const auto& f : fs::directory_iterator(recordings)) writtenBefore |= fs::file_size(f.path()) > 0;

  GetParam().end(program.pid(), x);
  ASSERT_TRUE(program.waitExit(30s)) << programLog();
  std::vector<std::string> left;
  EXPECT_TRUE(waitFor(
      [&] {
        left = processesMarked(mark);
        return left.empty();
      },
      10s))
      << "still running: " << ::testing::PrintToString(left);

  std::vector<std::string> files;
  for (const auto& f : fs::directory_iterator(recordings)) files.push_back(f.path().filename());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"Cam1-2.mpg", "Cam2-2.mpg"})) << "no recorder was restarted";
  for (const std::string& f : files) {
    const Probe p = probe(recordings + "/" + f);
    EXPECT_TRUE(p.video) << f;
    EXPECT_GE(p.seconds, 0.5) << f << ": the recorder did not end in order";
  }
  if (writtenBefore) std::cout << "note: ffmpeg had written a block before the end; the test is weaker\n";
}

void signalGroup(pid_t program, int signal) { ::kill(-program, signal); }  // as a terminal does

INSTANTIATE_TEST_SUITE_P(
    Ways, Ends,
    ::testing::Values(Ending{"SIGTERM", [](pid_t p, XvfbServer&) { ::kill(p, SIGTERM); }},
                      Ending{"CtrlC", [](pid_t p, XvfbServer&) { signalGroup(p, SIGINT); }},
                      Ending{"HangUp", [](pid_t p, XvfbServer&) { signalGroup(p, SIGHUP); }},
                      Ending{"SIGKILL", [](pid_t p, XvfbServer&) { ::kill(p, SIGKILL); }},
                      Ending{"XServerGone", [](pid_t, XvfbServer& x) { x.end(); }}),
    [](const ::testing::TestParamInfo<Ending>& info) { return std::string(info.param.name); });

}  // namespace
