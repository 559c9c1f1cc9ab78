// gridwatch-rtsp receive: the LIVE555 receiver until Ctrl-C or the timer, then the join.
#include "platform/DiagnosticLog.h"
#include "rtsp/cli/Commands.h"
#include "rtsp/cli/Credentials.h"
#include "rtsp/receiver/rtspReceiver.h"
#include "settings/StreamAddress.h"

#include "media/FfmpegHandles.h"

#include "rtsp/common/TerminalText.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <thread>
#include <unistd.h>

namespace gw::rtspcli {

namespace {

// Ctrl-C and SIGTERM reach the Qt event loop through a pipe (a signal handler may only write).
int signalPipe[2] = {-1, -1};
void onStopSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
}

}  // namespace

int runReceive(const QStringList& arguments) {
  QStringList args = arguments;
  QString error;
  const qsizetype urlAt = args.indexOf(QRegularExpression(QStringLiteral("^rtsp://.*"), QRegularExpression::CaseInsensitiveOption));
  const auto login = takeCredentials(args, urlAt >= 0 ? args.at(urlAt) : QString(), error);
  if (!login) {
    std::fprintf(stderr, "gridwatch-rtsp: %s\n", error.toUtf8().constData());
    return 2;
  }
  QString prefix;
  int minutes = 0;
  for (qsizetype i = 0; i + 1 < args.size();) {
    bool ok = true;
    if (args[i] == QLatin1String("--prefix")) prefix = args[i + 1];
    else if (args[i] == QLatin1String("--minutes")) minutes = args[i + 1].toInt(&ok);
    else { ++i; continue; }
    if (!ok || (args[i] == QLatin1String("--minutes") && minutes <= 0)) {
      std::fputs("gridwatch-rtsp: --minutes takes a whole number above 0\n", stderr);
      return 2;
    }
    args.remove(i, 2);
  }
  if (args.size() != 1 || prefix.isEmpty()) {
    std::fputs("usage: gridwatch-rtsp receive URL --prefix PREFIX [--minutes N] [--user NAME] [--password-file FILE]\n",
               stderr);
    return 2;
  }

  // libavcodec's and libavformat's own lines would repeat for every damaged picture a camera
  // sends; the receiver says once what became of each track.
  av_log_set_level(AV_LOG_QUIET);
  rtspReceiver receiver;
  // The receiver hands the log-in to LIVE555 and never shows it.
  receiver.setStreamUrl(args.first().startsWith(QLatin1String("rtsp://"), Qt::CaseInsensitive)
                            ? urlWithCredentials(login->url, login->userName, login->password)
                            : args.first());
  receiver.setFileName(prefix);
  if (minutes > 0) {
    receiver.setRecordDuration(minutes);
    receiver.startRecordingTimer();
  }

  if (::pipe(signalPipe) != 0) return 1;
  QSocketNotifier stopNotifier(signalPipe[0], QSocketNotifier::Read);
  QObject::connect(&stopNotifier, &QSocketNotifier::activated, &receiver, [&] {
    char byte;
    [[maybe_unused]] const ssize_t n = ::read(signalPipe[0], &byte, 1);
    receiver.stopPlaying();
  });
  std::signal(SIGINT, onStopSignal);
  std::signal(SIGTERM, onStopSignal);

  int status = 1;
  // The end: a shutdown without a stop joins nothing; after a stop, the join asked for is
  // waited for to its end (its process is never left running behind the program).
  QObject::connect(&receiver, &rtspReceiver::shutDown, &receiver, [&](bool joinFollows) {
    if (joinFollows) return;
    // A stream that never played says why in the words of the wall's tiles.
    if (const std::string_view why = receiver.openError().sentence(); !why.empty())
      std::fprintf(stderr, "gridwatch-rtsp: %.*s\n", int(why.size()), why.data());
    std::fputs("gridwatch-rtsp: the reception ended without a stop; nothing joined\n", stderr);
    QCoreApplication::quit();
  }, Qt::QueuedConnection);
  QObject::connect(&receiver, &rtspReceiver::joinFinished, &receiver, [&](bool ok, const QString& message) {
    std::fprintf(stderr, "gridwatch-rtsp: %s\n", rtsp::escapedForTerminal(message.toStdString()).c_str());
    status = ok ? 0 : 1;
    QCoreApplication::quit();
  });

  std::thread loop([&receiver] { receiver.startPlaying(); });
  QCoreApplication::exec();
  receiver.quit();
  loop.join();
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  ::close(signalPipe[0]);
  ::close(signalPipe[1]);
  return status;
}

}  // namespace gw::rtspcli
