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

// A token of a concat script: single-quoted, a quote inside written as '\''. Line breaks
// cannot stand in a script line; an address never holds one raw, so they are percent-encoded.
QByteArray scriptToken(QString text) {
  text.replace(QLatin1Char('\n'), QLatin1String("%0A")).replace(QLatin1Char('\r'), QLatin1String("%0D"));
  text.replace(QLatin1Char('\''), QLatin1String("'\\''"));
  return "'" + text.toUtf8() + "'";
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
  // Once: ffmpeg cuts its output short at a second SIGTERM.
  if (terminateRequested_.exchange(true)) return;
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

QStringList ChildProcess::outputTailLines() const {
  QStringList lines = QString::fromUtf8(outputTail_).split(QRegularExpression(QStringLiteral("[\\r\\n]+")),
                                                           Qt::SkipEmptyParts);
  for (QString& line : lines) line = redactText(line);
  return lines;
}

void ChildProcess::logOutputTail() const {
  const QStringList lines = outputTailLines();
  for (const QString& line : lines.mid(qMax(0, int(lines.size()) - 5)))
    logLine(QStringLiteral("%1: %2").arg(QFileInfo(program()).fileName(), line));
}

QString ChildProcess::lastOutputLine() const {
  const QStringList lines = QString::fromUtf8(outputTail_).split(QRegularExpression(QStringLiteral("[\\r\\n]+")),
                                                                 Qt::SkipEmptyParts);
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
  line = redactText(line.remove(origin).remove(privateInputName));
  // Outside text: no control characters on the way to a tooltip.
  for (QChar& c : line)
    if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format) c = QLatin1Char(' ');
  return line.size() > 200 ? line.left(199) + QChar(0x2026) : line;
}

void ChildProcess::markEnded() {
  std::lock_guard<std::mutex> lock(pidMutex_);
  pid_ = 0;
}

QString Transcoder::programPath() { return resourcePath(QStringLiteral("ffmpeg")); }

QString Transcoder::fileExtension(Format format) {
  return format == Format::Original ? QStringLiteral(".mkv") : QStringLiteral(".mpg");
}

Transcoder::Invocation Transcoder::privateInput(const QString& address,
                                                const QList<QPair<QString, QString>>& inputOptions) {
  Invocation in;
  // The script may name only the protocols a camera stream uses; "-safe 0" lets it name a URL
  // rather than a relative file name.
  in.arguments = QStringList{QStringLiteral("-f"), QStringLiteral("concat"), QStringLiteral("-safe"),
                             QStringLiteral("0"), QStringLiteral("-protocol_whitelist"),
                             QStringLiteral("pipe,rtsp,rtsps,rtp,srtp,udp,tcp,tls"), QStringLiteral("-i"),
                             QStringLiteral("pipe:0")};
  in.input = "ffconcat version 1.0\nfile " + scriptToken(address) + "\n";
  // An option's name is read as a bare keyword (a quoted one names no option); the names
  // are this program's own.
  for (const auto& [name, value] : inputOptions)
    in.input += "option " + name.toLatin1() + " " + scriptToken(value) + "\n";
  return in;
}

Transcoder::Invocation Transcoder::recordingInvocation(const QString& address, const QString& outputPath,
                                                       Format format, bool udpOnly, bool soundAsPcm) {
  // No decoder is named before the input: options there apply to the input, and forcing the
  // MPEG-4 and AMR decoders made every H.264, H.265 or MJPEG camera record nothing at all.
  // ffmpeg picks the camera's own decoders; the ".mpg" output is MPEG-1 video and MP2 audio as
  // before. RTP over TCP first, over UDP when the camera refuses TCP ("rtsp_transport tcp"
  // would fail on a camera that offers UDP only).
  Invocation in = privateInput(address, {udpOnly ? std::pair{QStringLiteral("rtsp_transport"), QStringLiteral("udp")}
                                                 : std::pair{QStringLiteral("rtsp_flags"), QStringLiteral("prefer_tcp")}});
  // Standard input carries the address; ffmpeg must not read its key commands from it.
  in.arguments.prepend(QStringLiteral("-nostdin"));
  // The copy takes the video and, where the camera sends one, the sound; a camera's data
  // tracks (event metadata) have no place in the file.
  if (format == Format::Original) {
    in.arguments << QStringLiteral("-map") << QStringLiteral("0:v") << QStringLiteral("-map") << QStringLiteral("0:a?")
                 << QStringLiteral("-c") << QStringLiteral("copy");
    if (soundAsPcm) in.arguments << QStringLiteral("-c:a") << QStringLiteral("pcm_s16le");
  } else {
    in.arguments << QStringLiteral("-map") << QStringLiteral("0:v:0") << QStringLiteral("-map")
                 << QStringLiteral("0:a:0?") << QStringLiteral("-c:v") << QStringLiteral("mpeg1video")
                 // MPEG-1 knows only the film and television rates (23.976 to 60); without this
                 // the encoder refuses a camera at 15, 12 or 10 pictures a second and nothing is
                 // recorded. With it those rates are written with the codes every ffmpeg-based
                 // player reads, and the standard rates exactly as before.
                 << QStringLiteral("-strict") << QStringLiteral("unofficial")
                 << QStringLiteral("-c:a") << QStringLiteral("mp2");
  }
  // The output file has been claimed (created empty, exclusively) by the caller, and ffmpeg
  // writes into it without "-y": through the tee muxer, which opens the file itself, ffmpeg's
  // own existence check (which would refuse the claimed file) does not apply, and no other
  // path is ever opened for writing.
  // The Matroska muxer keeps the cluster it builds in memory (until a key frame or five
  // seconds) and what it has written waits in a 32 KiB buffer: with a 10 s key-frame interval
  // the file stayed empty for 20 s and more and was given up as recording nothing. Flushed
  // after each packet, the header and every finished cluster reach the file at once.
  const QString container = format == Format::Original ? QStringLiteral("matroska:flush_packets=1") : QStringLiteral("mpeg");
  in.arguments << QStringLiteral("-f") << QStringLiteral("tee")
               << QStringLiteral("[f=%1:onfail=abort]").arg(container) + QString::fromUtf8(scriptToken(outputPath));
  return in;
}

