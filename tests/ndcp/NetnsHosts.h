// Test hosts of the namespace network that tests/ndcp/netns-run builds, and responder
// processes started on them.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Runs helper programs inside the namespaces of the test network and ties each one's life to a C++
// object. Environment variables name the client and camera namespaces; Responder and FloodSender
// pick one by index, and Process starts the program there, blocks until its standard output
// announces that it is ready, and ends it on destruction. A test uses NETNS_REQUIRED first, since
// the other helpers depend on the same variables being set. Started programs inherit this
// process's environment through environ.
extern char** environ;

namespace gw::test::netns {

// Splits the value at white space; an unset variable counts as empty text and gives an empty list.
inline std::vector<std::string> Words(const char* variable) {
  std::vector<std::string> out;
  const char* value = std::getenv(variable);
  std::istringstream in(value != nullptr ? value : "");
  for (std::string word; in >> word;) out.push_back(word);
  return out;
}

inline bool Available() { return std::getenv("GW_NETNS_CLIENT") != nullptr; }
inline std::vector<std::string> Cameras() { return Words("GW_NETNS_CAMERAS"); }
inline std::vector<std::string> CameraIps() { return Words("GW_NETNS_CAMERA_IPS"); }
// Call only once Available() holds: a std::string must not be built from a null pointer.
inline std::string Client() { return std::getenv("GW_NETNS_CLIENT"); }

// Has to be a macro, because GTEST_SKIP returns from the function it stands in; that function must
// return void.
#define NETNS_REQUIRED()                                                                              \
  do {                                                                                                \
    if (!gw::test::netns::Available())                                                                \
      GTEST_SKIP() << "needs the namespace network of tests/ndcp/netns-run (root)";                   \
  } while (0)

// A program started in a namespace (`ip netns exec NS program args...`), ended by its process id
// when the object goes. Waits for the program's ready line ("ready", or the simulator's
// "camsim: ready cameras=N").
class Process {
public:
  Process(const std::string& ns, const std::string& program, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"ip", "netns", "exec", ns, program};
    argv.insert(argv.end(), args.begin(), args.end());
    // The spawn call wants a null-terminated array of char pointers. They point into the strings
    // of argv, so argv must stay unchanged until the spawn is done.
    std::vector<char*> raw;
    for (std::string& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    if (posix_spawnp(&pid_, "ip", &actions, nullptr, raw.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end has to go before the wait: with it open, a child that
    // dies early would never show as end of file, and the wait would last its full ten seconds.
    close(out[1]);
    ready_ = pid_ > 0 && WaitForReady(out[0]);
    close(out[0]);
  }
  // Allows 300 waits of 10 ms, about three seconds, for a normal end before SIGKILL. The waitpid
  // calls also reap the child, so no zombie stays behind.
  ~Process() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    for (int i = 0; i < 300; ++i) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  // A copy would signal and reap the same process id a second time.
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  bool ready() const { return ready_; }

private:
  // Collects the output because the ready line may arrive split over several reads. Polling in
  // steps of 100 ms keeps the ten-second limit in force while the child is silent; end of file or
  // a read error fails at once.
  static bool WaitForReady(int fd) {
    std::string seen;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
      pollfd entry{fd, POLLIN, 0};
      if (poll(&entry, 1, 100) <= 0) continue;
      char chunk[64];
      const ssize_t got = read(fd, chunk, sizeof chunk);
      if (got <= 0) return false;
      seen.append(chunk, static_cast<std::size_t>(got));
      if (seen.find("ready\n") != std::string::npos || seen.find("camsim: ready cameras=") != std::string::npos)
        return true;
    }
    return false;
  }
  pid_t pid_ = -1;
  bool ready_ = false;
};

// The simulator's NDCP responder on camera host `host` (0-based).
inline std::unique_ptr<Process> Responder(std::size_t host, std::vector<std::string> args = {}) {
  const char* program = std::getenv("GW_RESPONDER");
  // An index past the camera list selects the client's own namespace; tests pass 99 to occupy the
  // port there.
  auto process = std::make_unique<Process>(host < Cameras().size() ? Cameras()[host] : Client(),
                                           program != nullptr ? program : "gridwatch-camsim-ndcp", args);
  EXPECT_TRUE(process->ready()) << "responder on host " << host << " did not start";
  return process;
}

// The scripted flooding peer (tests/ndcp/flood_sender.cpp) on camera host `host` (0-based).
inline std::unique_ptr<Process> FloodSender(std::size_t host, std::vector<std::string> args) {
  const char* bin = std::getenv("GW_BIN_DIR");
  auto process = std::make_unique<Process>(host < Cameras().size() ? Cameras()[host] : Client(),
                                           std::string(bin != nullptr ? bin : ".") + "/ndcp_flood_sender", args);
  EXPECT_TRUE(process->ready()) << "flood sender on host " << host << " did not start";
  return process;
}

}  // namespace gw::test::netns
