#pragma once
// The motion log read back (MotionLogLines.h) for the recordings window.
//
// The log is outside input: any program may write to it, it may be huge or hold binary junk.
// It is read on a worker thread of its own, a piece at a time, with bounds on what is read,
// on a line's length and on the events kept.
#include <QObject>
#include <QStringList>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "recording/lookback/MotionLogLines.h"

namespace gw {

class MotionLogReader : public QObject {
  Q_OBJECT

 public:
  // Bound: the log's last kMaxBytes are read (and lines and events as MotionLogLines.h says).
  static constexpr qint64 kMaxBytes = qint64(256) << 20;

  // `path` empty: the log the program writes (MLogger).
  explicit MotionLogReader(QString path = {}, QObject* parent = nullptr);
  ~MotionLogReader() override;  // ends the worker within one piece

  // Reads the log for `query` in the background (a query asked while one is read replaces it);
  // `read` follows.
  void request(const MotionLogQuery& query);
  QString path() const { return path_; }

 signals:
  void read(const gw::MotionLogRead& result);

 private:
  void run();
  MotionLogRead readLog(const MotionLogQuery& query);

  const QString path_;
  const QStringList am_;
  const QStringList pm_;
  std::mutex mutex_;  // guards the three below
  std::condition_variable wake_;
  bool stop_ = false;
  std::unique_ptr<MotionLogQuery> wanted_;
  std::uint64_t serial_ = 0;  // of the latest request (worker reads under mutex_)
  std::thread thread_;        // last
};

}  // namespace gw
