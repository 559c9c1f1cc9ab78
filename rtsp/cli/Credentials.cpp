#include "rtsp/cli/Credentials.h"

#include "settings/StreamAddress.h"

#include <QFile>
#include <QUrl>

namespace gw::rtspcli {

namespace {

bool takeValue(QStringList& args, const QString& name, std::optional<QString>& value, QString& error) {
  const qsizetype at = args.indexOf(name);
  if (at < 0) return true;
  if (at + 1 >= args.size()) {
    error = name + QStringLiteral(" needs a value");
    return false;
  }
  value = args.at(at + 1);
  args.remove(at, 2);
  return true;
}

}  // namespace

std::optional<Credentials> takeCredentials(QStringList& args, const QString& address, QString& error) {
  std::optional<QString> user;
  std::optional<QString> passwordFile;
  if (!takeValue(args, QStringLiteral("--user"), user, error) ||
      !takeValue(args, QStringLiteral("--password-file"), passwordFile, error))
    return std::nullopt;

  const StreamAddress inAddress = credentialsInAddress(address);
  Credentials c;
  // Sent as the request's address: every character that must be encoded in it is.
  c.url = QUrl(inAddress.url).toString(QUrl::FullyEncoded);
  c.userName = user ? *user : inAddress.userName;
  if (passwordFile) {
    QFile file(*passwordFile);
    if (!file.open(QIODevice::ReadOnly)) {
      error = QStringLiteral("cannot read the password file %1: %2").arg(*passwordFile, file.errorString());
      return std::nullopt;
    }
    // The first line; a password file is small.
    QByteArray line = file.read(4096);
    const qsizetype end = line.indexOf('\n');
    if (end >= 0) line.truncate(end);
    if (line.endsWith('\r')) line.chop(1);
    c.password = QString::fromUtf8(line);
  } else if (const QByteArray env = qgetenv("GRIDWATCH_RTSP_PASSWORD"); !env.isEmpty()) {
    c.password = QString::fromUtf8(env);
  } else {
    c.password = inAddress.password;
  }
  return c;
}

}  // namespace gw::rtspcli
