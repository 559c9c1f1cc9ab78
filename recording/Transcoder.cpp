#include "recording/Transcoder.h"

#include "platform/ResourceFolder.h"

namespace gw {

namespace {

// A token of a concat script: single-quoted, a quote inside written as '\''. Line breaks
// cannot stand in a script line; an address never holds one raw, so they are percent-encoded.
QByteArray scriptToken(QString text) {
  text.replace(QLatin1Char('\n'), QLatin1String("%0A")).replace(QLatin1Char('\r'), QLatin1String("%0D"));
  text.replace(QLatin1Char('\''), QLatin1String("'\\''"));
  return "'" + text.toUtf8() + "'";
}

// The output half of a recording's command line: what is taken from the input, how it is
// written, and where.
void appendOutput(QStringList& arguments, const QString& outputPath, Transcoder::Format format, bool soundAsPcm) {
  if (format == Transcoder::Format::Original) {
    // A camera that sends sound only is recorded as sound.
    arguments << QStringLiteral("-map") << QStringLiteral("0:v?") << QStringLiteral("-map") << QStringLiteral("0:a?")
                 << QStringLiteral("-c") << QStringLiteral("copy");
    if (soundAsPcm) arguments << QStringLiteral("-c:a") << QStringLiteral("pcm_s16le");
  } else {
    arguments << QStringLiteral("-map") << QStringLiteral("0:v:0") << QStringLiteral("-map")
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
  const QString container = format == Transcoder::Format::Original ? QStringLiteral("matroska:flush_packets=1") : QStringLiteral("mpeg");
  arguments << QStringLiteral("-f") << QStringLiteral("tee")
               << QStringLiteral("[f=%1:onfail=abort]").arg(container) + QString::fromUtf8(scriptToken(outputPath));
}

}  // namespace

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
  appendOutput(in.arguments, outputPath, format, soundAsPcm);
  return in;
}

Transcoder::Invocation Transcoder::fedRecordingInvocation(const QString& outputPath) {
  Invocation in;
  // The program's own packets, as they came from the camera: nothing to probe for long.
  in.arguments = QStringList{QStringLiteral("-nostdin"), QStringLiteral("-hide_banner"), QStringLiteral("-f"),
                             QStringLiteral("matroska"), QStringLiteral("-i"), QStringLiteral("pipe:0")};
  appendOutput(in.arguments, outputPath, Format::Mpeg, false);
  return in;
}

bool Transcoder::soundNotStorable(const QStringList& outputLines) {
  for (const QString& line : outputLines)
    if (line.contains(QLatin1String("No wav codec tag found")) ||
        line.contains(QLatin1String("not currently supported in container")))
      return true;
  return false;
}

bool Transcoder::inputHasNoPicture(const QStringList& outputLines) {
  for (const QString& line : outputLines)
    if (line.contains(QLatin1String("Stream map '0:v:0' matches no streams"))) return true;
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

std::shared_ptr<ChildProcess> Transcoder::launch(const QStringList& arguments, const QString& program) {
  return ChildProcess::launch(program, arguments);
}

std::shared_ptr<ChildProcess> Transcoder::launch(const Invocation& invocation, const QString& program) {
  if (invocation.inputFd >= 0)
    return ChildProcess::launchReading(program, invocation.arguments, invocation.inputFd, invocation.companion);
  return ChildProcess::launch(program, invocation.arguments, invocation.input);
}

void Transcoder::terminate(QProcess* process) {
  if (auto* child = qobject_cast<ChildProcess*>(process)) child->requestTerminate();
}

}  // namespace gw
