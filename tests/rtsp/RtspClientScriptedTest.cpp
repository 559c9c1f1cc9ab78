// The stream-socket client over real loopback sockets against scripted cameras: the walk with
// an answer split over reads, Digest log-in, hostile answers that must not make it flood, and
// the probe command's printing of what a camera sends.
#include "ScriptedRtspServer.h"
#include "rtsp/client/rtspClient.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace gw {
namespace {

// Checks what the client writes, byte for byte or by request count, when the answers come from a
// script. Some tests send answer bytes by hand through ScriptedRtspServer, which allows an answer
// to be cut in two; others give ScriptedRtspResponder a function that builds a reply from each
// request. Sockets and signals need the event loop, so the tests wait with QTest::qWaitFor or the
// server's own wait before they look at results. The last test runs the probe command as a child
// process and checks its output instead.
const QByteArray kDescribe = "DESCRIBE rtsp://cam/live_mpeg4.sdp RTSP/1.0\r\nCSeq: 1\r\n\r\n";
const QByteArray kSdp =
    "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=x\r\nt=0 0\r\na=control:*\r\n"
    "m=video 0 RTP/AVP 96\r\na=rtpmap:96 MP4V-ES/90000\r\na=control:stream=0\r\n"
    "m=audio 0 RTP/AVP 97\r\na=rtpmap:97 AMR/8000/1\r\na=control:stream=1\r\n";

// A track takes two neighbouring ports, so 40000 gives client_port=40000-40001 and the next track
// starts at port + 2.
QByteArray transport(int port) {
  return "Transport: RTP/AVP;unicast;client_port=" + QByteArray::number(port) + "-" + QByteArray::number(port + 1) +
         "\r\n";
}

class RtspClientScripted : public ::testing::Test {
 protected:
  void SetUp() override {
    loopback_.listen(QHostAddress::LocalHost, 0);
    client_.setHostName(QStringLiteral("127.0.0.1"));
    client_.setPort(server_.port());
    client_.setUrl(QStringLiteral("rtsp://cam/live_mpeg4.sdp"));
    client_.setClientPort(loopback_.serverPort());
    QObject::connect(&client_, &rtspClient::handshakeFailed, &client_, [this](const QString& why) { failed_ = why; });
  }

