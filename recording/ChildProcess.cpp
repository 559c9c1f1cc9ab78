#include "recording/ChildProcess.h"

#include "platform/ChildLifetime.h"
#include "platform/DiagnosticLog.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace gw {

ChildProcess::ChildProcess(QObject* parent) : QProcess(parent) {
  // The transcoder's own messages name the camera address with its credentials: they are kept
  // (the last few kilobytes) and handed over, and logged when it fails, with the credentials
  // taken out.
  setProcessChannelMode(QProcess::MergedChannels);
  connect(this, &QProcess::readyRead, this, [this] { keepOutputTail(readAll()); });
  connect(this, &QProcess::finished, this, &ChildProcess::reportEnd);
  // A start that fails at once is reported from the event loop, like every other end, so the
  // owner has stored the process and connected to it before its end arrives.
  connect(this, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
    if (e == QProcess::FailedToStart) QMetaObject::invokeMethod(this, &ChildProcess::reportEnd, Qt::QueuedConnection);
  });
}

std::shared_ptr<ChildProcess> ChildProcess::launch(const QString& program, const QStringList& arguments,
                                                   const QByteArray& input) {
  auto process = std::make_shared<ChildProcess>();
  process->self_ = process;
  process->setProgram(program);
  process->setArguments(arguments);
  bindToProgramLifetime(*process);
  process->start();
  // Written once the process runs; the end of the input ends what it reads.
  if (!input.isEmpty()) process->write(input);
  process->closeWriteChannel();
  // The pid exists as soon as start() returns; an end request may come right after.
  if (process->processId() > 0) process->markStarted(process->processId());
  return process;
}

std::shared_ptr<ChildProcess> ChildProcess::launchReading(const QString& program, const QStringList& arguments,
                                                          int inputFd, std::shared_ptr<void> companion) {
  auto process = std::make_shared<ChildProcess>();
  process->self_ = process;
  process->companion_ = std::move(companion);
  process->setProgram(program);
  process->setArguments(arguments);
  bindToProgramLifetime(*process, inputFd);
  process->start();
  process->closeWriteChannel();
  if (inputFd >= 0) ::close(inputFd);
  if (process->processId() > 0) process->markStarted(process->processId());
  return process;
}

QString ChildProcess::programName() const { return QFileInfo(program()).fileName(); }

QMetaObject::Connection ChildProcess::whenEnded(QObject* context, std::function<void(int, const QStringList&)> f) {
  return connect(this, &ChildProcess::ended, context, std::move(f));
}

void ChildProcess::reportEnd() {
  if (endReported_) return;  // a failed start also reports finished on some paths
  endReported_ = true;
  markEnded();
  keepOutputTail(readAll());  // its last words, which may not have been read yet
  const int status = reportedStatus();
  const QStringList lastWords = outputTailLines();
  if (status != 0)
    for (const QString& line : lastWords.mid(qMax(0, int(lastWords.size()) - 5)))
      logLine(QStringLiteral("%1: %2").arg(QFileInfo(program()).fileName(), line));
  // Its owner may have let go of it already: then this is the last hold, and it goes once its
  // end has been told.
  const std::shared_ptr<ChildProcess> self = std::move(self_);
  companion_.reset();
  emit ended(status, lastWords);
}

int ChildProcess::reportedStatus() const {
  if (error() == QProcess::FailedToStart) return -1;
  const bool crashed = exitStatus() == QProcess::CrashExit;
  // ffmpeg ends with 255 after SIGTERM although it wrote a complete file; an end we asked for
  // is a normal end.
  if (terminateRequested_ && (crashed || exitCode() == 255)) return 0;
  if (crashed) return 128 + SIGTERM;
  return exitCode();
}

void ChildProcess::requestTerminate() {
  // Once: ffmpeg cuts its output short at a second SIGTERM.
  if (terminateRequested_.exchange(true)) return;
  if (onTerminate_) onTerminate_();
  std::lock_guard<std::mutex> lock(pidMutex_);
  if (pid_ > 0) ::kill(pid_t(pid_), SIGTERM);
}

void ChildProcess::markStarted(qint64 pid) {
  std::lock_guard<std::mutex> lock(pidMutex_);
  pid_ = pid;
  // An end asked for before the process existed is delivered now.
  if (pid_ > 0 && terminateRequested_) ::kill(pid_t(pid_), SIGTERM);
}

void ChildProcess::markEnded() {
  std::lock_guard<std::mutex> lock(pidMutex_);
  pid_ = 0;
}

void ChildProcess::keepOutputTail(const QByteArray& chunk) {
  constexpr qsizetype kKeep = 4096;
  outputTail_ += chunk;
  if (outputTail_.size() > kKeep) outputTail_ = outputTail_.right(kKeep);
}

QStringList ChildProcess::outputTailLines() const {
  QStringList lines = QString::fromUtf8(outputTail_).split(QRegularExpression(QStringLiteral("[\\r\\n]+")),
                                                           Qt::SkipEmptyParts);
  for (QString& line : lines) line = redactedText(line);
  return lines;
}

QString ChildProcess::lastOutputLine() const { return lastOutputLine(outputTailLines()); }

QString ChildProcess::lastOutputLine(const QStringList& lines) {
  // ffmpeg's closing words ("Conversion failed!") and its progress lines say nothing of the
  // cause: the line before them does. Its "[muxer @ 0x…]" prefix means nothing to a user.
  static const QRegularExpression noise(QStringLiteral(
      "^(Conversion failed!|Exiting normally|frame=|size=|video:|Press \\[q\\]|\\s*Last message repeated)"));
  static const QRegularExpression origin(QStringLiteral("^\\[[^\\]]* @ 0x[0-9a-fA-F]+\\]\\s*"));
  // Nor does the name of the input the camera's address comes through ("pipe:0: Connection
  // refused"): the reason is shown beside the camera's name anyway.
  static const QRegularExpression privateInputName(QStringLiteral("^pipe:0:\\s*"));
  QString line;
  for (qsizetype i = lines.size() - 1; i >= 0 && line.isEmpty(); --i)
    if (!noise.match(lines[i].trimmed()).hasMatch()) line = lines[i].trimmed();
  // Whatever the lines' source, no credentials leave here.
  line = redactedText(line.remove(origin).remove(privateInputName));
  // Outside text: no control characters on the way to a tooltip.
  for (QChar& c : line)
    if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format) c = QLatin1Char(' ');
  return line.size() > 200 ? line.left(199) + QChar(0x2026) : line;
}

}  // namespace gw
