#include "recording/FeedRecording.h"

#include "platform/HandOff.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace gw {

std::shared_ptr<FeedRecording> FeedRecording::start(std::shared_ptr<FeedSubscription> feed, const QString& path) {
  std::shared_ptr<FeedRecording> r(new FeedRecording);
  r->self_ = r;
  FeedRecording* raw = r.get();
  r->writer_ = std::make_unique<FeedWriter>(std::move(feed), FeedWriter::Output{path, -1}, [raw](const QString& why) {
    // From the writer's thread; the object is alive until this has been delivered (its
    // destructor waits for the thread, and it holds itself until the end is reported).
    invokeHandedOver(raw, [raw, why] { raw->reportEnd(why); });
  });
  return r;
}

FeedRecording::~FeedRecording() = default;

void FeedRecording::requestTerminate() {
  if (terminateRequested_.exchange(true)) return;
  if (writer_) writer_->stop();
}

void FeedRecording::reportEnd(const QString& why) {
  if (!running_) return;
  running_ = false;
  why_ = why;
  writer_.reset();  // its thread has ended: the wait is at once
  const std::shared_ptr<FeedRecording> self = std::move(self_);
  emit ended(why.isEmpty() ? 0 : 1, why.isEmpty() ? QStringList{} : QStringList{why});
}

bool FeedRecording::waitForEnd(int ms) {
  QElapsedTimer timer;
  timer.start();
  while (running_ && writer_ && !writer_->finished() && timer.elapsed() < ms) QThread::msleep(10);
  if (running_ && writer_ && writer_->finished()) reportEnd(why_);
  return !running_;
}

QMetaObject::Connection FeedRecording::whenEnded(QObject* context, std::function<void(int, const QStringList&)> f) {
  return connect(this, &FeedRecording::ended, context, std::move(f));
}

}  // namespace gw
