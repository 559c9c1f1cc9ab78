#include "CamsimProcess.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>

extern char** environ;

namespace gw::test {

namespace {

using Clock = std::chrono::steady_clock;

// The simulator's exit status when one of its ports is taken.
constexpr int kExitAddressInUse = 3;
// Camera ports are drawn below the kernel's ephemeral range, so they do not meet the ports
// that clients are given.
constexpr int kLowestPort = 20000;
constexpr int kHighestPort = 32000;
constexpr int kStartAttempts = 8;

std::string defaultProgram() {
  if (const char* env = std::getenv("GRIDWATCH_CAMSIM")) return env;
#ifdef GRIDWATCH_CAMSIM_PROGRAM
  return GRIDWATCH_CAMSIM_PROGRAM;
#else
  return "gridwatch-camsim";
#endif
}

bool portFree(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

// The value after "key=" in a ready line, up to the next space.
std::optional<int> field(const std::string& line, const std::string& key) {
  const auto at = line.find(" " + key + "=");
  if (at == std::string::npos) return std::nullopt;
  return std::atoi(line.c_str() + at + key.size() + 2);
}

std::optional<int> jsonInt(const std::string& json, const std::string& key) {
  const auto at = json.find("\"" + key + "\":");
  if (at == std::string::npos) return std::nullopt;
  return std::atoi(json.c_str() + at + key.size() + 3);
}

// A blocking request over loopback with a bounded wait for each step.
std::optional<std::string> httpRequest(int port, const std::string& request, int* status) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  timeval timeout{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string answer;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
    char buffer[4096];
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, n);
  }
  ::close(fd);
  const auto headEnd = answer.find("\r\n\r\n");
  if (!answer.starts_with("HTTP/1.1 ") || headEnd == std::string::npos) return std::nullopt;
  if (status) *status = std::atoi(answer.c_str() + 9);
  return answer.substr(headEnd + 4);
}

// Every byte but the unreserved ones as %XX, as the user part of an address needs it.
std::string percentEncoded(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// A file only this user can read, holding `password`; its path, or empty on failure.
std::string writePasswordFile(const std::string& password) {
  const char* dir = std::getenv("TMPDIR");
  std::string path = std::string(dir && *dir ? dir : "/tmp") + "/camsim-password-XXXXXX";
  const int fd = ::mkstemp(path.data());  // mode 0600
  if (fd < 0) return {};
  const bool written = ::write(fd, password.data(), password.size()) ==
                       static_cast<ssize_t>(password.size());
  ::close(fd);
  if (!written) {
    ::unlink(path.c_str());
    return {};
  }
  return path;
}

}  // namespace

CamsimProcess::CamsimProcess(CamsimOptions options) : options_(std::move(options)) {
  if (options_.program.empty()) options_.program = defaultProgram();
  while (options_.path.starts_with('/')) options_.path.erase(0, 1);
  if (options_.basePort > 0) {
    if (startOnce(options_.basePort) == Start::PortTaken && error_.empty()) error_ = "the ports asked for are taken";
    return;
  }
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> pick(kLowestPort, kHighestPort - options_.cameras);
  for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
    const int base = pick(random);
    bool free = true;
    for (int k = 0; k < options_.cameras && free; ++k) free = portFree(base + k);
    if (!free) continue;
    const Start start = startOnce(base);
    if (start == Start::Ready) return;
    if (start == Start::Failed) return;
  }
  if (error_.empty()) error_ = "no free block of ports found";
}

CamsimProcess::~CamsimProcess() { terminate(); }

