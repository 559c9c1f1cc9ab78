// The LIVE555 receiver against scripted cameras for what the simulator cannot be made to do:
// an SDP whose names climb out of the folder, a camera that offers RTP over TCP only, one that
// sends nothing over UDP, a key frame far bigger than a small camera's, terminal escapes.
#include "ReceiverTestSupport.h"
#include "ScriptedRtspServer.h"
#include "rtsp/receiver/TrackFiles.h"
#include "rtsp/receiver/TrackHeaders.h"

#include <QDirIterator>
#include <QFile>
#include <QUrl>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <unistd.h>

namespace gw {
namespace {

// A camera that answers LIVE555's requests with `sdp`; `tcpOnly` refuses RTP over UDP (461).
struct ScriptedCamera {
  ScriptedCamera(QByteArray sdp, bool tcpOnly)
      : server([this, sdp, tcpOnly](const ScriptedRequest& r) -> QByteArray {
          using R = ScriptedRtspResponder;
          if (r.method == "OPTIONS") return R::reply(r, "200 OK", "Public: OPTIONS, DESCRIBE, SETUP, PLAY, TEARDOWN\r\n");
          if (r.method == "DESCRIBE")
            return R::reply(r, "200 OK", "Content-Type: application/sdp\r\nContent-Base: " + server.url().toUtf8() + "/\r\n",
                            sdp);
          if (r.method == "SETUP") {
            const QByteArray transport = r.header("Transport");
            if (transport.contains("RTP/AVP/TCP")) return R::reply(r, "200 OK", "Transport: " + transport + "\r\nSession: 77\r\n");
            if (tcpOnly) return R::reply(r, "461 Unsupported Transport");
            return R::reply(r, "200 OK", "Transport: " + transport + ";server_port=50000-50001\r\nSession: 77\r\n");
          }
          if (r.method == "PLAY") {
            playedOverTcp = r.connection > 1 || tcpOnly;
            ++plays;
          }
          return R::reply(r, "200 OK", "Session: 77\r\n");
        }) {}
  // One RTP packet on interleaved channel 0.
  void sendRtp(int payloadType, bool marker, const QByteArray& payload, quint32 timestamp) {
    QByteArray p(12, '\0');
    p[0] = char(0x80);
    p[1] = char((marker ? 0x80 : 0) | payloadType);
    p[2] = char(seq >> 8);
    p[3] = char(seq & 0xFF);
    ++seq;
    for (int i = 0; i < 4; ++i) p[4 + i] = char(timestamp >> (24 - 8 * i));
    p[8] = 0x12, p[9] = 0x34, p[10] = 0x56, p[11] = 0x78;
    p += payload;
    QByteArray frame("$\0", 2);
    frame += char(p.size() >> 8);
    frame += char(p.size() & 0xFF);
    server.push(frame + p);
  }

  ScriptedRtspResponder server;
  bool playedOverTcp = false;
  int plays = 0;
  quint16 seq = 1000;
};

QStringList filesUnder(const QString& dir) {
  QStringList out;
  QDirIterator it(dir, QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) out << QDir(dir).relativeFilePath(it.next());
  out.sort();
  return out;
}

TEST(RtspReceiverScripted, NamesFromTheSdpStayInsideThePrefixFolderAndSilentUdpFallsBackToTcp) {
  WorkingFolder folder;
  QDir(folder.path({})).mkpath(QStringLiteral("rec/sub"));
  QDir(folder.path({})).mkpath(QStringLiteral("x"));
  ScriptedCamera camera("v=0\r\ns=\x1b]0;owned\a\xff\r\nt=0 0\r\nm=../../x/ESCAPED 0 RTP/AVP 0\r\na=control:track1\r\n",
                        false);
  ReceiverOutput output;
  rtspReceiver receiver;
  receiver.setStreamUrl(camera.server.url());
  receiver.setFileName(folder.path(QStringLiteral("rec/sub/cam1.mov")));
  QString joined;
  QObject::connect(&receiver, &rtspReceiver::joinFinished, &receiver, [&](bool, const QString& m) { joined = m; });
  ReceiverRun run(receiver, output);
  // Over UDP nothing comes: after a few seconds the session is set up again over TCP.
  ASSERT_TRUE(output.waitFor("No data over UDP within 4 seconds; setting the session up again with RTP over TCP", 15000))
      << output.text();
  ASSERT_TRUE(QTest::qWaitFor([&] { return camera.plays == 2; }, 10000)) << output.text();
  EXPECT_TRUE(camera.playedOverTcp);
  for (int i = 0; i < 50; ++i) camera.sendRtp(0, false, QByteArray(160, char(0x7F + i % 3)), 160u * unsigned(i));
  ASSERT_TRUE(output.waitFor("Data packets have begun arriving", 10000)) << output.text();
  QTest::qWait(300);
  receiver.stopPlaying();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !joined.isEmpty(); }, 30000)) << output.text();

  // One file, in the prefix's folder, named from the whitelist; the UDP run's file is gone.
  const QStringList files = filesUnder(folder.path({}));
  EXPECT_TRUE(joined.startsWith(QLatin1String("joined "))) << joined.toStdString();
  ASSERT_EQ(files.size(), 2) << files.join(QLatin1Char(' ')).toStdString() << output.text();
  EXPECT_EQ(files.value(0), QStringLiteral("cam1.mkv"));
  EXPECT_TRUE(files.value(1).startsWith(QLatin1String("rec/sub/cam1.mov______x_ESCAPED-PCMU-"))) << files.value(1).toStdString();
  QFile au(folder.path(files.value(1)));
  ASSERT_TRUE(au.open(QIODevice::ReadOnly));
  EXPECT_EQ(au.read(16), QByteArray(".snd\0\0\0\x18\xff\xff\xff\xff\0\0\0\x01", 16));
  EXPECT_EQ(au.size(), 24 + 50 * 160);
  EXPECT_TRUE(joined.startsWith(QLatin1String("joined "))) << joined.toStdString();

  // The camera's text reached the output escaped; the one bell is the receiver's own.
  const std::string text = output.text();
  EXPECT_EQ(text.find('\x1b'), std::string::npos);
  EXPECT_EQ(text.find('\xff'), std::string::npos);
  EXPECT_NE(text.find("s=\\x1b]0;owned\\x07\\xff\r\n"), std::string::npos) << text;
  EXPECT_EQ(output.count("\a"), 1);
  EXPECT_EQ(output.count("]\a\n"), 1);
}

