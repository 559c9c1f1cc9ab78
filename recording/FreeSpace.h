#pragma once
// The free space of the file system a folder lives on, behind an interface so that tests can
// say how much there is.
#include <QString>
#include <QtGlobal>

namespace gw {

class FreeSpaceSource {
 public:
  virtual ~FreeSpaceSource() = default;
  // Bytes this user may still write there; negative when it cannot be told.
  virtual qint64 bytesAvailable(const QString& folder) = 0;
  // The real one (statvfs through QStorageInfo).
  static FreeSpaceSource& fileSystem();
};

}  // namespace gw
