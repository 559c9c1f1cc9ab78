#pragma once
// The sub-commands of gridwatch-rtsp; each returns the process's exit status.
#include <QStringList>

namespace gw::rtspcli {

// probe URL [--client-port N] [--timeout SECONDS] [--user NAME] [--password-file FILE]
int runProbe(const QStringList& args);
// receive URL --prefix PREFIX [--minutes N] [--user NAME] [--password-file FILE]
int runReceive(const QStringList& args);

}  // namespace gw::rtspcli
