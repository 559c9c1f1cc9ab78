// Scripted RTSP servers that lie: an answer announcing a body of 2 GB must not make the movie
// allocate it, and a camera that redirects elsewhere must not receive another host's
// credentials. The credentials themselves reach the camera that asked, intact. Through every
// route the program receives cameras with.
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QTest>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

#include "LoopbackPeers.h"
#include "RtspRoutes.h"
#include "media/Movie.h"
#include "media/present/MovieView.h"

namespace gw {
namespace {

using test::ScriptedRtspServer;

// Everything written to standard error (the diagnostic log, FFmpeg's own messages) while it
// lives goes to a file instead, read by text().
class StderrCapture {
 public:
  StderrCapture() {
    file_.open();
    std::fflush(stderr);
    saved_ = ::dup(2);
    ::dup2(file_.handle(), 2);
  }
  ~StderrCapture() { restore(); }
  QByteArray text() {
    restore();
    file_.seek(0);
    return file_.readAll();
  }

 private:
  void restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    ::dup2(saved_, 2);
    ::close(saved_);
    saved_ = -1;
  }
  QTemporaryFile file_;
  int saved_ = -1;
};

QByteArray cseq(const QByteArray& request) {
  const auto match = QRegularExpression(QStringLiteral("CSeq:\\s*(\\d+)"),
                                        QRegularExpression::CaseInsensitiveOption)
                         .match(QString::fromLatin1(request));
  return match.hasMatch() ? match.captured(1).toLatin1() : QByteArray("0");
}

QByteArray status(const QByteArray& request, const QByteArray& line, const QByteArray& headers = {}) {
  return "RTSP/1.0 " + line + "\r\nCSeq: " + cseq(request) + "\r\n" + headers + "\r\n";
}

QByteArray options(const QByteArray& request) {
  return status(request, "200 OK", "Public: OPTIONS, DESCRIBE, SETUP, PLAY, TEARDOWN\r\n");
}

class HostileRtsp : public ::testing::TestWithParam<test::RtspRoute> {
 protected:
  MovieOptions quickRetry() const {
    MovieOptions options;
    options.opener = GetParam().opener();
    options.firstPause = std::chrono::milliseconds(100);
    options.maxPause = std::chrono::milliseconds(200);
    return options;
  }
};

QUrl address(const ScriptedRtspServer& server, const char* path = "/live_mpeg4.sdp") {
  return QUrl(QStringLiteral("rtsp://127.0.0.1:%1%2").arg(server.port()).arg(QLatin1String(path)));
}

TEST_P(HostileRtsp, AnAnswerAnnouncingTwoGigabytesFailsTheOpenWithoutTakingItAndIsRetried) {
  ScriptedRtspServer camera([](const QByteArray& request) -> ScriptedRtspServer::Answer {
    if (request.startsWith("OPTIONS")) return {options(request)};
    // A body "of 2 GB" that really comes, faster than any camera sends.
    return {status(request, "200 OK", "Content-Type: application/sdp\r\nContent-Length: 2000000000\r\n"),
            std::int64_t(256) << 20};
  });
  const auto movie = Movie::movieWithURL(address(camera), quickRetry());
  ASSERT_TRUE(QTest::qWaitFor([&] { return movie->stats().attempts >= 3; }, 20000));
  // The movie gave up at the header: only what the socket buffers hold went out.
  EXPECT_LT(camera.largestFillerSent(), std::int64_t(64) << 20);
  EXPECT_EQ(movie->state(), MovieState::Connecting);
}

TEST_P(HostileRtsp, CredentialsGoIntactToTheCameraThatAskedAndNowhereElse) {
  ScriptedRtspServer elsewhere([](const QByteArray& request) -> ScriptedRtspServer::Answer {
    return {status(request, "401 Unauthorized", "WWW-Authenticate: Basic realm=\"elsewhere\"\r\n")};
  });
  const QByteArray location =
      QStringLiteral("rtsp://127.0.0.1:%1/elsewhere").arg(elsewhere.port()).toLatin1();
  ScriptedRtspServer camera([&](const QByteArray& request) -> ScriptedRtspServer::Answer {
    if (request.startsWith("OPTIONS")) return {options(request)};
    if (!request.contains("Authorization:"))
      return {status(request, "401 Unauthorized", "WWW-Authenticate: Basic realm=\"camera\"\r\n")};
    return {status(request, "302 Moved Temporarily", "Location: " + location + "\r\n")};
  });

  MovieOptions options = quickRetry();
  options.access.userName = "front door";
  options.access.password = "p@ss:w/rd% 100";
  StderrCapture log;
  {
    const auto movie = Movie::movieWithURL(address(camera), options);
    ASSERT_TRUE(QTest::qWaitFor([&] { return movie->stats().attempts >= 2 && camera.connections() >= 2; },
                                20000));
  }
  const QByteArray logged = log.text();
  EXPECT_TRUE(logged.contains("not followed")) << logged.toStdString();
  for (const char* secret : {"p@ss", "p%40ss", "ZnJvbnQgZG9vcjpwQHNz"})  // plain, encoded, base64
    EXPECT_FALSE(logged.contains(secret)) << logged.toStdString();

  const QByteArray expected = "Authorization: Basic " + QByteArray("front door:p@ss:w/rd% 100").toBase64();
  bool answered = false;
  for (const QByteArray& request : camera.requests()) {
    EXPECT_FALSE(request.contains("p@ss")) << "the password travelled outside the Authorization header";
    if (request.contains("Authorization:")) {
      answered = true;
      EXPECT_TRUE(request.contains(expected)) << request.toStdString();
    }
  }
  EXPECT_TRUE(answered);
  for (const QByteArray& request : elsewhere.requests())
    EXPECT_FALSE(request.contains("Authorization")) << request.toStdString();
  EXPECT_TRUE(elsewhere.requests().isEmpty());
}

TEST_P(HostileRtsp, ACameraThatRefusesTheCredentialsSaysSoOnTheTile) {
  ScriptedRtspServer camera([](const QByteArray& request) -> ScriptedRtspServer::Answer {
    if (request.startsWith("OPTIONS")) return {options(request)};
    return {status(request, "401 Unauthorized", "WWW-Authenticate: Basic realm=\"camera\"\r\n")};
  });
  MovieOptions options = quickRetry();
  options.access.userName = "admin";
  options.access.password = "wrong";
  MovieView view;
  view.setMovie(Movie::movieWithURL(address(camera), options));
  ASSERT_TRUE(QTest::qWaitFor([&] { return view.movie()->openError().kind() == OpenError::Kind::RefusedCredentials; }, 10000));
  EXPECT_EQ(view.stateText(), QStringLiteral("Wrong user name or password"));
  EXPECT_EQ(view.movie()->state(), MovieState::Connecting);  // and it keeps trying
  const auto attempts = view.movie()->stats().attempts;
  EXPECT_TRUE(QTest::qWaitFor([&] { return view.movie()->stats().attempts > attempts; }, 5000));
}

// A port nobody listens on: bound for a moment to learn a free one, then closed.
std::uint16_t closedPort() {
  test::Fd probe(::socket(AF_INET, SOCK_STREAM, 0));
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof at;
  if (::bind(probe.get(), reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
      ::getsockname(probe.get(), reinterpret_cast<sockaddr*>(&at), &length) != 0)
    return 0;
  return ntohs(at.sin_port);
}

TEST_P(HostileRtsp, ACameraThatDoesNotAnswerSaysSoOnTheTileAndIsTriedAgain) {
  test::SilentListener silent;
  struct Case {
    const char* name;
    std::uint16_t port;
  };
  for (const Case& c : {Case{"connection refused", closedPort()}, Case{"accepts, never answers", silent.port()}}) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.port, 0);
    MovieOptions options = quickRetry();
    options.openTimeout = std::chrono::milliseconds(500);
    MovieView view;
    view.setMovie(Movie::movieWithURL(QUrl(QStringLiteral("rtsp://127.0.0.1:%1/live").arg(c.port)), options));
    EXPECT_EQ(view.stateText(), QStringLiteral("Connecting…"));  // before the first attempt failed
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.movie()->openError().kind() == OpenError::Kind::NoAnswer; }, 10000));
    EXPECT_EQ(view.stateText(), QStringLiteral("Camera does not answer"));
    EXPECT_EQ(view.movie()->state(), MovieState::Connecting);
    const auto attempts = view.movie()->stats().attempts;
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.movie()->stats().attempts > attempts; }, 5000));
    EXPECT_EQ(view.movie()->openError().kind(), OpenError::Kind::NoAnswer);
  }
}

INSTANTIATE_TEST_SUITE_P(Routes, HostileRtsp, ::testing::ValuesIn(test::rtspRoutes()),
                         [](const ::testing::TestParamInfo<test::RtspRoute>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gw
