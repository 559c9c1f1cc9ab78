// gridwatch-rtsp: diagnoses a camera's RTSP stream with the program's two direct clients.
#include "rtsp/cli/Commands.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

const char* const kHelp =
    "Usage: gridwatch-rtsp probe URL [--client-port N] [--timeout SECONDS]\n"
    "       gridwatch-rtsp receive URL --prefix PREFIX [--minutes N]\n"
    "       gridwatch-rtsp --help\n"
    "\n"
    "probe    Walks the camera's RTSP session set-up with the stream-socket client:\n"
    "         DESCRIBE, SETUP of track 0, SETUP of track 1, PLAY, then TEARDOWN. Prints every\n"
    "         request sent (\">>\") and every text received (\"<<\"). Before PLAY the client\n"
    "         opens a loopback connection to 127.0.0.1 at the client port (default 6970).\n"
    "         Exits 0 once PLAY is answered, 1 when that does not happen within the\n"
    "         time-out (default 10 s) or the camera closes the connection.\n"
    "\n"
    "receive  Receives the stream with the LIVE555 receiver and writes each media track to\n"
    "         a file of its own, named PREFIX + medium + \"-\" + codec + \"-\" + number\n"
    "         (with --prefix cam1.mov: cam1.movvideo-MP4V-ES-1 and cam1.movaudio-AMR-2), in\n"
    "         the working directory unless PREFIX names a folder. Runs until Ctrl-C (or\n"
    "         SIGTERM), or until --minutes N have passed; then prints the reception\n"
    "         statistics and has ffmpeg join cam1.movvideo-MP4V-ES-1 and cam1.movaudio-AMR-2\n"
    "         from the working directory into camera 1's file name from the settings.\n"
    "         SIGHUP or SIGUSR1 end the reception without joining. Exits 0 when the join\n"
    "         succeeded, 1 otherwise.\n"
    "\n"
    "URL is the camera's stream address, e.g. rtsp://host:554/live_mpeg4.sdp; a user name\n"
    "and password in it (rtsp://user:password@host...) are used for the camera's log-in\n"
    "by the receiver and never printed.\n";

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  if (args.isEmpty() || args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
    std::fputs(kHelp, args.isEmpty() ? stderr : stdout);
    return args.isEmpty() ? 2 : 0;
  }
  const QString command = args.takeFirst();
  if (command == QLatin1String("probe")) return gw::rtspcli::runProbe(args);
  if (command == QLatin1String("receive")) {
    if (!gw::rtspcli::haveReceiver()) {
      std::fputs("gridwatch-rtsp: this build has no LIVE555 receiver (LIVE555 was not found)\n", stderr);
      return 2;
    }
    return gw::rtspcli::runReceive(args);
  }
  std::fprintf(stderr, "gridwatch-rtsp: unknown command '%s' (see --help)\n", command.toLocal8Bit().constData());
  return 2;
}

#ifndef GRIDWATCH_HAVE_LIVE555
namespace gw::rtspcli {
bool haveReceiver() { return false; }
int runReceive(const QStringList&) { return 2; }
}  // namespace gw::rtspcli
#endif