  ScriptedRtspServer server_;
  QTcpServer loopback_;
  rtspClient client_;
  QString failed_;
};

TEST_F(RtspClientScripted, SetsUpEachTrackOnceAtItsSdpAddressThenPlays) {
  client_.ConnectToRtspServer();
  ASSERT_TRUE(server_.waitForReceived(kDescribe));
  // The head first, the SDP body in later reads: nothing is sent until the answer is whole.
  server_.send("RTSP/1.0 200 OK\r\nCSeq: 1\r\nContent-Base: rtsp://cam/live_mpeg4.sdp/\r\nContent-Length: " +
               QByteArray::number(kSdp.size()) + "\r\n\r\n" + kSdp.left(30));
  // Lets the event loop run, so that a request sent too early, on the head alone, would have
  // arrived before the next check.
  QTest::qWait(100);
  EXPECT_EQ(server_.received(), kDescribe);
  server_.send(kSdp.mid(30));
  const int port = loopback_.serverPort();
  const QByteArray setup0 = "SETUP rtsp://cam/live_mpeg4.sdp/stream=0 RTSP/1.0\r\nCSeq: 2\r\n" + transport(port) + "\r\n";
  ASSERT_TRUE(server_.waitForReceived(setup0)) << server_.received().constData();

  server_.send("RTSP/1.0 200 OK\r\nCSeq: 2\r\nSession: 4711;timeout=60\r\n\r\n");
  // Only "4711" may come back in the Session header, without the time-out parameter the camera
  // added. The ports move on by two, past the pair of the first track.
  const QByteArray setup1 = "SETUP rtsp://cam/live_mpeg4.sdp/stream=1 RTSP/1.0\r\nCSeq: 3\r\nSession: 4711\r\n" +
                            transport(port + 2) + "\r\n";
  ASSERT_TRUE(server_.waitForReceived(setup1)) << server_.received().constData();
  EXPECT_EQ(client_.sessionID(), QStringLiteral("4711"));
  EXPECT_TRUE(client_.isSetVideoTrack());
  // The second SETUP is sent but not yet answered; a track counts as set only once its answer has
  // come.
  EXPECT_FALSE(client_.isSetAudioTrack());

  server_.send("RTSP/1.0 200 OK\r\nCSeq: 3\r\nSession: 4711;timeout=60\r\n\r\n");
  const QByteArray play = "PLAY rtsp://cam/live_mpeg4.sdp/ RTSP/1.0\r\nCSeq: 4\r\nSession: 4711\r\n\r\n";
  ASSERT_TRUE(server_.waitForReceived(play));
  // The loopback pair was opened on the way to PLAY.
  EXPECT_TRUE(client_.hasLoopback());
  EXPECT_TRUE(QTest::qWaitFor([&] { return loopback_.hasPendingConnections(); }, 5000));

  bool playing = false;
  // PLAY has been received but not answered, so connecting here is still early enough to catch the
  // signal.
  QObject::connect(&client_, &rtspClient::handshakePlaying, &client_, [&] { playing = true; });
  server_.send("RTSP/1.0 200 OK\r\nCSeq: 4\r\nSession: 4711\r\n\r\n");
  ASSERT_TRUE(QTest::qWaitFor([&] { return playing; }, 5000));
  EXPECT_TRUE(client_.isConnect() && client_.isSetVideoTrack() && client_.isSetAudioTrack() && client_.isPlay());
  // Comparing the whole stream also catches a repeated or additional request, which the waits
  // above would let pass.
  EXPECT_EQ(server_.received(), kDescribe + setup0 + setup1 + play);
  EXPECT_TRUE(failed_.isEmpty()) << failed_.toStdString();

  // cleanUpStreams ends the RTSP connection only.
  client_.cleanUpStreams();
  EXPECT_FALSE(client_.hasConnection());
  EXPECT_TRUE(client_.hasLoopback());
  EXPECT_TRUE(QTest::qWaitFor([&] { return server_.closedByClient(); }, 5000));
}

// Digest hashes are joined as lower-case hex text, not as raw bytes, and toHex gives that form.
QByteArray md5Hex(const QByteArray& text) { return QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex(); }

TEST(RtspClientLogIn, ReachesPlayWithDigestCheckedOnEveryRequest) {
  const QByteArray realm = "Camera 1", nonce = "b64a1f3e5c";
  int refused = 0;
  ScriptedRtspResponder camera([&](const ScriptedRequest& r) {
    // The camera's own check of the answer (RFC 2617, qop "auth").
    const QByteArray auth = r.header("Authorization");
    // Reads one parameter of the Authorization header, quoted or bare: uri="abc" gives abc, and
    // nc=00000001, gives 00000001. A missing parameter gives an empty array, so the comparison
    // with the expected answer fails.
    auto param = [&](const QByteArray& name) {
      const qsizetype at = auth.indexOf(name + "=");
      if (at < 0) return QByteArray();
      QByteArray v = auth.mid(at + name.size() + 1);
      if (v.startsWith('"')) return v.mid(1, v.indexOf('"', 1) - 1);
      return v.left(v.indexOf(','));
    };
    // The password is hashed as UTF-8, with the two bytes c3 b6 for the letter that setCredentials
    // gets as U+00F6; a Latin-1 encoding would give another hash and be refused.
    const QByteArray ha1 = md5Hex("admin:" + realm + ":pa ss:w\xc3\xb6rd");
    // The method and address go into the hash, so an answer computed for DESCRIBE is refused when
    // sent again with SETUP or PLAY.
    const QByteArray ha2 = md5Hex(r.method + ":" + param("uri"));
    const QByteArray expected =
        md5Hex(ha1 + ":" + nonce + ":" + param("nc") + ":" + param("cnonce") + ":auth:" + ha2);
    // The first DESCRIBE carries no Authorization and lands here. The uri parameter must also
    // equal the address on the request line, otherwise a correct hash over another address would
    // pass.
    if (!auth.startsWith("Digest ") || param("response") != expected || param("uri") != r.uri) {
      ++refused;
      // Both schemes are offered, but the check above accepts only Digest, so a client that chose
      // Basic would never reach PLAY.
      return ScriptedRtspResponder::reply(
          r, "401 Unauthorized", "WWW-Authenticate: Digest realm=\"" + realm + "\", nonce=\"" + nonce + "\", qop=\"auth\"\r\n"
                                 "WWW-Authenticate: Basic realm=\"" + realm + "\"\r\n");
    }
    if (r.method == "DESCRIBE") return ScriptedRtspResponder::reply(r, "200 OK", {}, kSdp);
    return ScriptedRtspResponder::reply(r, "200 OK", "Session: 12345678\r\n");
  });
  rtspClient client;
  client.setHostName(QStringLiteral("127.0.0.1"));
  client.setPort(camera.port());
  client.setUrl(camera.url());
  client.setClientPort(40000);
  client.setCredentials(QStringLiteral("admin"), QStringLiteral("pa ss:w\u00f6rd"));
  client.ConnectToRtspServer();
  ASSERT_TRUE(QTest::qWaitFor([&] { return client.isPlay(); }, 10000));
  EXPECT_EQ(refused, 1);  // the first DESCRIBE only
  QList<QByteArray> methods;
  for (const auto& r : camera.requests()) methods << r.method + " " + r.uri;
  // The script gives no Content-Base here, so the tracks are expected below the requested address
  // with a slash put between, and PLAY at the address without one.
  EXPECT_EQ(methods, (QList<QByteArray>{"DESCRIBE " + camera.url().toUtf8(), "DESCRIBE " + camera.url().toUtf8(),
                                        "SETUP " + camera.url().toUtf8() + "/stream=0",
                                        "SETUP " + camera.url().toUtf8() + "/stream=1",
                                        "PLAY " + camera.url().toUtf8()}));
}

// A camera that answers every request alike: the client stops by itself, after few requests.
TEST(RtspClientHostile, EveryAnswerTheSameNeverMakesItFlood) {
  // Forty tracks, t0 to t39, are more than the client is expected to set up.
  QByteArray manyTracks;
  for (int i = 0; i < 40; ++i) manyTracks += "m=video 0 RTP/AVP 96\r\na=control:t" + QByteArray::number(i) + "\r\n";
  // The request counts are exact. A 404 or 500 ends the walk after one DESCRIBE; a 401 allows one
  // more try with the log-in, so two. The 40 tracks give 18: one DESCRIBE, 16 SETUPs and one PLAY,
  // so the tracks beyond the sixteenth are left out and playing still starts.
  const struct {
    const char* name;
    QByteArray status;
    QByteArray headers;
    QByteArray body;
    bool withLogIn;
    int requests;
    bool plays;
  } cases[] = {
      {"404 to everything", "404 Not Found", {}, {}, false, 1, false},
      {"401 to everything", "401 Unauthorized", "WWW-Authenticate: Basic realm=\"x\"\r\n", {}, true, 2, false},
      {"500 with a body", "500 Internal Server Error", {}, QByteArray(60000, 'x'), false, 1, false},
      {"200 with 40 tracks to everything", "200 OK", "Session: 1\r\n", manyTracks, false, 18, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The method is ignored, so in the last case the SETUP answers carry the track list as well,
    // and it must not start further SETUPs.
    ScriptedRtspResponder camera([&](const ScriptedRequest& r) {
      return ScriptedRtspResponder::reply(r, c.status, c.headers, c.body);
    });
    rtspClient client;
    client.setHostName(QStringLiteral("127.0.0.1"));
    client.setPort(camera.port());
    client.setUrl(camera.url());
    client.setClientPort(40000);
    if (c.withLogIn) client.setCredentials(QStringLiteral("admin"), QStringLiteral("x"));
    QString failed;
    QObject::connect(&client, &rtspClient::handshakeFailed, &client, [&](const QString& why) { failed = why; });
    client.ConnectToRtspServer();
    // Either outcome ends the wait; which one was right is checked below, after the pause.
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.isPlay() || !failed.isEmpty(); }, 10000));
    QTest::qWait(300);  // anything more would have been sent by now
    EXPECT_EQ(camera.requests().size(), c.requests);
    EXPECT_EQ(client.isPlay(), c.plays) << failed.toStdString();
    // Ties the table to the client's own limit: lowering kMaxRequests below 18 fails here as well.
    EXPECT_LE(camera.requests().size(), rtsp::RtspHandshake::kMaxRequests);
  }
}

