// gridwatch-rtsp probe: the stream-socket client's handshake, every exchange printed.
#include "platform/DiagnosticLog.h"
#include "rtsp/cli/Commands.h"
#include "rtsp/cli/Credentials.h"
#include "rtsp/client/rtspClient.h"
#include "rtsp/common/TerminalText.h"

#include <QCoreApplication>
#include <QTimer>
#include <QUrl>

#include <cstdio>

namespace gw::rtspcli {

namespace {

// Prints text line by line behind a mark. Much of it is the camera's: every control byte and
// every byte that is not UTF-8 is escaped, and credentials are taken out.
void printBlock(const char* mark, const QByteArray& bytes) {
  QByteArray text = bytes;
  while (text.endsWith('\n') || text.endsWith('\r')) text.chop(1);
  for (QByteArray line : text.split('\n')) {
    if (line.endsWith('\r')) line.chop(1);
    const QString shown = redactedText(QString::fromStdString(rtsp::escapedForTerminal(line.toStdString(), "\t")));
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
  QString error;
  const bool numbersOk = takeInt(args, QStringLiteral("--client-port"), clientPort) &&
                         takeInt(args, QStringLiteral("--timeout"), timeoutSeconds);
  // The address is what is left once the log-in options are taken out.
  QStringList rest = args;
  std::optional<Credentials> login = takeCredentials(rest, QString(), error);
  if (login && rest.size() == 1) login = takeCredentials(args, rest.first(), error);
  if (!numbersOk || !login || args.size() != 1 || clientPort <= 0 || clientPort > 65000 || timeoutSeconds <= 0) {
    if (!error.isEmpty()) std::fprintf(stderr, "gridwatch-rtsp: %s\n", error.toUtf8().constData());
    std::fputs("usage: gridwatch-rtsp probe URL [--client-port N] [--timeout SECONDS] [--user NAME]"
               " [--password-file FILE]\n",
               stderr);
    return 2;
  }
  const QUrl url(args.first());
  if (!url.isValid() || url.scheme() != QLatin1String("rtsp") || url.host().isEmpty()) {
    std::fprintf(stderr, "gridwatch-rtsp: not an rtsp:// address: %s\n",
                 rtsp::escapedForTerminal(redactUrl(args.first()).toStdString()).c_str());
    return 2;
  }

  rtspClient client;
  client.setHostName(url.host());
  client.setPort(url.port(554));
  // Requests name the address without credentials; the log-in answers a 401 once.
  client.setUrl(login->url);
  client.setCredentials(login->userName, login->password);
  client.setClientPort(clientPort);

  int status = 1;
  bool finished = false;
  auto finish = [&](int code, const QString& why) {
    if (finished) return;
    finished = true;
    status = code;
    std::printf("== %s\n", rtsp::escapedForTerminal(why.toStdString()).c_str());
    std::fflush(stdout);
    client.cleanUpStreams();
    QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
  };
  QObject::connect(&client, &rtspClient::messageWritten, &client, [](const QByteArray& b) { printBlock(">>", b); });
  QObject::connect(&client, &rtspClient::answerReceived, &client, [](const QByteArray& b) { printBlock("<<", b); });
  QObject::connect(&client, &rtspClient::handshakePlaying, &client, [&] {
    std::printf("== PLAY answered; session identifier \"%s\"\n",
                rtsp::escapedForTerminal(client.sessionID().toStdString()).c_str());
    client.sendRtspCommand(rtsp::kTeardown);
    QTimer::singleShot(200, &client, [&] { finish(0, QStringLiteral("handshake complete")); });
  });
  QObject::connect(&client, &rtspClient::handshakeFailed, &client,
                   [&](const QString& reason) { finish(1, QStringLiteral("stopped: ") + reason); });
  QTimer::singleShot(timeoutSeconds * 1000, &client,
                     [&] { finish(1, QStringLiteral("no answer to PLAY within the time-out")); });
  QTimer watch;  // the connection may end without a last answer
  QObject::connect(&watch, &QTimer::timeout, &client, [&] {
    if (!client.hasConnection() && !client.isPlay()) finish(1, QStringLiteral("the connection ended"));
  });
  watch.start(100);

  std::printf("== connecting to %s port %d\n", rtsp::escapedForTerminal(url.host().toStdString()).c_str(), client.port());
  client.ConnectToRtspServer();
  if (!client.hasConnection()) return 1;
  QCoreApplication::exec();
  std::printf("== %d requests sent\n", client.handshake().requestsSent());
  return status;
}

}  // namespace gw::rtspcli
