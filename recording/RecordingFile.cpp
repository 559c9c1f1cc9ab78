#include "recording/RecordingFile.h"

#include "recording/SafeFileName.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace gw {

namespace {

// A camera with a folder full of its files, or a hand-made pile of names, still gets a file
// after a bounded number of tries.
constexpr int kTries = 1000;

// Matroska's header (EBML head, segment info, tracks with the codecs' private data) stays far
// below this; a file any larger has packets in it.
constexpr qint64 kLargestHeader = 64 * 1024;

}  // namespace

int highestRecordingNumber(const QString& folder, const QString& cameraName) {
  int highest = 0;
  const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
  for (const QString& name : names) {
    const QString extension = name.right(4);
    if (extension != QLatin1String(".mpg") && extension != QLatin1String(".mkv")) continue;
    const qsizetype dash = name.lastIndexOf(QLatin1Char('-'));
    if (dash < 0) continue;
    const QStringView digits = QStringView(name).mid(dash + 1, name.size() - dash - 5);
    if (digits.isEmpty() || digits.size() > 10) continue;
    bool allDigits = true;
    for (QChar c : digits) allDigits = allDigits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (!allDigits) continue;
    bool ok = false;
    const int k = digits.toInt(&ok);
    // Only this camera's own names count: the name it would be given for k, cut as it is cut.
    if (ok && k > highest && fileNameForCamera(cameraName, k, extension) == name) highest = k;
  }
  return highest;
}

bool holdsNothingRecorded(const QString& path) {
  QFile file(path);
  const qint64 size = file.size();
  if (size == 0) return true;
  if (!path.endsWith(QLatin1String(".mkv")) || size > kLargestHeader || !file.open(QIODevice::ReadOnly)) return false;
  // Packets go into clusters; the header has none.
  static const QByteArray kClusterId("\x1F\x43\xB6\x75", 4);
  return !file.read(kLargestHeader).contains(kClusterId);
}

ClaimedFile claimRecordingFile(const QString& folder, const QString& cameraName, int counter, const QString& extension) {
  ClaimedFile claim;
  const int start = std::max(counter < 0 ? 0 : counter, highestRecordingNumber(folder, cameraName));
  const QDir dir(folder);
  for (int i = 1; i <= kTries; ++i) {
    if (start > INT_MAX - i) break;
    const int k = start + i;
    const QString path = dir.filePath(fileNameForCamera(cameraName, k, extension));
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      ::close(fd);
      claim.path = path;
      claim.number = k;
      return claim;
    }
    if (errno != EEXIST) {
      claim.diskFull = errno == ENOSPC || errno == EDQUOT;
      claim.error = QString::fromLocal8Bit(std::strerror(errno));
      return claim;
    }
  }
  claim.error = QCoreApplication::translate("gw::RecordingFile", "no free file number");  // shown in the alert
  return claim;
}

}  // namespace gw
