/*
 * Runs helper programs for the end-to-end tests and looks at what processes are doing through
 * /proc. Every launch goes through spawn, and every exit status is collected by waitUntil, which
 * polls instead of blocking so that each wait has a deadline. ChildProcess keeps a child under its
 * owner's control and remembers its status, while run handles a command to its end and captures
 * its output. XvfbServer builds on the former, xdotool and findWindow on the latter.
 * SilentListener needs no child: a thread of its own holds the connections.
 */
#include "Processes.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace gw::test {

namespace {

using Clock = std::chrono::steady_clock;

// Inherited entries that env overrides are left out, so the override is the only one: DISPLAY=:0
// with {DISPLAY, ":5"} yields just DISPLAY=:5.
std::vector<std::string> environmentWith(const Env& env) {
  std::vector<std::string> out;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string key = entry.substr(0, entry.find('='));
    if (!env.count(key)) out.push_back(entry);
  }
  for (const auto& [key, value] : env) out.push_back(key + "=" + value);
  return out;
}

// The result points into the strings' own buffers, so the vector must outlive it unchanged. exec
// finds the end of the list by the closing null.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

int openOutput(const std::string& path) {
  return ::open(path.empty() ? "/dev/null" : path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

// fork + exec; between the two only async-signal-safe calls. stdoutFd/stderrFd are dup'ed.
pid_t spawn(std::vector<std::string> argv, const Env& env, int stdoutFd, int stderrFd, int keepFd) {
  // Everything that allocates is built before the fork: another thread might hold the heap lock at
  // that moment, and in the child nobody would release it.
  std::vector<std::string> envStrings = environmentWith(env);
  std::vector<char*> args = pointers(argv);
  std::vector<char*> envp = pointers(envStrings);
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (::getppid() != parent) ::_exit(127);  // the test died before prctl took effect
  ::setpgid(0, 0);  // keyboard signals of a terminal reach the test only
  const int in = ::open("/dev/null", O_RDONLY);
  ::dup2(in, 0);
  ::dup2(stdoutFd, 1);
  ::dup2(stderrFd, 2);
  // Close-on-exec is cleared in the child alone, so other programs started by the test don't
  // inherit this descriptor.
  if (keepFd >= 0) ::fcntl(keepFd, F_SETFD, 0);
  ::execvpe(args[0], args.data(), envp.data());
  ::_exit(127);
}

// Gives the wait status, -1 when waitpid fails, or nullopt when the process still runs at the
// deadline. The status is looked at before the clock, so a deadline of now is a single
// non-blocking check. A returned status means the process has been reaped, and its pid may then be
// reused.
std::optional<int> waitUntil(pid_t pid, Clock::time_point deadline) {
  for (;;) {
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) return status;
    if (r < 0) return -1;
    if (Clock::now() >= deadline) return std::nullopt;
    ::usleep(10000);
  }
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const Env& env, const std::string& outPath,
                           const std::string& errPath, int keepFd) {
  const int out = openOutput(outPath);
  const int err = openOutput(errPath);
  // If either file can't be opened nothing is started and pid_ stays -1, which the other methods
  // take as no process.
  if (out >= 0 && err >= 0) pid_ = spawn(argv, env, out, err, keepFd);
  if (out >= 0) ::close(out);
  if (err >= 0) ::close(err);
}

ChildProcess::~ChildProcess() { terminate(); }

bool ChildProcess::running() {
  if (pid_ <= 0 || status_) return false;
  status_ = waitUntil(pid_, Clock::now());
  return !status_;
}

std::optional<int> ChildProcess::waitExit(std::chrono::milliseconds timeout) {
  if (pid_ <= 0) return -1;
  if (!status_) status_ = waitUntil(pid_, Clock::now() + timeout);
  return status_;
}

int ChildProcess::terminate(std::chrono::milliseconds grace) {
  if (pid_ <= 0) return -1;
  // A reaped pid may already belong to another process, so no signal is sent once the status is
  // known.
  if (status_) return *status_;
  ::kill(pid_, SIGTERM);
  status_ = waitUntil(pid_, Clock::now() + grace);
  if (!status_) {
    ::kill(pid_, SIGKILL);
    status_ = waitUntil(pid_, Clock::now() + std::chrono::seconds(5));
  }
  return status_.value_or(-1);
}

// Output is drained before the exit is awaited, since a child that fills the pipe would block and
// never end. Both phases share one deadline.
RunResult run(const std::vector<std::string>& argv, const Env& env, std::chrono::milliseconds timeout) {
  RunResult result;
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return result;
  const int err = openOutput("");
  // The parent's write end is closed right after this; while it stayed open, read would never
  // report end of file.
  const pid_t pid = spawn(argv, env, pipeFds[1], err, -1);
  ::close(pipeFds[1]);
  ::close(err);
  const auto deadline = Clock::now() + timeout;
  char buffer[4096];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    pollfd p{pipeFds[0], POLLIN, 0};
    if (::poll(&p, 1, int(left)) <= 0) break;
    const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    result.out.append(buffer, size_t(n));
  }
  ::close(pipeFds[0]);
  std::optional<int> status = waitUntil(pid, deadline);
  if (!status) {
    ::kill(pid, SIGKILL);
    // Only reaps the killed child; its status is dropped, so a timeout is reported as -1.
    waitUntil(pid, Clock::now() + std::chrono::seconds(5));
  }
  result.status = status.value_or(-1);
  return result;
}

