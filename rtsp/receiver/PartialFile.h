#pragma once
// A file written under a name of its own and given its real name only when complete: the join
// writes ".<name>.<six hex digits>.part" in the output's folder (hidden, unique, so a part left by a run
// that was killed never stands in the way of the next one), and it becomes <name> at the end,
// never over a file of that name.
#include <QString>

namespace gw::rtsp {

// Creates an empty, new part file for `output` in its folder; its path, or empty with `error`
// saying why.
QString createPartialFile(const QString& output, QString& error);

// Gives `partial` the name `output`, unless a file of that name exists (then `error` says so,
// and `partial` stays for the caller to remove).
bool completePartialFile(const QString& partial, const QString& output, QString& error);

}  // namespace gw::rtsp