TEST(RtspClientHostile, TextThatIsNotAnAnswerEndsTheConnection) {
  ScriptedRtspServer server;
  rtspClient client;
  client.setHostName(QStringLiteral("127.0.0.1"));
  client.setPort(server.port());
  client.setUrl(QStringLiteral("rtsp://cam/x"));
  QString failed;
  QObject::connect(&client, &rtspClient::handshakeFailed, &client, [&](const QString& why) { failed = why; });
  client.ConnectToRtspServer();
  ASSERT_TRUE(server.waitForReceived("DESCRIBE"));
  // There is no line end in these bytes, so a client that kept waiting for a complete status line
  // would never report a failure.
  server.send(QByteArray(20000, 'A'));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !failed.isEmpty(); }, 5000));
  EXPECT_TRUE(failed.contains(QLatin1String("RTSP status line"))) << failed.toStdString();
  EXPECT_TRUE(QTest::qWaitFor([&] { return server.closedByClient(); }, 5000));
  EXPECT_FALSE(client.hasConnection());
}

TEST_F(RtspClientScripted, CodesOutsideTheTableSendNothing) {
  client_.ConnectToRtspServer();
  ASSERT_TRUE(server_.waitForReceived(kDescribe));
  client_.sendRtspCommand(0);
  client_.sendRtspCommand(8);
  // Code 7 is in the table and sends OPTIONS. It comes after 0 and 8 on the same connection, so
  // once it has arrived anything those two had written would have arrived before it; CSeq 2 shows
  // that they used up no number either.
  client_.sendRtspCommand(7);
  const QByteArray options = "OPTIONS rtsp://cam/live_mpeg4.sdp RTSP/1.0\r\nCSeq: 2\r\n\r\n";
  ASSERT_TRUE(server_.waitForReceived(options));
  EXPECT_EQ(server_.received(), kDescribe + options);
}