bool Transcoder::soundNotStorable(const QStringList& outputLines) {
  for (const QString& line : outputLines)
    if (line.contains(QLatin1String("No wav codec tag found")) ||
        line.contains(QLatin1String("not currently supported in container")))
      return true;
  return false;
}

bool Transcoder::refusedTcpWithBadRequest(const QString& lastOutputLine) {
  return lastOutputLine.contains(QLatin1String("400 Bad Request"));
}

Transcoder::Invocation Transcoder::snapshotInvocation(const QString& address, const QString& picturePath,
                                                      bool udpOnly) {
  // RTP over TCP first, over UDP when the camera refuses TCP ("rtsp_transport tcp" fails on a
  // camera that offers UDP only). Nothing ends a snapshot process but the caller's time limit,
  // so a camera that takes the connection and then sends nothing ends it sooner: five seconds
  // of silence on the socket end it (with a failure status).
  Invocation in = privateInput(address, {udpOnly ? std::pair{QStringLiteral("rtsp_transport"), QStringLiteral("udp")}
                                                 : std::pair{QStringLiteral("rtsp_flags"), QStringLiteral("prefer_tcp")},
                                         {QStringLiteral("timeout"), QStringLiteral("5000000")}});
  // A picture decoded from the middle of a key-frame interval has nothing to build on and comes
  // out as a grey smear: only key frames are decoded (a decoder option, so before the input),
  // and the first picture is a whole one however long the camera's key-frame interval.
  in.arguments = QStringList{QStringLiteral("-nostdin"), QStringLiteral("-hide_banner"), QStringLiteral("-skip_frame"),
                             QStringLiteral("nokey")} +
                 in.arguments;
  // One picture, then a normal end: left alone, ffmpeg keeps overwriting the picture and
  // finally reports a failure. The picture's folder is the caller's own and new.
  in.arguments << QStringLiteral("-frames:v") << QStringLiteral("1") << QStringLiteral("-update") << QStringLiteral("1")
               << QStringLiteral("-y") << picturePath;
  return in;
}

std::shared_ptr<QProcess> Transcoder::launch(const QStringList& arguments, const QString& program) {
  return launch(Invocation{arguments, {}}, program);
}

std::shared_ptr<QProcess> Transcoder::launch(const Invocation& invocation, const QString& program) {
  auto process = std::make_shared<ChildProcess>();
  ChildProcess* raw = process.get();
  // The process keeps itself alive until its end has been delivered to every observer.
  auto keepAlive = std::make_shared<std::shared_ptr<ChildProcess>>(process);
  auto ended = [raw, keepAlive] {
    if (!*keepAlive) return;  // a failed start also reports finished on some paths
    raw->markEnded();
    raw->keepOutputTail(raw->readAll());  // its last words, which may not have been read yet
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
  raw->setArguments(invocation.arguments);
  bindToProgramLifetime(*raw);
  raw->start();
  // Written once the process runs; the end of the input ends the script.
  if (!invocation.input.isEmpty()) raw->write(invocation.input);
  raw->closeWriteChannel();
  // The pid exists as soon as start() returns; an end request may come right after.
  if (raw->processId() > 0) raw->markStarted(raw->processId());
  return process;
}

void Transcoder::terminate(QProcess* process) {
  if (auto* child = qobject_cast<ChildProcess*>(process)) child->requestTerminate();
}

}  // namespace gw
