#pragma once
#include <QString>
#include <QtGlobal>

namespace gw {

// The longest file name (one path component) the usual Linux file systems accept, in bytes.
inline constexpr int kMaxFileNameBytes = 255;

// A camera name made safe as (the start of) a file name inside the recording folder: no path
// separator, no control character, not hidden, and short enough that a counter and an
// extension of together up to 32 bytes ("-" + any 64-bit number + ".mpg" fits) still give a
// name the file system accepts (cut on a character boundary). Anything else stays as it was.
QString safeFileName(const QString& name);

// The whole file name of a recording or snapshot: safeFileName(cameraName) + "-" + counter +
// extension (given with its dot, e.g. ".mpg"), with the camera's part cut, on a character
// boundary, so that the whole name takes at most kMaxFileNameBytes bytes in UTF-8. The counter
// and extension are never cut.
QString fileNameForCamera(const QString& cameraName, qint64 counter, const QString& extension);

}  // namespace gw