CamsimProcess::Start CamsimProcess::startOnce(int basePort) {
  passwordFile_ = writePasswordFile(options_.password);
  if (passwordFile_.empty()) {
    error_ = std::string("cannot write the password file: ") + std::strerror(errno);
    return Start::Failed;
  }
  std::vector<std::string> args = {options_.program,
                                   "--cameras", std::to_string(options_.cameras),
                                   "--host", "127.0.0.1",
                                   "--base-port", std::to_string(basePort),
                                   "--user", options_.user,
                                   "--password-file", passwordFile_,
                                   "--width", std::to_string(options_.width),
                                   "--height", std::to_string(options_.height),
                                   "--fps", std::to_string(options_.fps),
                                   "--codec", options_.codec,
                                   "--audio", options_.audio,
                                   "--transport", options_.transport,
                                   "--gop", std::to_string(options_.gop),
                                   "--path", options_.path,
                                   "--control-port", "0"};
  if (options_.rtspAuth) args.insert(args.end(), {"--rtsp-auth", options_.digestAuth ? "digest" : "basic"});
  if (!options_.subSize.empty()) args.insert(args.end(), {"--sub-size", options_.subSize});
  if (!options_.subCodec.empty()) args.insert(args.end(), {"--sub-codec", options_.subCodec});
  if (!options_.subAudio.empty()) args.insert(args.end(), {"--sub-audio", options_.subAudio});
  args.insert(args.end(), options_.extraArgs.begin(), options_.extraArgs.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
    error_ = std::string("pipe: ") + std::strerror(errno);
    ::unlink(passwordFile_.c_str());
    return Start::Failed;
  }
  // fork rather than posix_spawn: the child asks to be sent SIGTERM when the test process dies
  // (a crashed test must not leave a simulator running). Between fork and exec only
  // async-signal-safe calls are made.
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) ::_exit(127);
    const int devNull = ::open("/dev/null", O_RDONLY);
    if (devNull < 0 || ::dup2(devNull, STDIN_FILENO) < 0 || ::dup2(pipeFds[1], STDOUT_FILENO) < 0)
      ::_exit(127);
    ::execve(argv[0], argv.data(), environ);
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  if (pid < 0) {
    ::close(pipeFds[0]);
    ::unlink(passwordFile_.c_str());
    error_ = "cannot start " + options_.program + ": " + std::strerror(errno);
    return Start::Failed;
  }
  pid_ = pid;
  stdoutFd_ = pipeFds[0];
  ports_.assign(static_cast<std::size_t>(options_.cameras), 0);
  const bool ready = readReadyLines();
  // Read at start-up; ready or not, the simulator needs it no more.
  ::unlink(passwordFile_.c_str());
  passwordFile_.clear();
  if (ready) {
    ready_ = true;
    return Start::Ready;
  }
  const int status = terminate();
  if (status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == kExitAddressInUse) {
    error_.clear();
    return Start::PortTaken;
  }
  if (error_.empty()) error_ = "the simulator ended before it was ready (status " + std::to_string(status) + ")";
  return Start::Failed;
}

bool CamsimProcess::readReadyLines() {
  const auto deadline = Clock::now() + options_.readyTimeout;
  std::string buffer;
  int seenCameras = 0;
  bool seenControl = false;
  while (Clock::now() < deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd p{stdoutFd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(std::max<long>(1, left.count()))) <= 0) continue;
    char chunk[1024];
    const ssize_t n = ::read(stdoutFd_, chunk, sizeof chunk);
    if (n <= 0) return false;  // the process closed its output: it ended
    buffer.append(chunk, static_cast<std::size_t>(n));
    for (auto newline = buffer.find('\n'); newline != std::string::npos; newline = buffer.find('\n')) {
      const std::string line = buffer.substr(0, newline);
      buffer.erase(0, newline + 1);
      if (line.starts_with("camsim: camera ")) {
        const int k = std::atoi(line.c_str() + 15);
        const auto port = field(line, "port");
        if (k >= 1 && k <= options_.cameras && port) {
          ports_[static_cast<std::size_t>(k - 1)] = *port;
          ++seenCameras;
        }
      } else if (line.starts_with("camsim: control ready")) {
        if (const auto port = field(line, "port")) controlPort_ = *port;
        seenControl = true;
      } else if (line.starts_with("camsim: ready")) {
        if (seenCameras == options_.cameras && seenControl) return true;
        error_ = "incomplete ready lines";
        return false;
      }
    }
  }
  error_ = "the simulator did not report ready in time";
  return false;
}

