// gridwatch-rtsp probe: the stream-socket client's handshake, every exchange printed.
#include "platform/DiagnosticLog.h"
#include "rtsp/cli/Commands.h"
#include "rtsp/client/rtspClient.h"
#include "rtsp/common/RedactedText.h"

#include <QCoreApplication>
#include <QTimer>
#include <QUrl>

#include <cstdio>

namespace gw::rtspcli {

namespace {

void printBlock(const char* mark, const QString& text) {
  const QString clean = rtsp::redactedText(text);
  for (const QString& line : clean.split(QLatin1Char('\n'))) {
    QString shown = line;
    if (shown.endsWith(QLatin1Char('\r'))) shown.chop(1);
    std::printf("%s %s\n", mark, shown.toUtf8().constData());
  }
  std::fflush(stdout);
}

bool takeInt(QStringList& args, const QString& name, int& value) {
  const qsizetype at = args.indexOf(name);
  if (at < 0) return true;
  bool ok = false;
  if (at + 1 < args.size()) value = args.at(at + 1).toInt(&ok);
  if (ok) args.remove(at, 2);
  return ok;
}

}  // namespace

int runProbe(const QStringList& arguments) {
  QStringList args = arguments;
  int clientPort = 6970;
  int timeoutSeconds = 10;
  if (!takeInt(args, QStringLiteral("--client-port"), clientPort) ||
      !takeInt(args, QStringLiteral("--timeout"), timeoutSeconds) || args.size() != 1) {
    std::fputs("usage: gridwatch-rtsp probe URL [--client-port N] [--timeout SECONDS]\n", stderr);
    return 2;
  }
  const QUrl url(args.first());
  if (!url.isValid() || url.scheme() != QLatin1String("rtsp") || url.host().isEmpty()) {
    std::fprintf(stderr, "gridwatch-rtsp: not an rtsp:// address: %s\n",
                 redactUrl(args.first()).toUtf8().constData());
    return 2;
  }

  rtspClient client;
  client.setHostName(url.host());
  client.setPort(url.port(554));
  // The client has no log-in of its own: its requests name the address without credentials.
  client.setUrl(url.adjusted(QUrl::RemoveUserInfo).toString());
  client.setClientPort(clientPort);

  int status = 1;
  bool finished = false;
  auto finish = [&](int code, const char* why) {
    if (finished) return;
    finished = true;
    status = code;
    std::printf("== %s\n", why);
    std::fflush(stdout);
    client.cleanUpStreams();
    QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
  };
  QObject::connect(&client, &rtspClient::messageWritten, &client,
                   [](const QByteArray& bytes) { printBlock(">>", QString::fromUtf8(bytes).trimmed()); });
  QObject::connect(&client, &rtspClient::textReceived, &client, [&](const QString& text) {
    printBlock("<<", text.trimmed());
    // The flags move once the whole read has been walked: look right after.
    QTimer::singleShot(0, &client, [&] {
      if (client.isPlay() && !finished) {
        std::printf("== PLAY answered; session identifier \"%s\"\n", client.sessionID().toUtf8().constData());
        client.sendRtspCommand(rtsp::kTeardown);
        QTimer::singleShot(200, &client, [&] { finish(0, "handshake complete"); });
      } else if (!client.hasConnection()) {
        finish(1, "the camera closed the connection");
      }
    });
  });
  QTimer::singleShot(timeoutSeconds * 1000, &client, [&] { finish(1, "no answer to PLAY within the time-out"); });
  QTimer watch;  // the connection may end without a last text
  QObject::connect(&watch, &QTimer::timeout, &client, [&] {
    if (!client.hasConnection() && !client.isPlay()) finish(1, "the connection ended");
  });
  watch.start(100);

  std::printf("== connecting to %s port %d\n", url.host().toUtf8().constData(), client.port());
  client.ConnectToRtspServer();
  if (!client.hasConnection()) return 1;
  QCoreApplication::exec();
  return status;
}

}  // namespace gw::rtspcli
