#include "recording/RecordingFile.h"

#include <QDir>
#include <QFile>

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

}  // namespace

int highestRecordingNumber(const QString& folder, const QString& baseName) {
  const QString prefix = baseName + QLatin1Char('-');
  int highest = 0;
  const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
  for (const QString& name : names) {
    if (!name.startsWith(prefix)) continue;
    if (!name.endsWith(QLatin1String(".mpg")) && !name.endsWith(QLatin1String(".mkv"))) continue;
    const QStringView digits = QStringView(name).mid(prefix.size(), name.size() - prefix.size() - 4);
    if (digits.isEmpty() || digits.size() > 10) continue;
    bool allDigits = true;
    for (QChar c : digits) allDigits = allDigits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (!allDigits || (digits.size() > 1 && digits.front() == QLatin1Char('0'))) continue;
    bool ok = false;
    const int k = digits.toInt(&ok);
    if (ok && k > highest) highest = k;
  }
  return highest;
}

ClaimedFile claimRecordingFile(const QString& folder, const QString& baseName, int counter, const QString& extension) {
  ClaimedFile claim;
  const int start = std::max(counter < 0 ? 0 : counter, highestRecordingNumber(folder, baseName));
  const QDir dir(folder);
  for (int i = 1; i <= kTries; ++i) {
    if (start > INT_MAX - i) break;
    const int k = start + i;
    const QString path = dir.filePath(baseName + QString::asprintf("-%d", k) + extension);
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      ::close(fd);
      claim.path = path;
      claim.number = k;
      return claim;
    }
    if (errno != EEXIST) {
      claim.error = QString::fromLocal8Bit(std::strerror(errno));
      return claim;
    }
  }
  claim.error = QStringLiteral("no free file number");
  return claim;
}

}  // namespace gw
