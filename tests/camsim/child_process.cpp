/*
 * Starts a program with its output going into a pipe, then drains that pipe and reaps the process
 * under one deadline in wait(). A pid_ of -1 means there is nothing to wait for, because the start
 * failed or the process was already reaped. The destructor waits with a zero timeout, so a process
 * still running is killed and reaped.
 */
#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace gw::test {

ChildProcess::ChildProcess(std::vector<std::string> args) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return;
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // dup2 clears close-on-exec on the copies. The parent closes its own write end after the spawn,
  // or reading would never reach end of file.
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) pid_ = pid;
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  fd_ = fds[0];
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0) wait(std::chrono::milliseconds(0));
  if (fd_ >= 0) ::close(fd_);
}

int ChildProcess::wait(std::chrono::milliseconds timeout) {
  if (pid_ <= 0) return -1;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  bool open = fd_ >= 0;
  while (open) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[4096];
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n <= 0) open = false;
    else output_.append(buffer, static_cast<std::size_t>(n));
  }
  int status = 0;
  pid_t done = ::waitpid(pid_, &status, WNOHANG);
  // End of output does not prove that the process has exited, so its exit is polled under the same
  // deadline.
  while (done == 0 && std::chrono::steady_clock::now() < deadline) {
    ::usleep(10000);
    done = ::waitpid(pid_, &status, WNOHANG);
  }
  if (done != pid_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return -1;
  }
  // Once reaped, the number may go to another process, which a later kill would hit.
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int runProgram(const std::vector<std::string>& args, std::chrono::milliseconds timeout,
               std::string* output) {
  ChildProcess child(args);
  const int status = child.wait(timeout);
  if (output) *output = child.output();
  return status;
}

}  // namespace gw::test
