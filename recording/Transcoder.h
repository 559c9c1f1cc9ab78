#pragma once
// The external transcoder: the `ffmpeg` program of the resource folder, run as a child process
// with an argument list (never through a shell). Each child reports its own end to whoever
// started it (ChildProcess::ended).
#include "recording/ChildProcess.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>

namespace gw {

class Transcoder {
 public:
  Transcoder() = delete;

  // What one process is started with: its arguments and what it reads on its standard input
  // (written at start, then the input is closed).
  struct Invocation {
    QStringList arguments;
    QByteArray input;
    // Or: standard input read from this pipe (taken), fed by `companion`, which the process
    // keeps alive until it has ended.
    int inputFd = -1;
    std::shared_ptr<void> companion;
  };

  // An input whose address holds a secret, handed over where no other user can read it:
  // command lines (/proc/PID/cmdline) and environments are readable by every local user, so
  // the address goes to ffmpeg as a one-entry concat script on its standard input, with the
  // input's own options (`inputOptions`, name and value) inside the script. `arguments` opens
  // that input; put it where "-i URL" would stand. The result's `input` holds the secret.
  static Invocation privateInput(const QString& address, const QList<QPair<QString, QString>>& inputOptions = {});

  // The file named "ffmpeg" in the resource folder.
  static QString programPath();

  // How a recording is written: MPEG-1 video and MP2 audio in an MPEG program stream (".mpg",
  // re-encoded), or the camera's own streams copied into Matroska (".mkv", no re-encoding).
  enum class Format { Mpeg = 0, Original = 1 };
  static QString fileExtension(Format format);  // ".mpg" / ".mkv"

  // Recording: writes the stream of `rtspAddress` (credentials included) into `outputPath`,
  // a file the caller has created, until asked to terminate. RTP over TCP first, over UDP when
  // the camera answers 461; `udpOnly` asks for UDP alone, for a camera that refuses TCP with
  // another answer (400).
  // `soundAsPcm` (Original only): the picture is copied, the sound written as PCM, for a
  // camera whose sound Matroska cannot hold as it comes (see soundNotStorable).
  static Invocation recordingInvocation(const QString& rtspAddress, const QString& outputPath,
                                        Format format = Format::Mpeg, bool udpOnly = false, bool soundAsPcm = false);
  // Recording what the program receives: the same output as recordingInvocation's MPEG
  // format, the input the received packets in Matroska on standard input (see FeedWriter).
  static Invocation fedRecordingInvocation(const QString& outputPath);
  // Whether a recorder's last lines say that the output cannot hold the camera's sound as it
  // comes (G.726 packed as RTP carries it has no Matroska form).
  static bool soundNotStorable(const QStringList& outputLines);
  // Whether a recorder's last lines say that its input has no picture (a camera that sends
  // sound only), which the MPEG format cannot do without.
  static bool inputHasNoPicture(const QStringList& outputLines);
  // Snapshot: writes one picture of the stream to `picturePath` and ends by itself. RTP over
  // TCP first, over UDP after a 461; `udpOnly` as for recording.
  static Invocation snapshotInvocation(const QString& rtspAddress, const QString& picturePath, bool udpOnly = false);
  // Whether a transcoder's last words say the camera refused RTP over TCP with "400 Bad
  // Request", which ffmpeg does not take as a reason to try UDP (it does for 461).
  static bool refusedTcpWithBadRequest(const QString& lastOutputLine);

  // Starts `program` with `arguments` (ChildProcess::launch); returns at once.
  static std::shared_ptr<ChildProcess> launch(const QStringList& arguments, const QString& program = programPath());
  static std::shared_ptr<ChildProcess> launch(const Invocation& invocation, const QString& program = programPath());

  // Asks a running process started by launch() to end (SIGTERM). Safe from any thread; does
  // nothing once the process has ended.
  static void terminate(QProcess* process);
};

}  // namespace gw
