#pragma once
// A recording's file name, as the recorder gives it: the camera's part (made safe, perhaps
// cut), "-", the file's number and ".mpg" (MPEG) or ".mkv" (original quality).
#include <QString>
#include <optional>

namespace gw {

struct RecordingName {
  QString camera;  // the camera's part, as it stands in the name (may be empty: "-2.mpg")
  int number = 0;  // 1 or more
  bool matroska = false;
};

// Empty for a name outside the pattern: another extension, no "-", a number that is not
// plain decimal digits without leading zeros, or one beyond an int.
std::optional<RecordingName> parseRecordingName(const QString& fileName);

}  // namespace gw
