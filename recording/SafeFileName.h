#pragma once
#include <QString>

namespace gw {

// A camera name made safe as (the start of) a file name inside the recording folder: no path
// separator, no control character, not hidden. Anything else stays as it was.
QString safeFileName(const QString& name);

}  // namespace gw
