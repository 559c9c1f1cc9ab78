// The simulator as a process: sixteen cameras in one, a prompt and clean end on SIGTERM with
// clients attached, and the exit statuses the test support relies on.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "CamsimProcess.h"
#include "child_process.h"

namespace gw::test {
namespace {

using namespace std::chrono_literals;

// Pids of the live processes whose parent is `parent`.
std::set<pid_t> childrenOf(pid_t parent) {
  std::set<pid_t> children;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    const auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    int ppid = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent)
      children.insert(std::stoi(name));
  }
  return children;
}

bool alive(pid_t pid) { return ::kill(pid, 0) == 0; }

std::string httpGet(int port, const std::string& path) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  timeval timeout{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string answer;
  const std::string request = "GET " + path + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) > 0) {
    char buffer[4096];
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, n);
  }
  ::close(fd);
  return answer;
}

TEST(CamsimProcess, SixteenCamerasAnswerOnTheirOwnPorts) {
  CamsimProcess cams(CamsimOptions{.cameras = 16});
  ASSERT_TRUE(cams.ready()) << cams.error();
  for (int k = 1; k <= 16; ++k) {
    EXPECT_EQ(cams.port(k), cams.port(1) + k - 1);
    const std::string page = httpGet(cams.port(k), "/");
    EXPECT_NE(page.find("<h1>Camera " + std::to_string(k) + "</h1>"), std::string::npos) << k;
  }
  std::string output;
  EXPECT_EQ(runProgram({GRIDWATCH_FFPROBE, "-v", "error", "-show_entries", "stream=codec_name",
                        cams.rtspUrl(16, true, true)},
                       30s, &output),
            0)
      << output;
}

// With a client on RTSP and one on the event stream, SIGTERM ends the process within a
// second, with status 0 and no child process left behind.
TEST(CamsimProcess, SigtermEndsItPromptlyAndCleanly) {
  // LeakSanitizer's scan at exit takes about half a second under load of its own; what is
  // timed here is the simulator's shutdown. Leaks are still checked by every other test.
  const char* previous = std::getenv("ASAN_OPTIONS");
  const std::string saved = previous ? previous : "";
  ::setenv("ASAN_OPTIONS", (saved + (saved.empty() ? "" : ":") + "detect_leaks=0").c_str(), 1);
  CamsimProcess cams(CamsimOptions{.cameras = 2});
  if (previous) ::setenv("ASAN_OPTIONS", saved.c_str(), 1); else ::unsetenv("ASAN_OPTIONS");
  ASSERT_TRUE(cams.ready()) << cams.error();

  ChildProcess viewer({GRIDWATCH_FFMPEG, "-nostdin", "-v", "error", "-rtsp_transport", "tcp", "-i",
                       cams.rtspUrl(1, true, true), "-f", "null", "-"});
  ASSERT_TRUE(cams.waitForClients(1, [](const CamsimClients& c) { return c.rtsp == 1; }, 20s));
  std::this_thread::sleep_for(1s);  // playing, not just connected
  const std::set<pid_t> children = childrenOf(cams.pid());

  const auto start = std::chrono::steady_clock::now();
  const int status = cams.terminate(5s);  // SIGTERM, and SIGKILL only after 5 s
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, 1s);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  for (const pid_t child : children) EXPECT_FALSE(alive(child)) << "child " << child << " left";
  EXPECT_NE(viewer.wait(10s), -1) << "the viewer did not see the stream end: " << viewer.output();
}

// After serving RTSP (both transports) and an event stream, the simulator ends with status 0:
// under the sanitizers that also means no leak of its own (LeakSanitizer fails the exit).
TEST(CamsimProcess, EndsWithoutErrorsOrLeaksAfterServing) {
  CamsimProcess cams(CamsimOptions{.cameras = 1});
  ASSERT_TRUE(cams.ready()) << cams.error();
  std::string output;
  EXPECT_EQ(runProgram({GRIDWATCH_FFMPEG, "-nostdin", "-v", "error", "-rtsp_transport", "tcp", "-i",
                        cams.rtspUrl(1, true, true), "-frames:v", "10", "-f", "null", "-"},
                       30s, &output),
            0)
      << output;
  EXPECT_EQ(runProgram({GRIDWATCH_FFMPEG, "-nostdin", "-v", "error", "-i", cams.rtspUrl(1),
                        "-frames:v", "10", "-f", "null", "-"},
                       30s, &output),
            0)
      << output;
  EXPECT_NE(httpGet(cams.port(1), "/").find("Camera 1"), std::string::npos);
  EXPECT_TRUE(cams.triggerMotion(1));
  EXPECT_TRUE(cams.stopStream(1) && cams.startStream(1));
  const int status = cams.terminate(10s);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

TEST(CamsimProcess, ExitStatusTellsATakenPortFromABadCommandLine) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(fd, 1), 0);
  socklen_t length = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
  const std::string taken = std::to_string(ntohs(a.sin_port));
  std::string output;
  EXPECT_EQ(runProgram({GRIDWATCH_CAMSIM_PROGRAM, "--base-port", taken}, 20s, &output), 3) << output;
  ::close(fd);

  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--cameras", "0"}, {"--codec", "vp8"}, {"--pattern", "nonsense"},
        {"--width", "12"}, {"stray"}, {"--no-such-option"},
        {"--codec", "none", "--audio", "none"},  // a stream of nothing
        {"--codec", "none", "--sub-size", "320x240"}}) {
    std::vector<std::string> command = {GRIDWATCH_CAMSIM_PROGRAM};
    command.insert(command.end(), args.begin(), args.end());
    EXPECT_EQ(runProgram(command, 20s, &output), 2) << args.front() << ": " << output;
  }
}

}  // namespace
}  // namespace gw::test
