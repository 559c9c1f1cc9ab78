#pragma once
// Child processes for end-to-end tests: each one is ended by its pid (SIGTERM, then SIGKILL
// after a bounded wait) when its owner goes, and is sent SIGTERM by the kernel should the test
// process die first. Plain POSIX, no Qt event loop needed.
#include <sys/types.h>

#include <atomic>
#include <functional>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace gw::test {

using Env = std::map<std::string, std::string>;  // added to (or replacing in) the test's own

class ChildProcess {
 public:
  // Starts argv[0] (a path, or a name looked up in PATH) with its standard output and error
  // in the given files ("" discards). `keepFd` stays open in the child under the same number.
  ChildProcess(const std::vector<std::string>& argv, const Env& env, const std::string& outPath,
               const std::string& errPath, int keepFd = -1);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  bool running();
  // The wait status once the process has ended within `timeout`.
  std::optional<int> waitExit(std::chrono::milliseconds timeout);
  // SIGTERM, SIGKILL after `grace`; the wait status (-1 without a process).
  int terminate(std::chrono::milliseconds grace = std::chrono::seconds(5));

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

struct RunResult {
  int status = -1;  // wait status; -1 when it had to be killed at the time limit
  std::string out;
};
// Runs a command to its end, at most `timeout`, collecting its standard output.
RunResult run(const std::vector<std::string>& argv, const Env& env, std::chrono::milliseconds timeout);

// The test's environment variable, "" when unset.
std::string env(const char* name);
// Polls `done` every `every` until it holds or `timeout` passes.
bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout,
             std::chrono::milliseconds every = std::chrono::milliseconds(100));
std::string readFile(const std::string& path);
std::string tail(const std::string& text, size_t bytes = 4000);
// The children of `parent` (any of its threads') that run ffmpeg.
std::vector<pid_t> ffmpegChildren(pid_t parent);
// The files in `folder` that `pid` holds open (a recording still being written).
std::vector<std::string> filesOpenIn(pid_t pid, const std::string& folder);

// A private X server: Xvfb -displayfd, its screen 1280 × 800 × 24.
class XvfbServer {
 public:
  explicit XvfbServer(const std::string& logPath, const std::string& screen = "1280x800x24");
  bool ok() const { return !display_.empty(); }
  const std::string& display() const { return display_; }  // ":N"
  void end() { process_->terminate(); }  // the server goes, as at a logout

 private:
  std::unique_ptr<ChildProcess> process_;
  std::string display_;
};

// xdotool ARGS… on an X display, to its end or `timeout`.
RunResult xdotool(const std::string& display, std::vector<std::string> args,
                  std::chrono::milliseconds timeout = std::chrono::seconds(30));
// The id of the first window on the display whose name matches `name` (a regular expression),
// once there is one within `timeout`; "" otherwise.
std::string findWindow(const std::string& display, const std::string& name, std::chrono::milliseconds timeout);

// A TCP port on 127.0.0.1 that accepts every connection and never sends or reads anything.
class SilentListener {
 public:
  SilentListener();
  ~SilentListener();
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;
  int port() const { return port_; }
  int accepted() const { return accepted_; }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::atomic<int> accepted_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace gw::test
