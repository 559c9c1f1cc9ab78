#include "recording/Transcoder.h"

#include "platform/ChildLifetime.h"
#include "platform/NotificationCenter.h"
#include "platform/DiagnosticLog.h"
#include "platform/ResourceFolder.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <csignal>
#include <sys/types.h>

namespace gw {

namespace {

// ffmpeg reads "?tcp" as part of the path, not as a transport choice: without this it would
// set up RTP over UDP even though the address asks for TCP.
QStringList transportFor(const QString& address) {
  if (address.endsWith(QLatin1String("?tcp"))) return {QStringLiteral("-rtsp_transport"), QStringLiteral("tcp")};
  return {};
}

// ffmpeg ends with 255 after SIGTERM although it wrote a complete file; an end we asked for is
// a normal end.
int reportedStatus(const ChildProcess& p) {
  if (p.error() == QProcess::FailedToStart) return -1;
  const bool crashed = p.exitStatus() == QProcess::CrashExit;
  if (p.terminateRequested() && (crashed || p.exitCode() == 255)) return 0;
  if (crashed) return 128 + SIGTERM;
  return p.exitCode();
}

// Every URL in a line of the transcoder's output, with its credentials taken out.
QString redactText(const QString& line) {
  static const QRegularExpression url(QStringLiteral("[a-zA-Z][a-zA-Z0-9+.-]*://[^\\s'\"]+"));
  QString out;
  qsizetype last = 0;
  for (auto it = url.globalMatch(line); it.hasNext();) {
    const auto m = it.next();
    out += line.mid(last, m.capturedStart() - last) + redactUrl(m.captured());
    last = m.capturedEnd();
  }
  return out + line.mid(last);
}

}  // namespace

void ChildProcess::requestTerminate() {
  terminateRequested_ = true;
  std::lock_guard<std::mutex> lock(pidMutex_);
  if (pid_ > 0) ::kill(pid_t(pid_), SIGTERM);
}

void ChildProcess::markStarted(qint64 pid) {
  std::lock_guard<std::mutex> lock(pidMutex_);
  pid_ = pid;
  // An end asked for before the process existed is delivered now.
  if (pid_ > 0 && terminateRequested_) ::kill(pid_t(pid_), SIGTERM);
}

void ChildProcess::keepOutputTail(const QByteArray& chunk) {
  constexpr qsizetype kKeep = 4096;
  outputTail_ += chunk;
  if (outputTail_.size() > kKeep) outputTail_ = outputTail_.right(kKeep);
}

void ChildProcess::logOutputTail() const {
  const QStringList lines = QString::fromUtf8(outputTail_).split(QRegularExpression(QStringLiteral("[\\r\\n]+")),
                                                                 Qt::SkipEmptyParts);
  for (const QString& line : lines.mid(qMax(0, int(lines.size()) - 5)))
    logLine(QStringLiteral("%1: %2").arg(QFileInfo(program()).fileName(), redactText(line)));
}

void ChildProcess::markEnded() {
  std::lock_guard<std::mutex> lock(pidMutex_);
  pid_ = 0;
}

QString Transcoder::programPath() { return resourcePath(QStringLiteral("ffmpeg")); }

QStringList Transcoder::recordingArguments(const QString& address, const QString& outputPath) {
  return QStringList{QStringLiteral("-vcodec"), QStringLiteral("mpeg4"), QStringLiteral("-acodec"),
                     QStringLiteral("amrnb")} +
         transportFor(address) + QStringList{QStringLiteral("-i"), address, QStringLiteral("-y"), outputPath};
}

QStringList Transcoder::snapshotArguments(const QString& address, const QString& picturePath) {
  // One picture, then a normal end: left alone, ffmpeg keeps overwriting the picture and
  // finally reports a failure. Nothing ever ends a snapshot process, so a camera that takes
  // the connection and then sends nothing must not keep it waiting for ever: five seconds of
  // silence on the socket end it (with a failure status).
  return transportFor(address) + QStringList{QStringLiteral("-timeout"), QStringLiteral("5000000"),
                                             QStringLiteral("-i"), address, QStringLiteral("-frames:v"),
                                             QStringLiteral("1"), QStringLiteral("-y"), picturePath};
}

QStringList Transcoder::joiningArguments(const QString& videoFile, const QString& audioFile, const QString& output) {
  // ffmpeg refuses an audio bit rate among an input's options, so "-ab 6400" follows the
  // audio input and applies to the output; and it cannot tell a container from a name
  // without an extension (camera 1's default file name is "cam1"), so such a name is
  // written as QuickTime, the container the receiver's file names stand for.
  QStringList args{QStringLiteral("-vcodec"), QStringLiteral("mpeg4"), QStringLiteral("-i"), videoFile,
                   QStringLiteral("-acodec"), QStringLiteral("amrnb"), QStringLiteral("-t"), QStringLiteral("00:02:00"),
                   QStringLiteral("-i"), audioFile, QStringLiteral("-ab"), QStringLiteral("6400")};
  if (QFileInfo(output).suffix().isEmpty()) args << QStringLiteral("-f") << QStringLiteral("mov");
  return args << output;
}

std::shared_ptr<QProcess> Transcoder::launch(const QStringList& arguments, const QString& program) {
  auto process = std::make_shared<ChildProcess>();
  ChildProcess* raw = process.get();
  // The process keeps itself alive until its end has been delivered to every observer.
  auto keepAlive = std::make_shared<std::shared_ptr<ChildProcess>>(process);
  auto ended = [raw, keepAlive] {
    if (!*keepAlive) return;  // a failed start also reports finished on some paths
    raw->markEnded();
    std::shared_ptr<ChildProcess> self = std::move(*keepAlive);
    const int status = reportedStatus(*raw);
    if (status != 0) raw->logOutputTail();
    NotificationCenter::defaultCenter().post(TaskDidTerminateNotification, raw, status);
  };

  QObject::connect(raw, &QProcess::finished, raw, ended);
  // A start that fails at once is reported from the event loop, like every other end, so the
  // caller has stored the process before its end arrives.
  QObject::connect(raw, &QProcess::errorOccurred, raw, [raw, ended](QProcess::ProcessError e) {
    if (e == QProcess::FailedToStart) QMetaObject::invokeMethod(raw, ended, Qt::QueuedConnection);
  });
  // The transcoder's own messages name the camera address with its credentials: they are kept
  // (the last few kilobytes) and logged with the credentials taken out when it fails.
  raw->setProcessChannelMode(QProcess::MergedChannels);
  QObject::connect(raw, &QProcess::readyRead, raw, [raw] { raw->keepOutputTail(raw->readAll()); });
  raw->setProgram(program);
  raw->setArguments(arguments);
  bindToProgramLifetime(*raw);
  raw->start();
  // The pid exists as soon as start() returns; an end request may come right after.
  if (raw->processId() > 0) raw->markStarted(raw->processId());
  return process;
}

void Transcoder::terminate(QProcess* process) {
  if (auto* child = qobject_cast<ChildProcess*>(process)) child->requestTerminate();
}

}  // namespace gw