TEST_F(RtspClientScripted, TheEndOfTheConnectionForgetsIt) {
  client_.ConnectToRtspServer();
  ASSERT_TRUE(server_.waitForReceived(kDescribe));
  server_.closeConnection();
  // The client learns of the close through its event loop, so the state is waited for and not read
  // at once.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !client_.hasConnection(); }, 5000));
  client_.sendRtspCommand(1);  // nothing to write to: no effect
  EXPECT_FALSE(client_.hasConnection());
}

// Each half leaves out one part of the address: first the host name is unset, then the port is 0.
// The check follows the call directly, so not even a pending connection may exist.
TEST(RtspClient, WithoutAnAddressNoConnectionIsMade) {
  rtspClient client;
  client.setPort(554);
  client.ConnectToRtspServer();
  EXPECT_FALSE(client.hasConnection());
  client.setHostName(QStringLiteral("127.0.0.1"));
  client.setPort(0);
  client.ConnectToRtspServer();
  EXPECT_FALSE(client.hasConnection());
}

// The probe command against a camera whose answers carry terminal escapes and bytes that are
// not UTF-8, with the password from a file: nothing raw reaches the terminal, no password.
TEST(RtspProbeCommand, EscapesCameraTextAndNeverPrintsThePassword) {
  ScriptedRtspResponder camera([&](const ScriptedRequest& r) {
    // Any log-in is accepted after this first refusal; the test is about what gets printed, not
    // about whether the password is right. The realm puts an escape sequence into the challenge.
    if (r.header("Authorization").isEmpty())
      return ScriptedRtspResponder::reply(r, "401 Unauthorized", "WWW-Authenticate: Basic realm=\"\x1b]0;owned\a\"\r\n");
    if (r.method == "DESCRIBE")
      return ScriptedRtspResponder::reply(r, "200 OK", "X-Name: \x1b[2J\xff\xfe caf\xc3\xa9\r\n", kSdp);
    return ScriptedRtspResponder::reply(r, "200 OK", "Session: s1\r\n");
  });
  QTemporaryDir dir;
  QFile passwordFile(dir.filePath(QStringLiteral("pw")));
  ASSERT_TRUE(passwordFile.open(QIODevice::WriteOnly));
  passwordFile.write("Zq9-secret\n");
  // Closed before the child starts, so that the password is written out of the buffer and the
  // child can read it.
  passwordFile.close();

  QProcess probe;
  // The command's path comes from the environment variable GW_RTSP_CLI, which must be set for this
  // test to start anything.
  probe.start(QString::fromLocal8Bit(qgetenv("GW_RTSP_CLI")),
              {QStringLiteral("probe"), camera.url(), QStringLiteral("--user"), QStringLiteral("admin"),
               QStringLiteral("--password-file"), passwordFile.fileName(), QStringLiteral("--timeout"),
               QStringLiteral("5")});
  ASSERT_TRUE(probe.waitForStarted());
  // Waits with the event loop running, which also notices the end of the child; a blocking wait
  // would hold up whatever sockets this thread serves while the child needs its answers.
  ASSERT_TRUE(QTest::qWaitFor([&] { return probe.state() == QProcess::NotRunning; }, 20000));
  const QByteArray out = probe.readAllStandardOutput();
  const QByteArray err = probe.readAllStandardError();
  EXPECT_EQ(probe.exitCode(), 0) << out.constData() << err.constData();
  EXPECT_TRUE(out.contains("== handshake complete")) << out.constData();
  // Both output streams are checked, as a message on the error stream reaches the terminal too.
  // The Base64 form is looked for because Basic sends the name and password merely encoded, so
  // printing it would give the password away.
  for (const QByteArray& text : {out, err}) {
    EXPECT_FALSE(text.contains('\x1b'));
    EXPECT_FALSE(text.contains('\a'));
    EXPECT_FALSE(text.contains("\xff"));
    EXPECT_FALSE(text.contains("Zq9-secret"));
    EXPECT_FALSE(text.contains(QByteArray("admin:Zq9-secret").toBase64()));
  }
  // Control bytes and bytes that aren't UTF-8 appear as visible text, ESC as the four characters
  // \x1b, while the valid two-byte letter c3 a9 passes unchanged.
  EXPECT_TRUE(out.contains("<< X-Name: \\x1b[2J\\xff\\xfe caf\xc3\xa9")) << out.constData();
  EXPECT_TRUE(out.contains("realm=\"\\x1b]0;owned\\x07\"")) << out.constData();
  // The scheme stays readable and only the credentials are replaced, so the output still shows
  // which log-in was used.
  EXPECT_TRUE(out.contains(">> Authorization: Basic (hidden)")) << out.constData();
}

}  // namespace
}  // namespace gw