int CamsimProcess::terminate(std::chrono::milliseconds grace) {
  if (stdoutFd_ >= 0) {
    ::close(stdoutFd_);
    stdoutFd_ = -1;
  }
  if (pid_ <= 0) return -1;
  ::kill(pid_, SIGTERM);
  const auto deadline = Clock::now() + grace;
  int status = 0;
  while (true) {
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_ || (done < 0 && errno != EINTR)) break;
    if (Clock::now() >= deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  pid_ = -1;
  ready_ = false;
  return status;
}

int CamsimProcess::port(int camera) const {
  if (camera < 1 || camera > static_cast<int>(ports_.size())) return 0;
  return ports_[static_cast<std::size_t>(camera - 1)];
}

std::string CamsimProcess::cameraName(int camera) const { return "Camera " + std::to_string(camera); }

std::string CamsimProcess::rtspUrl(int camera, bool withCredentials, bool tcpSuffix) const {
  std::string url = "rtsp://";
  if (withCredentials) url += percentEncoded(options_.user) + ":" + percentEncoded(options_.password) + "@";
  url += host() + ":" + std::to_string(port(camera)) + "/" + options_.path;
  if (tcpSuffix) url += options_.path.find('?') == std::string::npos ? "?tcp" : "&tcp";
  return url;
}

std::string CamsimProcess::subRtspUrl(int camera, bool withCredentials) const {
  std::string url = "rtsp://";
  if (withCredentials) url += percentEncoded(options_.user) + ":" + percentEncoded(options_.password) + "@";
  return url + host() + ":" + std::to_string(port(camera)) + "/sub";
}

std::string CamsimProcess::armUrl(int camera, bool withCredentials) const {
  std::string url = "http://";
  if (withCredentials) url += percentEncoded(options_.user) + ":" + percentEncoded(options_.password) + "@";
  return url + host() + ":" + std::to_string(port(camera)) + "/stream.arm";
}

std::optional<std::string> CamsimProcess::control(const std::string& method,
                                                  const std::string& path, int* status) {
  if (!ready_) return std::nullopt;
  return httpRequest(controlPort_,
                     method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\n"
                                           "Connection: close\r\n\r\n",
                     status);
}

namespace {

bool ok(std::optional<std::string> body, int status) { return body && status == 200; }

}  // namespace

bool CamsimProcess::triggerMotion(int camera, int* streamsReached) {
  int status = 0;
  auto body = control("POST", "/cam/" + std::to_string(camera) + "/motion", &status);
  if (streamsReached && body) *streamsReached = jsonInt(*body, "streams").value_or(0);
  return ok(body, status);
}

bool CamsimProcess::setMotionPeriod(int camera, int periodMs) {
  int status = 0;
  auto body = control("POST", "/cam/" + std::to_string(camera) + "/motion?period_ms=" +
                                  std::to_string(periodMs), &status);
  return ok(body, status);
}

bool CamsimProcess::stopStream(int camera) {
  int status = 0;
  auto body = control("POST", "/cam/" + std::to_string(camera) + "/stop", &status);
  return ok(body, status);
}

bool CamsimProcess::startStream(int camera) {
  int status = 0;
  auto body = control("POST", "/cam/" + std::to_string(camera) + "/start", &status);
  return ok(body, status);
}

bool CamsimProcess::setArm(int camera, int armStatus, std::optional<int> closeAfter, bool hang) {
  std::string path = "/cam/" + std::to_string(camera) + "/arm?status=" + std::to_string(armStatus);
  if (closeAfter) path += "&close_after=" + std::to_string(*closeAfter);
  if (hang) path += "&hang=1";
  int status = 0;
  auto body = control("POST", path, &status);
  return ok(body, status);
}

bool CamsimProcess::dropConnections(int camera) {
  int status = 0;
  auto body = control("POST", "/cam/" + std::to_string(camera) + "/drop", &status);
  return ok(body, status);
}

std::optional<CamsimClients> CamsimProcess::clients(int camera) {
  int status = 0;
  auto body = control("GET", "/cam/" + std::to_string(camera) + "/clients", &status);
  if (!ok(body, status)) return std::nullopt;
  CamsimClients c;
  c.rtsp = jsonInt(*body, "rtsp").value_or(0);
  c.http = jsonInt(*body, "http").value_or(0);
  c.arm = jsonInt(*body, "arm").value_or(0);
  c.main = jsonInt(*body, "main").value_or(0);
  c.sub = jsonInt(*body, "sub").value_or(0);
  c.streaming = body->find("\"streaming\":true") != std::string::npos;
  c.onvifSubscriptions = jsonInt(*body, "onvif_subscriptions").value_or(0);
  c.onvifCreated = jsonInt(*body, "onvif_created").value_or(0);
  c.onvifRenewals = jsonInt(*body, "onvif_renewals").value_or(0);
  c.onvifPulls = jsonInt(*body, "onvif_pulls").value_or(0);
  return c;
}

bool CamsimProcess::waitForClients(int camera, const std::function<bool(const CamsimClients&)>& done,
                                   std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  do {
    if (const auto c = clients(camera); c && done(*c)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (Clock::now() < deadline);
  return false;
}

}  // namespace gw::test