TEST(RtspReceiverScripted, ATcpOnlyCameraIsSetUpOverTcpAndA300KBKeyFrameArrivesWholeAndOnly4MiBFramesAreCut) {
  WorkingFolder folder;
  const QByteArray config = QByteArray::fromHex("000001b001000001b58913000001000000012000c48d8ffffd14043c1463000001b2");
  ScriptedCamera camera("v=0\r\ns=x\r\nt=0 0\r\nm=video 0 RTP/AVP 96\r\na=rtpmap:96 MP4V-ES/90000\r\n"
                        "a=fmtp:96 profile-level-id=1;config=" + config.toHex() + "\r\na=control:stream=0\r\n",
                        true);
  ReceiverOutput output;
  rtspReceiver receiver;
  receiver.setStreamUrl(camera.server.url());
  receiver.setFileName(QStringLiteral("big"));
  ReceiverRun run(receiver, output);
  ASSERT_TRUE(output.waitFor("(461 Unsupported Transport); setting the session up again with RTP over TCP", 10000))
      << output.text();
  ASSERT_TRUE(QTest::qWaitFor([&] { return camera.plays == 1; }, 10000)) << output.text();

  // A 300,000-byte frame (a key frame of a big picture) in 1,400-byte packets, then a small one.
  QByteArray key(300000, '\0');
  for (int i = 0; i < key.size(); ++i) key[i] = char((unsigned(i) * 7919u) >> 3);
  key.replace(0, 4, QByteArray::fromHex("000001b6"));
  for (int at = 0; at < key.size(); at += 1400)
    camera.sendRtp(96, at + 1400 >= key.size(), key.mid(at, 1400), 9000);
  const QByteArray next = QByteArray::fromHex("000001b6") + QByteArray(500, 'p');
  camera.sendRtp(96, true, next, 12600);
  // A frame past the sink's 4 MiB is cut, and said so once.
  const QByteArray huge(5 << 20, 'h');
  for (int at = 0; at < huge.size(); at += 1400) camera.sendRtp(96, at + 1400 >= huge.size(), huge.mid(at, 1400), 16200);
  camera.sendRtp(96, true, next, 19800);
  ASSERT_TRUE(output.waitFor("Data packets have begun arriving", 10000)) << output.text();
  QTest::qWait(500);
  bool joinOver = false;
  QObject::connect(&receiver, &rtspReceiver::joinFinished, &receiver, [&] { joinOver = true; });
  receiver.stopPlaying();
  ASSERT_TRUE(QTest::qWaitFor([&] { return joinOver; }, 30000)) << output.text();

  // Numbered over the life of the process: whichever number this test's file got.
  const QStringList files = filesUnder(folder.path({}));
  ASSERT_EQ(files.size(), 2) << files.join(QLatin1Char(' ')).toStdString();  // the track and the join
  EXPECT_TRUE(files.contains(QStringLiteral("cam1.mkv")));
  QFile video(folder.path(files.filter(QStringLiteral("bigvideo-MP4V-ES-")).value(0)));
  ASSERT_TRUE(video.open(QIODevice::ReadOnly)) << files.join(QLatin1Char(' ')).toStdString();
  const QByteArray written = video.readAll();
  EXPECT_EQ(written.left(config.size() + key.size() + next.size()), config + key + next);
  EXPECT_EQ(written.size(), config.size() + key.size() + next.size() + (4 << 20) + next.size());
  EXPECT_EQ(output.count("Frame cut"), 1) << output.text();
  EXPECT_TRUE(output.contains("Frame cut on \"video/MP4V-ES\": 1048576 bytes beyond the file sink's buffer of 4194304 bytes"))
      << output.text();
}

