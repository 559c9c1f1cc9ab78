#include "recording/AlarmMarks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/DiagnosticLog.h"

namespace gw {

namespace {
constexpr qsizetype kMaxLine = 16384;
}

void AlarmMarks::mark(const QString& recordingPath, const QString& listPath) {
  QDir().mkpath(QFileInfo(listPath).path());
  QFile file(listPath);
  // One write of one whole line in append mode: lines of two programs never interleave.
  const QByteArray line = QFileInfo(recordingPath).absoluteFilePath().toUtf8().toPercentEncoding("/") + '\n';
  if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered) ||
      file.write(line) != line.size())
    logf("Cannot note %s as an alarm recording in %s: %s", qUtf8Printable(recordingPath),
         qUtf8Printable(listPath), qUtf8Printable(file.errorString()));
}

QSet<QString> AlarmMarks::parse(QByteArrayView bytes) {
  QSet<QString> paths;
  qsizetype at = 0;
  while (at < bytes.size()) {
    qsizetype end = bytes.indexOf('\n', at);
    if (end < 0) break;  // a line still being written
    const QByteArrayView line = bytes.sliced(at, end - at);
    at = end + 1;
    if (line.isEmpty() || line.size() > kMaxLine || line[0] != '/') continue;
    bool plain = true;
    for (char c : line) plain = plain && c > ' ' && c < 127;
    if (!plain) continue;
    paths.insert(QString::fromUtf8(QByteArray::fromPercentEncoding(QByteArray(line.data(), line.size()))));
  }
  return paths;
}

QSet<QString> AlarmMarks::read(const QString& listPath) {
  QFile file(listPath);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const qint64 size = file.size();
  if (size > kMaxBytes) file.seek(size - kMaxBytes);
  QByteArray bytes = file.read(kMaxBytes);
  // Started in the middle of a line: that line is not whole.
  if (size > kMaxBytes) bytes.remove(0, bytes.indexOf('\n') + 1);
  return parse(bytes);
}

}  // namespace gw
