// gridwatch-rtsp: diagnoses a camera's RTSP stream with the program's two direct clients.
#include "rtsp/cli/Commands.h"

#include <QCoreApplication>

#include <liveMedia_version.hh>

#include <cstdio>

namespace {

const char* const kHelp =
    "Usage: gridwatch-rtsp probe URL [--client-port N] [--timeout SECONDS] [--user NAME] [--password-file FILE]\n"
    "       gridwatch-rtsp receive URL --prefix PREFIX [--minutes N] [--user NAME] [--password-file FILE]\n"
    "       gridwatch-rtsp --help | --version\n"
    "\n"
    "probe    Walks the camera's RTSP session set-up with the stream-socket client:\n"
    "         DESCRIBE, a SETUP of every track at the address its SDP gives, PLAY, then\n"
    "         TEARDOWN. Prints every request sent (\">>\") and every answer received (\"<<\"),\n"
    "         control characters and bytes that are not UTF-8 escaped (\\xNN). Before PLAY\n"
    "         the client opens a loopback connection to 127.0.0.1 at the client port\n"
    "         (default 6970; track k announces the pair N+2k, N+2k+1). Exits 0 once PLAY\n"
    "         is answered; 1 when the camera answers anything but 2xx (a first 401 is\n"
    "         answered once with the log-in, Basic or Digest), when PLAY is not answered\n"
    "         within the time-out (default 10 s), or the camera closes the connection. A\n"
    "         first 461 to SETUP (a camera that sends RTP over TCP only) is answered by\n"
    "         asking for RTP interleaved on the RTSP connection.\n"
    "         It never sends more than 24 requests.\n"
    "\n"
    "receive  Receives the stream with the LIVE555 receiver and writes each media track to\n"
    "         a file of its own, named PREFIX + medium + \"-\" + codec + \"-\" + number, the\n"
    "         camera's names reduced to A-Z a-z 0-9 _ - (with --prefix cam1.mov:\n"
    "         cam1.movvideo-MP4V-ES-1 and cam1.movaudio-AMR-2), in PREFIX's folder (the\n"
    "         working directory unless PREFIX names one); an existing file is never\n"
    "         written over. H.264/H.265 get their parameter sets and start codes, AAC\n"
    "         ADTS headers, G.711 a .au header. A camera that refuses RTP over UDP, or\n"
    "         sends nothing over UDP for 4 s, is set up again over TCP. Runs until\n"
    "         Ctrl-C (or SIGTERM), or until --minutes N have passed; then prints the\n"
    "         reception statistics and has ffmpeg copy every track file that received\n"
    "         data, without re-encoding, into camera 1's file name from the settings +\n"
    "         \".mkv\" (Matroska) in the working directory, and waits for it. An existing\n"
    "         output is not written over. SIGHUP or SIGUSR1 end the reception without\n"
    "         joining. Exits 0 when the join succeeded, 1 otherwise (the track files stay).\n"
    "\n"
    "URL is the camera's stream address, e.g. rtsp://host:554/live_mpeg4.sdp. The log-in:\n"
    "--user NAME (or the address's user name), the password from the first line of\n"
    "--password-file FILE, else $GRIDWATCH_RTSP_PASSWORD, else the address\n"
    "(rtsp://user:password@host..., readable by every local user in the process list).\n"
    "The password is never printed.\n"
    "\n"
    "--version prints Gridwatch's version and that of the LIVE555 library in use.\n";

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  if (args.isEmpty() || args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
    std::fputs(kHelp, args.isEmpty() ? stderr : stdout);
    return args.isEmpty() ? 2 : 0;
  }
  if (args.contains(QStringLiteral("--version"))) {
    // The LIVE555 library this process has loaded, which may be newer than the one it was built with.
    std::printf("gridwatch-rtsp (Gridwatch %s)\nLIVE555 %s\n", GRIDWATCH_VERSION, liveMediaLibraryVersionStr);
    return 0;
  }
  const QString command = args.takeFirst();
  if (command == QLatin1String("probe")) return gw::rtspcli::runProbe(args);
  if (command == QLatin1String("receive")) return gw::rtspcli::runReceive(args);
  std::fprintf(stderr, "gridwatch-rtsp: unknown command '%s' (see --help)\n", command.toLocal8Bit().constData());
  return 2;
}