XvfbServer::XvfbServer(const std::string& logPath, const std::string& screen) {
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return;
  process_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(pipeFds[1]), "-screen", "0", screen,
                               "-nolisten", "tcp", "-noreset"},
      Env{}, "", logPath, pipeFds[1]);
  ::close(pipeFds[1]);
  std::string number;
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  // The number may arrive in pieces, and only the newline shows it is complete: "1" and then
  // "07\n" gives ":107". An early end of file leaves display_ empty, so ok() is false.
  while (Clock::now() < deadline && number.find('\n') == std::string::npos) {
    pollfd p{pipeFds[0], POLLIN, 0};
    if (::poll(&p, 1, 200) <= 0) continue;
    char c[16];
    const ssize_t n = ::read(pipeFds[0], c, sizeof c);
    if (n <= 0) break;
    number.append(c, size_t(n));
  }
  ::close(pipeFds[0]);
  if (number.find('\n') != std::string::npos) display_ = ":" + number.substr(0, number.find('\n'));
}

RunResult xdotool(const std::string& display, std::vector<std::string> args, std::chrono::milliseconds timeout) {
  args.insert(args.begin(), "xdotool");
  return run(args, Env{{"DISPLAY", display}}, timeout);
}

std::string findWindow(const std::string& display, const std::string& name, std::chrono::milliseconds timeout) {
  const RunResult found = xdotool(display, {"search", "--sync", "--limit", "1", "--name", name}, timeout);
  return found.out.substr(0, found.out.find('\n'));
}

SilentListener::SilentListener() {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The port stays 0, so bind picks a free one and getsockname tells which.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd_, 16) != 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    return;
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] {
    std::vector<int> held;  // kept open and never answered
    while (!stop_) {
      // The 100 ms limit lets the loop notice stop_ even when nobody connects.
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      held.push_back(client);
      ++accepted_;
    }
    for (int c : held) ::close(c);
  });
}

SilentListener::~SilentListener() {
  // The thread must be joined before fd_ is closed, as it polls that descriptor until it sees
  // stop_.
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (fd_ >= 0) ::close(fd_);
}

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// The condition is tested before the clock, so it is tried at least once even with a zero timeout.
bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout, std::chrono::milliseconds every) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    if (done()) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(every);
  }
}

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string tail(const std::string& text, size_t bytes) {
  return text.size() <= bytes ? text : text.substr(text.size() - bytes);
}

std::vector<pid_t> ffmpegChildren(pid_t parent) {
  std::vector<pid_t> out;
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(parent) + "/task", ec)) {
    // The kernel lists children under the thread that created them, hence the walk over all tasks.
    std::istringstream children(readFile(task.path() / "children"));
    for (pid_t pid; children >> pid;)
      if (readFile("/proc/" + std::to_string(pid) + "/comm") == "ffmpeg\n") out.push_back(pid);
  }
  return out;
}

std::vector<std::string> filesOpenIn(pid_t pid, const std::string& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  // The links in /proc hold resolved absolute paths, so the folder is resolved too before
  // comparing. Only files directly in it match, not those in subfolders.
  const std::filesystem::path in = std::filesystem::weakly_canonical(folder, ec);
  for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    const std::filesystem::path target = std::filesystem::read_symlink(fd.path(), ec);
    // A descriptor closed since the listing sets ec and is skipped; a socket's target, such as
    // "socket:[123]", has no parent path to match.
    if (!ec && target.parent_path() == in) out.push_back(target);
  }
  return out;
}

}  // namespace gw::test
