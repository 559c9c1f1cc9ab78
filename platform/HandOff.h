#pragma once
// Marks, for ThreadSanitizer, hand-offs between threads that go through locks it cannot see.
// Qt's event queue (a queued call) and GLib's (a GStreamer callback) order what the sending
// thread did before the hand-off before what the receiving thread does after it, but Qt and
// GLib are not built with ThreadSanitizer and their locks are futexes it does not intercept,
// so without these marks it reports the captured values of every queued call as a race.
// Outside a ThreadSanitizer build they compile to nothing.
#include <QMetaObject>
#include <utility>

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#endif

namespace gw {

// The sending side, after its last write the receiving side may read.
inline void handOffRelease(const void* token) {
#if defined(__SANITIZE_THREAD__)
  __tsan_release(const_cast<void*>(token));
#else
  (void)token;
#endif
}

// The receiving side, before its first read of what was handed over.
inline void handOffAcquire(const void* token) {
#if defined(__SANITIZE_THREAD__)
  __tsan_acquire(const_cast<void*>(token));
#else
  (void)token;
#endif
}

// A callback's stay on a thread it was handed to: acquired on entry, released on return, so
// the owner that takes the object back (after stopping those threads) can acquire it again.
class HandOffScope {
 public:
  explicit HandOffScope(const void* token) : token_(token) { handOffAcquire(token_); }
  ~HandOffScope() { handOffRelease(token_); }
  HandOffScope(const HandOffScope&) = delete;
  HandOffScope& operator=(const HandOffScope&) = delete;

 private:
  const void* token_;
};

// A call to run on another thread's event loop with the hand-off marked both ways: released
// once the call sits in Qt's slot object (after its captures are written) and acquired when it
// runs there; released when it has run and acquired where Qt's slot object is destroyed (on the
// calling thread after a blocking call).
template <typename Call>
class HandedOver {
 public:
  explicit HandedOver(Call call) : call_(std::move(call)) {}
  HandedOver(HandedOver&& other) : call_(std::move(other.call_)) { handOffRelease(this); }
  HandedOver(const HandedOver& other) : call_(other.call_) { handOffRelease(this); }
  HandedOver& operator=(const HandedOver&) = delete;
  HandedOver& operator=(HandedOver&&) = delete;
  ~HandedOver() { handOffAcquire(this); }

  void operator()() {
    const HandOffScope scope(this);
    call_();
  }

 private:
  Call call_;
};

// QMetaObject::invokeMethod(context, call, type) with the hand-off marked.
template <typename Call>
bool invokeHandedOver(QObject* context, Call call, Qt::ConnectionType type = Qt::QueuedConnection) {
  return QMetaObject::invokeMethod(context, HandedOver<Call>(std::move(call)), type);
}

}  // namespace gw
