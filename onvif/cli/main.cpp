// gridwatch-onvif: shows which cameras on the local network answer ONVIF discovery, and reads
// one camera's media profiles with their stream addresses.
#include "TerminalText.h"
#include "onvif/DeviceReader.h"
#include "onvif/WsDiscovery.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

using namespace gw::onvif;

namespace {

// The default of 5, the limit of 60 and the quoted warning repeat what discover() and
// kListIncompleteText hold, so they have to be changed together.
constexpr const char* kHelp =
    "usage:\n"
    "  gridwatch-onvif discover [--seconds S]\n"
    "      Sends a WS-Discovery Probe for network video transmitters on every interface and\n"
    "      listens for S seconds (default 5, at most 60). Prints one line per device, merged by\n"
    "      endpoint reference and by IP address, in the order of first reply: IP address, port\n"
    "      of the device service, endpoint reference, model (from the device's scopes), tab-\n"
    "      separated. Under a flood of answers each address counts a few per second and the\n"
    "      at most 256 devices listed are those most like a camera on this network; when some\n"
    "      had to be left out, standard error says \"More devices answered than can be listed;\n"
    "      the list is incomplete\".\n"
    "  gridwatch-onvif profiles URL --user U --password-file F\n"
    "      Reads the device service at URL (http://host[:port]/onvif/device_service): maker,\n"
    "      model and firmware, then one line per media profile: token, name, encoding,\n"
    "      width x height, stream address (tab-separated).\n"
    "  gridwatch-onvif --help\n"
    "\n"
    "The password is read from the file F (its first line; \"-\" reads standard input), never\n"
    "from the command line, and no credentials are printed. Camera text is escaped for the\n"
    "terminal. Exit status 1 on failure (the reason on standard error), 2 for a wrong command\n"
    "line.\n";

// Returns the exit status 2, so that a caller can report and leave in one statement.
int usageError(const QString& why) {
  std::fprintf(stderr, "gridwatch-onvif: %s\n(see gridwatch-onvif --help)\n", qPrintable(why));
  return 2;
}

// Each field is escaped before the join, which turns a tab inside it into "\x09". The only raw
// tabs printed are thus the separators, and the number of columns stays fixed.
void printLine(const QStringList& fields) {
  QStringList safe;
  for (const QString& f : fields) safe.append(terminalText(f));
  std::fputs(safe.join(QLatin1Char('\t')).toUtf8().constData(), stdout);
  std::fputc('\n', stdout);
}

// Nothing here calls stop(), so once probing has begun the search lasts the full number of
// seconds.
int discover(const QStringList& args) {
  int seconds = 5;
  for (qsizetype i = 0; i < args.size(); ++i) {
    // The i + 1 test keeps ++i inside the list. A closing --seconds without a value falls through
    // to the unexpected-argument error.
    if (args[i] == QLatin1String("--seconds") && i + 1 < args.size()) {
      bool ok = false;
      seconds = args[++i].toInt(&ok);
      if (!ok || seconds < 1 || seconds > 60) return usageError(QStringLiteral("--seconds must be 1 to 60"));
    } else {
      return usageError(QStringLiteral("unexpected argument: ") + args[i]);
    }
  }
  WsDiscovery search;
  if (!search.run(std::chrono::seconds(seconds))) {
    std::fprintf(stderr, "gridwatch-onvif: no Probe could be sent (no multicast interface is up)\n");
    return 1;
  }
  // Finding no device is not a failure: nothing is printed and the status is still 0.
  for (const FoundDevice& d : search.devices().devices()) {
    const QUrl service = d.deviceService();
    // port() returns its argument when the address names no port, so an https service without one
    // shows 443 and an http service 80.
    printLine({d.ip, QString::number(service.port(service.scheme() == QLatin1String("https") ? 443 : 80)),
               d.endpoint, d.hardware});
  }
  // Pushes the list out before the warning, so the two keep their order when both streams go to
  // the same place.
  std::fflush(stdout);
  if (search.incomplete()) std::fprintf(stderr, "gridwatch-onvif: %s\n", kListIncompleteText);
  return 0;
}

// False only when the file cannot be opened, and `password` is then left alone. An empty file
// gives an empty password and true.
bool readPasswordFile(const QString& path, QString& password) {
  QFile file;
  // The comma operator sets the file name first and yields the result of open().
  const bool opened = path == QLatin1String("-") ? file.open(stdin, QIODevice::ReadOnly)
                                                  : (file.setFileName(path), file.open(QIODevice::ReadOnly));
  if (!opened) return false;
  // Reads at most 4096 bytes and keeps the line end, which the loop below strips, "\r\n" included.
  // Spaces at the end stay part of the password.
  QByteArray line = file.readLine(4096);
  while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
  password = QString::fromUtf8(line);
  return true;
}

// Checks the arguments, then lets the reader work inside the event loop until its failed or
// finished signal quits the application.
int profiles(QCoreApplication& app, const QStringList& args) {
  QString url, user, passwordFile;
  for (qsizetype i = 0; i < args.size(); ++i) {
    // The word after --user is taken as it is, even when it begins with "--". The first bare word
    // becomes the address and a second one is an error.
    if (args[i] == QLatin1String("--user") && i + 1 < args.size()) user = args[++i];
    else if (args[i] == QLatin1String("--password-file") && i + 1 < args.size()) passwordFile = args[++i];
    else if (url.isEmpty() && !args[i].startsWith(QLatin1String("--"))) url = args[i];
    else return usageError(QStringLiteral("unexpected argument: ") + args[i]);
  }
  if (url.isEmpty()) return usageError(QStringLiteral("profiles needs the device service address"));
  const QUrl service(url, QUrl::StrictMode);
  // Credentials inside the address are turned down before any request is made, and the message
  // does not repeat the address, so they are not printed.
  if (!service.userInfo().isEmpty())
    return usageError(QStringLiteral("give the credentials with --user and --password-file, not in the address"));
  // Without a password file the password stays empty, and the request is still made.
  Credentials credentials{user, {}};
  if (!passwordFile.isEmpty() && !readPasswordFile(passwordFile, credentials.password)) {
    std::fprintf(stderr, "gridwatch-onvif: cannot read the password file\n");
    return 1;
  }
  // Starts as failure; only the finished handler sets it to 0. The handlers hold it by reference,
  // which works because exec() returns before this function's locals go.
  int status = 1;
  DeviceReader reader(service, credentials);
  QObject::connect(&reader, &DeviceReader::failed, &app, [&](const QString& message) {
    std::fprintf(stderr, "gridwatch-onvif: %s\n", qPrintable(terminalText(message)));
    app.quit();
  });
  QObject::connect(&reader, &DeviceReader::finished, &app, [&](const CameraReading& r) {
    printLine({QStringLiteral("manufacturer"), r.information.manufacturer});
    printLine({QStringLiteral("model"), r.information.model});
    printLine({QStringLiteral("firmware"), r.information.firmwareVersion});
    printLine({QStringLiteral("clock-offset-ms"), QString::number(r.clockOffsetMs)});
    // A camera may put a user name and password into the stream address it returns, so they are
    // removed before printing. A profile without an encoder configuration shows 0x0.
    for (const MediaProfile& p : r.profiles)
      printLine({p.token, p.name, p.encoding, QStringLiteral("%1x%2").arg(p.width).arg(p.height),
                 QUrl(p.streamUri).adjusted(QUrl::RemoveUserInfo).toString()});
    std::fflush(stdout);
    status = 0;
    app.quit();
  });
  // Delays start() until the event loop is running. A quit() before exec() has no effect, so a
  // failure signalled straight from start() would otherwise leave the loop waiting.
  QTimer::singleShot(0, &reader, &DeviceReader::start);
  app.exec();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h")) {
    // Asked for, the help is output with status 0; shown because the command is missing, it is an
    // error message with status 2.
    std::fputs(kHelp, args.isEmpty() ? stderr : stdout);
    return args.isEmpty() ? 2 : 0;
  }
  // Removes the command word, so the functions below see only their own arguments.
  const QString command = args.takeFirst();
  if (command == QLatin1String("discover")) return discover(args);
  if (command == QLatin1String("profiles")) return profiles(app, args);
  return usageError(QStringLiteral("unknown command: ") + command);
}
