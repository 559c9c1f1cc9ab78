/*
 * Answers free-space queries through one shared, stateless object backed by QStorageInfo, and
 * reports a volume that is not valid as -1.
 */
#include "recording/FreeSpace.h"

#include <QStorageInfo>

namespace gw {

namespace {
class FileSystemFreeSpace : public FreeSpaceSource {
 public:
  qint64 bytesAvailable(const QString& folder) override {
    const QStorageInfo info(folder);
    return info.isValid() ? info.bytesAvailable() : -1;
  }
};
}  // namespace

FreeSpaceSource& FreeSpaceSource::fileSystem() {
  static FileSystemFreeSpace source;
  return source;
}

}  // namespace gw
