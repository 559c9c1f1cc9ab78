#include "platform/ChildLifetime.h"

#include "platform/DiagnosticLog.h"

#include <QCoreApplication>
#include <QProcess>
#include <QThread>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace gw {

namespace {

constexpr int kExitGraceMs = 3000;
constexpr int kLifelineFd = 3;  // in the watchdog

// The bound children whose process objects still exist. Written on the main thread; read by
// the exit handler, which may run on whichever thread called exit().
std::mutex registryMutex;
std::set<QProcess*>& registry() {
  static auto* children = new std::set<QProcess*>;  // never destroyed: the exit handler reads it
  return *children;
}

void endAtExit() { endBoundChildren(kExitGraceMs); }

// The lifeline: the program holds the write end for as long as it lives and never writes; a
// watchdog reads end-of-file the moment the last holder is gone. Both ends close on exec, so no
// child program ever holds either.
struct Lifeline {
  int readEnd = -1;
  int writeEnd = -1;
};

const Lifeline& lifeline() {
  static const Lifeline line = [] {
    Lifeline l;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) == 0) {
      l.readEnd = fds[0];
      l.writeEnd = fds[1];
    } else {
      logLine(QStringLiteral("No lifeline pipe: children are not ended should the program be killed."));
    }
    return l;
  }();
  return line;
}

void closeAllBut(int keep) {
  if (keep > 0) ::close_range(0, unsigned(keep - 1), 0);
  ::close_range(unsigned(keep + 1), ~0U, 0);
}

// In the child between fork and exec, and in the watchdog: async-signal-safe calls only.
void watchOverChild(Lifeline line) {
  ::setpgid(0, 0);
  if (line.readEnd < 0) return;
  const pid_t child = ::getpid();
  // The raw system call: the C library's fork runs handlers (and the sanitizers' locks) that are
  // not safe in a child of a threaded program.
  const long watchdog = ::syscall(SYS_clone, SIGCHLD, 0, 0, 0, 0);
  if (watchdog != 0) return;  // the child goes on to exec (a failed fork leaves it unwatched)
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // the child's end ends the watchdog, however often
  if (::getppid() != child) ::_exit(0);
  // No copy of the program's sockets, pipes or display connection; the lifeline as descriptor 3.
  if (line.readEnd != kLifelineFd) {
    ::dup2(line.readEnd, kLifelineFd);
    ::close(line.readEnd);
  } else {
    ::fcntl(kLifelineFd, F_SETFD, 0);
  }
  closeAllBut(kLifelineFd);
  for (int s = 1; s < NSIG; ++s) ::signal(s, SIG_DFL);
  // A copy of the program's memory would grow into a second program as the program goes on
  // writing its pages: the watchdog becomes a small shell at once. Its two commands are fixed,
  // built-in, and take no outside text. The environment is the program's.
  static const char* const argv[] = {"gw-watchdog", "-c", "read -r _ <&3; kill -TERM \"$PPID\"", nullptr};
  ::execve("/bin/sh", const_cast<char* const*>(argv), environ);
  // No shell: the watchdog watches as it is.
  char byte;
  while (::read(kLifelineFd, &byte, 1) < 0 && errno == EINTR) {
  }
  if (::getppid() == child) ::kill(child, SIGTERM);
  ::_exit(0);
}

bool onMainThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

}  // namespace

void bindToProgramLifetime(QProcess& process) { bindToProgramLifetime(process, -1); }

void bindToProgramLifetime(QProcess& process, int inputFd) {
  if (!onMainThread()) logLine(QStringLiteral("A child process is started off the main thread."));
  static const bool exitHandlerInstalled = std::atexit(endAtExit) == 0;
  (void)exitHandlerInstalled;
  const Lifeline line = lifeline();
  // The watchdog is forked first, so it never holds the input pipe open.
  process.setChildProcessModifier([line, inputFd] {
    watchOverChild(line);
    if (inputFd >= 0) ::dup2(inputFd, STDIN_FILENO);
  });
  {
    std::lock_guard<std::mutex> lock(registryMutex);
    registry().insert(&process);
  }
  QObject::connect(&process, &QObject::destroyed, [p = &process] {
    std::lock_guard<std::mutex> lock(registryMutex);
    registry().erase(static_cast<QProcess*>(p));
  });
}

int endBoundChildren(int graceMs) {
  std::vector<pid_t> pids;
  {
    std::lock_guard<std::mutex> lock(registryMutex);
    for (QProcess* p : registry())
      if (p->state() != QProcess::NotRunning && p->processId() > 0) pids.push_back(pid_t(p->processId()));
  }
  for (pid_t pid : pids) ::kill(pid, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(graceMs);
  std::vector<pid_t> waiting = pids;
  while (!waiting.empty() && std::chrono::steady_clock::now() < deadline) {
    std::vector<pid_t> still;
    for (pid_t pid : waiting) {
      int status = 0;
      const pid_t r = ::waitpid(pid, &status, WNOHANG);
      // Reaped here, or already reaped by Qt's own child watch: either way it has ended.
      if (r == 0) still.push_back(pid);
      else if (r < 0 && errno != ECHILD) still.push_back(pid);
    }
    waiting.swap(still);
    if (!waiting.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return int(pids.size());
}

}  // namespace gw
