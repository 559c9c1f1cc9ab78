// The simulator's HTTP side: the motion-event stream with its authentication, keep-alive and
// motion bytes, the faults the control port can switch on, the page, and client counting.
#include <arpa/inet.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

#include "CamsimProcess.h"

namespace gw::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Drives a two-camera simulator process over raw loopback sockets and checks the bytes that come
// back. A test opens a Connection to a camera's port, sends a GET and waits on the growing
// `received` text, while faults, motion and drops are ordered through the one CamsimProcess the
// suite shares. That process outlives each test, so TearDown puts camera 1, the only one whose
// behaviour the tests change, back to normal.
std::string basic(const std::string& credentials) {
  gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(credentials.data()), credentials.size());
  std::string value = std::string("Authorization: Basic ") + encoded + "\r\n";
  g_free(encoded);
  return value;
}

// One HTTP connection to a camera, read with bounded waits.
class Connection {
 public:
  explicit Connection(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A failed connect leaves fd_ at -1, so it shows up as false from the first send() or get().
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~Connection() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool send(const std::string& text) {
    // A short write counts as failure. MSG_NOSIGNAL turns a write to a closed peer into an error
    // instead of a SIGPIPE that would end the test program.
    return fd_ >= 0 && ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
  }
  // `extra` must be whole header lines, each ending in CRLF as basic() builds them, because the
  // blank line that ends the head follows directly.
  bool get(const std::string& path, const std::string& extra = "") {
    return send("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra + "\r\n");
  }
  // Reads until `done` holds for what has arrived, the peer closes, or the timeout passes.
  template <typename Done>
  bool readUntil(Done done, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    // `done` is tested before the deadline and `closed`, so data that arrived earlier, or just
    // ahead of the close, still counts.
    while (!done(received)) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0 || closed) return false;
      pollfd p{fd_, POLLIN, 0};
      // A poll timeout or an interrupted call goes round again, and the deadline check decides.
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char buffer[4096];
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      // An orderly end (0) and an error such as a reset (-1) both count as closed.
      if (n <= 0) closed = true;
      else received.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
  }
  bool readHead(std::chrono::milliseconds timeout = 5s) {
    return readUntil([](const std::string& r) { return r.find("\r\n\r\n") != std::string::npos; }, timeout);
  }
  // The prefix is 9 characters long and atoi stops at the blank after the code: "HTTP/1.1 401 ..."
  // gives 401. Without a status line the result is 0.
  int status() const { return received.starts_with("HTTP/1.1 ") ? std::atoi(received.c_str() + 9) : 0; }
  std::string body() const {
    const auto at = received.find("\r\n\r\n");
    return at == std::string::npos ? std::string() : received.substr(at + 4);
  }
  // The condition never holds, so this reads until the close or the timeout; what arrives
  // meanwhile stays in `received` for later checks.
  bool waitClosed(std::chrono::milliseconds timeout) {
    readUntil([](const std::string&) { return false; }, timeout);
    return closed;
  }

  // Grows across requests on one connection; clear it before reading a second answer.
  std::string received;
  bool closed = false;

 private:
  int fd_ = -1;
};

class CamsimHttp : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { cams_ = new CamsimProcess(CamsimOptions{.cameras = 2}); }
  static void TearDownTestSuite() {
    delete cams_;
    cams_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(cams_->ready()) << cams_->error(); }
  void TearDown() override {
    if (cams_->ready()) {
      cams_->setArm(1);
      cams_->setMotionPeriod(1, 0);
      // Leftover streams would upset the exact client counts that other tests wait for.
      cams_->dropConnections(1);
    }
  }
  std::string rightCredentials() const { return basic(cams_->options().user + ":" + cams_->options().password); }

  static CamsimProcess* cams_;
};
CamsimProcess* CamsimHttp::cams_ = nullptr;

TEST_F(CamsimHttp, EventStreamRefusesMissingOrWrongCredentials) {
  for (const std::string& authorization :
       {std::string(), basic("admin:wrong"), basic("root:admin"), std::string("Authorization: Digest x\r\n")}) {
    Connection c(cams_->port(1));
    ASSERT_TRUE(c.get("/stream.arm", authorization));
    ASSERT_TRUE(c.readHead()) << authorization;
    EXPECT_EQ(c.status(), 401) << authorization;
    EXPECT_NE(c.received.find("WWW-Authenticate: Basic realm="), std::string::npos) << c.received;
  }
}

TEST_F(CamsimHttp, EventStreamSendsKeepAliveAndMotionBytes) {
  Connection c(cams_->port(1));
  ASSERT_TRUE(c.get("/stream.arm", rightCredentials()));
  ASSERT_TRUE(c.readHead());
  ASSERT_EQ(c.status(), 200) << c.received;
  // A byte 0 each second while nothing happens.
  ASSERT_TRUE(c.readUntil([](const std::string& r) { return r.find("\r\n\r\n") + 4 < r.size(); }, 3s));
  // The length is given explicitly because a plain "\0" literal would make an empty string.
  EXPECT_EQ(c.body(), std::string(1, '\0'));

  int reached = 0;
  ASSERT_TRUE(cams_->triggerMotion(1, &reached));
  EXPECT_EQ(reached, 1);
  EXPECT_TRUE(c.readUntil([&](const std::string&) { return c.body().find('\1') != std::string::npos; }, 2s));

  // Periodic motion: several byte 1 within a second, and none once switched off again.
  ASSERT_TRUE(cams_->setMotionPeriod(1, 100));
  // Counts over the whole body, so the byte from triggerMotion is included: reaching 5 takes four
  // periodic ones, about 0.4 s at 100 ms.
  const auto ones = [&] {
    const std::string body = c.body();
    return std::count(body.begin(), body.end(), '\1');
  };
  EXPECT_TRUE(c.readUntil([&](const std::string&) { return ones() >= 5; }, 3s));
  ASSERT_TRUE(cams_->setMotionPeriod(1, 0));
  c.readUntil([](const std::string&) { return false; }, 200ms);  // what was already on its way
  const auto before = ones();
  // Long enough for some fifteen periods of 100 ms. Keep-alive zeros may still arrive, so only the
  // ones are compared.
  c.readUntil([](const std::string&) { return false; }, 1500ms);
  EXPECT_EQ(ones(), before);
  EXPECT_FALSE(c.closed);
}