// AAC in LATM (configuration out of band): the frames are written raw, each behind its ADTS
// header, so that a player reads the file as it is.
TEST(RtspReceiverScripted, LatmAacIsWrittenAsAdts) {
  WorkingFolder folder;
  // StreamMuxConfig of AAC LC, 16 kHz, mono.
  ScriptedCamera camera("v=0\r\ns=x\r\nt=0 0\r\nm=audio 0 RTP/AVP 96\r\na=rtpmap:96 MP4A-LATM/16000/1\r\n"
                        "a=fmtp:96 cpresent=0;config=400028103fc0\r\na=control:stream=0\r\n",
                        true);
  ReceiverOutput output;
  rtspReceiver receiver;
  receiver.setStreamUrl(camera.server.url());
  receiver.setFileName(QStringLiteral("latm"));
  ReceiverRun run(receiver, output);
  ASSERT_TRUE(QTest::qWaitFor([&] { return camera.plays == 1; }, 10000)) << output.text();
  for (int i = 0; i < 10; ++i) camera.sendRtp(96, true, QByteArray("\x05" "abcde", 6), 1024u * unsigned(i));
  ASSERT_TRUE(output.waitFor("Data packets have begun arriving", 10000)) << output.text();
  QTest::qWait(300);
  bool joinOver = false;
  QObject::connect(&receiver, &rtspReceiver::joinFinished, &receiver, [&] { joinOver = true; });
  receiver.stopPlaying();
  ASSERT_TRUE(QTest::qWaitFor([&] { return joinOver; }, 30000)) << output.text();
  const QStringList files = filesUnder(folder.path({})).filter(QStringLiteral("latmaudio-MP4A-LATM-"));
  ASSERT_EQ(files.size(), 1);
  QFile aac(folder.path(files.first()));
  ASSERT_TRUE(aac.open(QIODevice::ReadOnly));
  // ADTS: AAC LC (profile 1), 16 kHz (index 8), one channel, 7 + 5 bytes.
  EXPECT_EQ(aac.readAll(), QByteArray::fromHex("fff16040019ffc").append("abcde").repeated(10));
}

// The log-in goes, intact, to the camera that asked for it; a redirect to another address is
// not followed with it, whichever request it answers (one before the camera asked for the
// log-in, one after), and the receiver says why it stopped.
TEST(RtspReceiverScripted, CredentialsGoToTheCameraThatAskedAndNotWhereItRedirects) {
  using R = ScriptedRtspResponder;
  ScriptedRtspResponder elsewhere([](const ScriptedRequest& r) -> QByteArray {
    return R::reply(r, "401 Unauthorized", "WWW-Authenticate: Basic realm=\"elsewhere\"\r\n");
  });
  const QByteArray moved = "Location: " + elsewhere.url().toUtf8() + "\r\n";
  for (const char* redirected : {"OPTIONS", "DESCRIBE"}) {
    SCOPED_TRACE(redirected);
    ScriptedRtspResponder camera([&](const ScriptedRequest& r) -> QByteArray {
      if (r.method == "OPTIONS" && QByteArray(redirected) != "OPTIONS")
        return R::reply(r, "200 OK", "Public: OPTIONS, DESCRIBE, SETUP, PLAY, TEARDOWN\r\n");
      if (r.method == "DESCRIBE" && r.header("Authorization").isEmpty())
        return R::reply(r, "401 Unauthorized", "WWW-Authenticate: Basic realm=\"camera\"\r\n");
      return R::reply(r, "302 Moved Temporarily", moved);
    });
    WorkingFolder folder;
    ReceiverOutput output;
    rtspReceiver receiver;
    QUrl url(camera.url());
    url.setUserName(QStringLiteral("front door"));
    url.setPassword(QStringLiteral("p@ss:w/rd% 100"));
    receiver.setStreamUrl(url.toString(QUrl::FullyEncoded));
    receiver.setFileName(QStringLiteral("cam1.mov"));
    std::atomic<bool> shutDown{false};
    QObject::connect(&receiver, &rtspReceiver::shutDown, &receiver, [&] { shutDown = true; }, Qt::DirectConnection);
    {
      ReceiverRun run(receiver, output);
      ASSERT_TRUE(QTest::qWaitFor([&] { return shutDown.load(); }, 10000)) << output.text();
    }

    const QByteArray expected = "Basic " + QByteArray("front door:p@ss:w/rd% 100").toBase64();
    int answered = 0;
    for (const ScriptedRequest& r : camera.requests())
      if (!r.header("Authorization").isEmpty()) {
        ++answered;
        EXPECT_EQ(r.header("Authorization"), expected);
      }
    EXPECT_EQ(answered, QByteArray(redirected) == "DESCRIBE" ? 1 : 0);
    EXPECT_TRUE(elsewhere.requests().isEmpty()) << elsewhere.requests().value(0).head.toStdString();
    EXPECT_TRUE(output.contains("Failed to get a SDP description from URL \"" + camera.url().toStdString() +
                                "\": redirected to another address; not followed with the camera's credentials\n"))
        << output.text();
    for (const char* secret : {"p@ss", "p%40ss", "ZnJvbnQgZG9vcjpwQHNz"}) EXPECT_FALSE(output.contains(secret)) << output.text();
  }
}

