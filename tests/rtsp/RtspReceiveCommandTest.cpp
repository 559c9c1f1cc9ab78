// `gridwatch-rtsp receive` as a user runs it, against the camera simulator: Ctrl-C ends the
// reception, the command waits for the join it started and exits with its result, and no
// process or memory is left behind (the sanitizers would report it in the command's output), and
// an existing output is never written over; a stream the camera ends is joined as it came; a
// stream that never plays says why.
#include "CamsimProcess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// `gridwatch-rtsp receive URL --user admin --prefix cam1.mov` in `folder`, the password in the
// environment as a user would give it.
void startReceive(QProcess& receive, const QString& folder, const QString& url, const QString& password) {
  receive.setWorkingDirectory(folder);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("GRIDWATCH_RTSP_PASSWORD"), password);
  receive.setProcessEnvironment(env);
  receive.start(QString::fromLocal8Bit(qgetenv("GW_RTSP_CLI")),
                {QStringLiteral("receive"), url, QStringLiteral("--user"), QStringLiteral("admin"),
                 QStringLiteral("--prefix"), QStringLiteral("cam1.mov")});
}

TEST(RtspReceiveCommand, CtrlCJoinsAndWaitsForTheJoin) {
  gw::test::CamsimProcess cams({.password = "s3cret", .rtspAuth = true});
  ASSERT_TRUE(cams.ready()) << cams.error();
  // A few runs: the end used to race with the join it had started. The last one finds the
  // output there already: it is kept, and so are the track files.
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE(run);
    const bool outputThere = run == 2;
    QTemporaryDir dir;
    if (outputThere) {
      QFile old(dir.filePath(QStringLiteral("cam1.mkv")));
      ASSERT_TRUE(old.open(QIODevice::WriteOnly));
      old.write("an earlier recording");
    }
    QProcess receive;
    startReceive(receive, dir.path(), QString::fromStdString(cams.rtspUrl(1)), QStringLiteral("s3cret"));
    ASSERT_TRUE(receive.waitForStarted());
    QByteArray err;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          err += receive.readAllStandardError();
          return err.contains("Data packets have begun arriving");
        },
        20000))
        << err.constData();
    QTest::qWait(1000 + 300 * run);
    ::kill(pid_t(receive.processId()), SIGINT);
    ASSERT_TRUE(receive.waitForFinished(60000));
    err += receive.readAllStandardError();
    EXPECT_EQ(receive.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(receive.exitCode(), outputThere ? 1 : 0) << err.constData();
    EXPECT_TRUE(err.contains(outputThere ? "gridwatch-rtsp: the join into cam1.mkv failed (cam1.mkv exists already and is "
                                           "not written over); the track files stay: cam1.movvideo-MP4V-ES-1, "
                                           "cam1.movaudio-AMR-2"
                                         : "gridwatch-rtsp: joined cam1.movvideo-MP4V-ES-1, cam1.movaudio-AMR-2 into cam1.mkv"))
        << err.constData();
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("cam1.movvideo-MP4V-ES-1"))).size() > 0);
    EXPECT_FALSE(err.contains("nothing joined"));
    EXPECT_FALSE(err.contains("Sanitizer")) << err.constData();
    EXPECT_FALSE(err.contains("s3cret"));
    QFile joined(dir.filePath(QStringLiteral("cam1.mkv")));
    ASSERT_TRUE(joined.open(QIODevice::ReadOnly));
    const QByteArray content = joined.readAll();
    if (outputThere) EXPECT_EQ(content, "an earlier recording");
    else EXPECT_TRUE(content.startsWith("\x1a\x45\xdf\xa3"));  // Matroska (EBML)
  }
}

