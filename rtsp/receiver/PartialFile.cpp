#include "rtsp/receiver/PartialFile.h"

#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace gw::rtsp {

QString createPartialFile(const QString& output, QString& error) {
  const QFileInfo info(output);
  int e = EEXIST;
  // Made new (never over anything, never through a link), readable as the user's files are:
  // it becomes the output.
  for (int attempt = 0; attempt < 16 && e == EEXIST; ++attempt) {
    const QString name = QStringLiteral("/.%1.%2.part")
                             .arg(info.fileName())
                             .arg(QRandomGenerator::global()->generate() & 0xFFFFFF, 6, 16, QLatin1Char('0'));
    const QByteArray path = QFile::encodeName(info.path() + name);
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      return QFile::decodeName(path);
    }
    e = errno;
  }
  error = QStringLiteral("no file can be made in %1: %2").arg(info.path(), QString::fromLocal8Bit(std::strerror(e)));
  return {};
}

bool completePartialFile(const QString& partial, const QString& output, QString& error) {
  const QByteArray from = QFile::encodeName(partial);
  const QByteArray to = QFile::encodeName(output);
  if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) return true;
  int e = errno;
  if (e == EINVAL || e == ENOSYS) {
    // A file system without a rename that refuses to replace: a new link refuses as well.
    if (::link(from.constData(), to.constData()) == 0) {
      ::unlink(from.constData());
      return true;
    }
    e = errno;
  }
  error = e == EEXIST ? QStringLiteral("%1 exists already and is not written over").arg(output)
                      : QStringLiteral("%1 could not be given its name: %2").arg(output, QString::fromLocal8Bit(std::strerror(e)));
  return false;
}

}  // namespace gw::rtsp
