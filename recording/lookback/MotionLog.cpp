#include "recording/lookback/MotionLog.h"

#include <QFile>
#include <QLocale>

#include "platform/HandOff.h"
#include "recording/MLogger.h"

namespace gw {
namespace {
constexpr qint64 kPiece = qint64(1) << 20;
constexpr qsizetype kMaxLine = kMotionLogMaxLine;
}  // namespace

MotionLogReader::MotionLogReader(QString path, QObject* parent)
    : QObject(parent),
      path_(path.isEmpty() ? MLogger::getPath(QStringLiteral("MotionDetectionLog.txt")) : std::move(path)),
      am_({QLocale::system().amText(), QStringLiteral("AM")}),
      pm_({QLocale::system().pmText(), QStringLiteral("PM")}),
      thread_([this] { run(); }) {
  qRegisterMetaType<gw::MotionLogRead>();
}

MotionLogReader::~MotionLogReader() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void MotionLogReader::request(const MotionLogQuery& query) {
  {
    std::lock_guard lock(mutex_);
    wanted_ = std::make_unique<MotionLogQuery>(query);
    ++serial_;
  }
  wake_.notify_all();
}

void MotionLogReader::run() {
  for (;;) {
    std::unique_ptr<MotionLogQuery> query;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stop_ || wanted_; });
      if (stop_) return;
      query = std::move(wanted_);
    }
    MotionLogRead result = readLog(*query);
    {
      std::lock_guard lock(mutex_);
      if (stop_) return;
      if (wanted_) continue;  // asked again meanwhile: this answer is of an old question
    }
    invokeHandedOver(this, [this, result = std::move(result)] { emit read(result); });
  }
}

MotionLogRead MotionLogReader::readLog(const MotionLogQuery& query) {
  MotionLogRead out;
  QFile file(path_);
  if (!file.exists()) {
    out.missing = true;
    return out;
  }
  if (!file.open(QIODevice::ReadOnly)) {
    out.problem = file.errorString();
    return out;
  }
  const qint64 size = file.size();
  qint64 at = 0;
  if (size > kMaxBytes) {
    at = size - kMaxBytes;
    out.cut = true;
  }
  file.seek(at);
  QByteArray carry;  // the start of a line whose end is in the next piece
  bool skipFirst = out.cut;  // read from the middle of a line: that line is not whole
  while (!file.atEnd()) {
    {
      std::lock_guard lock(mutex_);
      if (stop_ || wanted_) return out;  // ended, or a newer question
    }
    QByteArray piece = file.read(kPiece);
    if (piece.isEmpty()) {
      if (file.error() != QFileDevice::NoError) out.problem = file.errorString();
      break;
    }
    const qsizetype lastBreak = piece.lastIndexOf('\n');
    // A line longer than any entry is junk, however long it goes on: kept as one too long.
    auto keep = [&carry](QByteArrayView more) {
      if (carry.size() + more.size() > kMaxLine) carry = QByteArray(kMaxLine + 1, 'x');
      else carry += more;
    };
    if (lastBreak < 0) {
      keep(piece);
      continue;
    }
    const QByteArray whole = QByteArray(carry).append(QByteArrayView(piece).first(lastBreak + 1));
    carry.clear();
    keep(QByteArrayView(piece).sliced(lastBreak + 1));
    QByteArrayView lines(whole);
    if (skipFirst) {
      skipFirst = false;
      lines = lines.sliced(lines.indexOf('\n') + 1);
    }
    parseMotionLog(lines, query, am_, pm_, out);
  }
  if (!carry.isEmpty()) parseMotionLog(carry, query, am_, pm_, out);  // the last entry has no newline
  return out;
}

}  // namespace gw