TEST_F(CamsimHttp, EventStreamFaultsFromTheControlPort) {
  // The request carries the right credentials, so a 401 here comes from the fault setting.
  for (const int status : {500, 401}) {
    ASSERT_TRUE(cams_->setArm(1, status));
    Connection c(cams_->port(1));
    ASSERT_TRUE(c.get("/stream.arm", rightCredentials()));
    ASSERT_TRUE(c.readHead());
    EXPECT_EQ(c.status(), status);
  }

  // The stream is to end after two body bytes, behind an ordinary 200 head.
  ASSERT_TRUE(cams_->setArm(1, 200, 2));
  Connection shortStream(cams_->port(1));
  ASSERT_TRUE(shortStream.get("/stream.arm", rightCredentials()));
  EXPECT_TRUE(shortStream.waitClosed(5s));
  EXPECT_EQ(shortStream.status(), 200);
  EXPECT_EQ(shortStream.body().size(), 2u);

  ASSERT_TRUE(cams_->setArm(1, 200, std::nullopt, true));
  Connection hung(cams_->port(1));
  ASSERT_TRUE(hung.get("/stream.arm", rightCredentials()));
  EXPECT_FALSE(hung.readUntil([](const std::string& r) { return !r.empty(); }, 1500ms));
  EXPECT_FALSE(hung.closed) << "a hung answer keeps the connection open";
  // The hung request counts as an HTTP connection but not as an event stream. Exactly 1 also
  // requires the earlier connections to be gone, hence the wait.
  EXPECT_TRUE(cams_->waitForClients(1, [](const CamsimClients& n) { return n.http == 1 && n.arm == 0; }, 5s));

  ASSERT_TRUE(cams_->setArm(1));
  Connection normal(cams_->port(1));
  ASSERT_TRUE(normal.get("/stream.arm", rightCredentials()));
  ASSERT_TRUE(normal.readHead());
  EXPECT_EQ(normal.status(), 200);
}

TEST_F(CamsimHttp, PageNamesTheCameraAndOtherPathsAreNotFound) {
  Connection c(cams_->port(2));
  ASSERT_TRUE(c.get("/"));
  ASSERT_TRUE(c.readUntil([](const std::string& r) { return r.find("</html>") != std::string::npos; }, 5s));
  EXPECT_EQ(c.status(), 200);
  EXPECT_NE(c.body().find("Camera 2"), std::string::npos);
  // The same connection serves the next request.
  c.received.clear();
  ASSERT_TRUE(c.get("/snapshot.jpg"));
  // Had `received` not been emptied, the page's old head would satisfy this at once and status()
  // would still say 200.
  ASSERT_TRUE(c.readHead());
  EXPECT_EQ(c.status(), 404);
}

TEST_F(CamsimHttp, CountsStreamsAndDropsThem) {
  Connection a(cams_->port(1)), b(cams_->port(1));
  for (Connection* c : {&a, &b}) {
    ASSERT_TRUE(c->get("/stream.arm", rightCredentials()));
    ASSERT_TRUE(c->readHead());
  }
  EXPECT_TRUE(cams_->waitForClients(1, [](const CamsimClients& n) { return n.arm == 2; }, 5s));
  // Both open streams belong to camera 1.
  EXPECT_EQ(cams_->clients(2)->arm, 0) << "another camera's streams are its own";
  ASSERT_TRUE(cams_->dropConnections(1));
  EXPECT_TRUE(a.waitClosed(5s));
  EXPECT_TRUE(b.waitClosed(5s));
  EXPECT_TRUE(cams_->waitForClients(1, [](const CamsimClients& n) { return n.http == 0; }, 5s));
}

TEST_F(CamsimHttp, ControlPortRefusesUnknownCamerasAndRequests) {
  int status = 0;
  // control() is expected to return true even for a refusal; the refusal itself arrives in
  // `status`. Camera 3 does not exist because the suite starts two.
  EXPECT_TRUE(cams_->control("POST", "/cam/3/motion", &status));
  EXPECT_EQ(status, 404);
  EXPECT_TRUE(cams_->control("POST", "/cam/1/arm?status=abc", &status));
  EXPECT_EQ(status, 400);
  // A known request with the wrong method gives 405, while an unknown request name below gives
  // 404.
  EXPECT_TRUE(cams_->control("GET", "/cam/1/motion", &status));
  EXPECT_EQ(status, 405);
  EXPECT_TRUE(cams_->control("POST", "/cam/1/explode", &status));
  EXPECT_EQ(status, 404);
}

}  // namespace
}  // namespace gw::test