TEST(TrackHeaders, AdtsFieldsFromTheAudioSpecificConfig) {
  const struct {
    const char* config;
    std::optional<rtsp::AdtsConfig> adts;
  } cases[] = {
      {"1408", rtsp::AdtsConfig{1, 8, 1}},            // AAC LC, 16 kHz, mono
      {"1210", rtsp::AdtsConfig{1, 4, 2}},            // AAC LC, 44.1 kHz, stereo
      {"2b920800", rtsp::AdtsConfig{1, 7, 2}},        // HE-AAC (SBR) over an AAC LC core at 22.05 kHz
      {"1788", std::nullopt},                         // an explicit sampling rate (index 15)
      {"3a08", std::nullopt},                         // ER AAC (object type 7): not in ADTS
      {"14", std::nullopt},                           // cut short
  };
  for (const auto& c : cases) {
    const QByteArray asc = QByteArray::fromHex(c.config);
    const auto adts = rtsp::adtsConfigFrom(reinterpret_cast<const uint8_t*>(asc.constData()), unsigned(asc.size()));
    ASSERT_EQ(adts.has_value(), c.adts.has_value()) << c.config;
    if (adts) {
      EXPECT_EQ(adts->profile, c.adts->profile) << c.config;
      EXPECT_EQ(adts->samplingIndex, c.adts->samplingIndex) << c.config;
      EXPECT_EQ(adts->channelConfiguration, c.adts->channelConfiguration) << c.config;
    }
  }
  EXPECT_FALSE(rtsp::adtsHeader({1, 8, 1}, 8185).has_value());  // past the 13-bit length
  EXPECT_TRUE(rtsp::adtsHeader({1, 8, 1}, 8184).has_value());
}

TEST(TrackFiles, NamesFromTheWhitelistCreatedNewAndNeverThroughALink) {
  EXPECT_EQ(rtsp::fileNamePart("../../x/ESCAPED"), "______x_ESCAPED");
  EXPECT_EQ(rtsp::fileNamePart("MP4V-ES"), "MP4V-ES");
  EXPECT_EQ(rtsp::fileNamePart(""), "_");
  EXPECT_EQ(rtsp::fileNamePart("\x1b[2J\xc3\xa9/\\ "), "__2J_____");
  EXPECT_EQ(rtsp::fileNamePart(std::string(100, 'a')).size(), 32u);

  const auto f = rtsp::trackFileName("dir/sub/cam1.mov", "video", "H264", 7);
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(f->folder, "dir/sub/");
  EXPECT_EQ(f->name, "cam1.movvideo-H264-7");
  EXPECT_EQ(f->path, "dir/sub/cam1.movvideo-H264-7");
  EXPECT_EQ(rtsp::trackFileName("cam1.mov", "a", "b", 1)->folder, ".");

  QTemporaryDir dir;
  const auto inDir = rtsp::trackFileName((dir.path() + QStringLiteral("/p")).toStdString(), "audio", "PCMU", 1);
  ASSERT_TRUE(inDir.has_value());
  // A link planted under the name is not followed, and an existing file is not written over.
  const QString target = dir.filePath(QStringLiteral("target"));
  ASSERT_EQ(::symlink(target.toLocal8Bit().constData(), inDir->path.c_str()), 0);
  EXPECT_EQ(rtsp::createTrackFile(*inDir), nullptr);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_FALSE(QFile::exists(target));
  ::unlink(inDir->path.c_str());
  FILE* created = rtsp::createTrackFile(*inDir);
  ASSERT_NE(created, nullptr);
  std::fclose(created);
  EXPECT_EQ(rtsp::createTrackFile(*inDir), nullptr);
}

}  // namespace
}  // namespace gw
