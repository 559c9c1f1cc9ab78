#pragma once
// The camera log-in of a gridwatch-rtsp command: the user name from --user or the address, the
// password from --password-file, else $GRIDWATCH_RTSP_PASSWORD, else the address (where every
// local user can read it in the process list). Nothing here is ever printed.
#include <QString>
#include <QStringList>

#include <optional>

namespace gw::rtspcli {

struct Credentials {
  QString url;  // the address without user information
  QString userName;
  QString password;
};

// Takes --user and --password-file (with their values) out of `args`; `address` is the URL
// argument. nullopt with `error` set for a bad option or an unreadable password file.
std::optional<Credentials> takeCredentials(QStringList& args, const QString& address, QString& error);

}  // namespace gw::rtspcli
