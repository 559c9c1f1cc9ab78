#include "platform/StallWatch.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

namespace gw {

namespace {

constexpr int kTickMs = 10;
constexpr qint64 kStallMs = 50;

// Lives on the main thread as a child of the application object.
class StallWatch : public QObject {
 public:
  StallWatch(const QString& path, QObject* parent) : QObject(parent), log_(path) {
    if (!log_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) return;
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(kTickMs);
    connect(&timer_, &QTimer::timeout, this, &StallWatch::tick);
    timer_.start();
  }

 private:
  void tick() {
    const qint64 now = clock_.isValid() ? clock_.elapsed() : 0;
    if (!clock_.isValid()) {
      // The gap before the first tick is start-up, not a stall of the running loop.
      clock_.start();
      write(QStringLiteral("watch at=%1\n").arg(QDateTime::currentMSecsSinceEpoch()));
    } else if (now - last_ > kStallMs) {
      write(QStringLiteral("stall ms=%1 at=%2\n").arg(now - last_).arg(QDateTime::currentMSecsSinceEpoch()));
    }
    last_ = now;
  }

  void write(const QString& line) {
    log_.write(line.toUtf8());
    log_.flush();
  }

  QFile log_;
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 last_ = 0;
};

}  // namespace

void startStallWatchFromEnvironment() {
  const QString path = qEnvironmentVariable("GRIDWATCH_STALL_LOG");
  if (path.isEmpty() || !QCoreApplication::instance()) return;
  new StallWatch(path, QCoreApplication::instance());
}

}  // namespace gw