// A camera that ends the stream (RTCP BYE on every track, as VLC's server does at the end of
// each loop of its file): the command joins what arrived, without being stopped, and says
// which tracks went into the file.
TEST(RtspReceiveCommand, AStreamTheCameraEndsIsJoinedAsItArrived) {
  gw::test::CamsimProcess cams({.password = "s3cret",
                                .rtspAuth = true,
                                .codec = "h264",
                                .audio = "opus",
                                .extraArgs = {"--bframes", "2", "--end-after", "4"}});
  ASSERT_TRUE(cams.ready()) << cams.error();
  QTemporaryDir dir;
  QProcess receive;
  startReceive(receive, dir.path(), QString::fromStdString(cams.rtspUrl(1)), QStringLiteral("s3cret"));
  ASSERT_TRUE(receive.waitForFinished(60000));
  const QByteArray err = receive.readAllStandardError();
  EXPECT_EQ(receive.exitCode(), 0) << err.constData();
  for (const char* said : {"Received RTCP \"BYE\" on \"video/H264\" subsession",
                           "Received RTCP \"BYE\" on \"audio/OPUS\" subsession",
                           "gridwatch-rtsp: joined cam1.movvideo-H264-1.mkv, cam1.movaudio-OPUS-2.mkv into cam1.mkv\n"})
    EXPECT_TRUE(err.contains(said)) << said << "\n" << err.constData();
  EXPECT_FALSE(err.contains("Sanitizer")) << err.constData();
  QProcess probe;
  probe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                          QStringLiteral("format=duration:stream=codec_name"), QStringLiteral("-of"),
                                          QStringLiteral("csv=p=0"), dir.filePath(QStringLiteral("cam1.mkv"))});
  ASSERT_TRUE(probe.waitForFinished(30000));
  const QStringList facts = QString::fromUtf8(probe.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  ASSERT_EQ(facts.size(), 3) << facts.join(QLatin1Char(' ')).toStdString();
  EXPECT_EQ(facts.mid(0, 2), (QStringList{QStringLiteral("h264"), QStringLiteral("opus")}));
  // The stream ran four seconds from its set-up; the join holds most of them.
  EXPECT_GT(facts.value(2).toDouble(), 2.0) << facts.value(2).toStdString();
  EXPECT_LT(facts.value(2).toDouble(), 5.0) << facts.value(2).toStdString();
}

// A port nobody listens on: bound for a moment to learn a free one, then closed.
quint16 closedPort() {
  const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof at;
  const bool bound = ::bind(probe, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 &&
                     ::getsockname(probe, reinterpret_cast<sockaddr*>(&at), &length) == 0;
  ::close(probe);
  return bound ? ntohs(at.sin_port) : 0;
}

// A reception that never gets to play says why in the words of the wall's tiles, and joins
// nothing.
TEST(RtspReceiveCommand, AStreamThatNeverPlaysSaysWhyAsTheTileWould) {
  gw::test::CamsimProcess cams({.password = "s3cret", .rtspAuth = true});
  ASSERT_TRUE(cams.ready()) << cams.error();
  const quint16 nobody = closedPort();
  ASSERT_NE(nobody, 0);
  struct Case {
    const char* name;
    QString url;
    const char* said;
  };
  const Case cases[] = {
      {"wrong password", QString::fromStdString(cams.rtspUrl(1)), "gridwatch-rtsp: Wrong user name or password\n"},
      {"nobody at the port", QStringLiteral("rtsp://127.0.0.1:%1/live").arg(nobody),
       "gridwatch-rtsp: Camera does not answer\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    QProcess receive;
    startReceive(receive, dir.path(), c.url, QStringLiteral("n0t-it"));
    ASSERT_TRUE(receive.waitForFinished(30000));
    const QByteArray err = receive.readAllStandardError();
    EXPECT_EQ(receive.exitCode(), 1) << err.constData();
    EXPECT_TRUE(err.contains(c.said)) << err.constData();
    EXPECT_TRUE(err.contains("gridwatch-rtsp: the reception ended without a stop; nothing joined")) << err.constData();
    EXPECT_FALSE(err.contains("n0t-it"));
  }
}

}  // namespace
