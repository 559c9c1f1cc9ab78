#include "media/present/AudioOutput.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QCoreApplication>
#include <QIODevice>
#include <QMediaDevices>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/DiagnosticLog.h"
#include "platform/HandOff.h"

namespace gw {

// What the sink pulls from. The worker writes, the sink's thread reads; the mutex guards the
// ring. After running dry it plays silence until a little sound has gathered again, so network
// jitter gives one short gap rather than a crackle of tiny ones.
class SampleRing final : public QIODevice {
 public:
  static constexpr qint64 kBytesPerSecond =
      qint64(AudioOutput::kSampleRate) * AudioOutput::kChannels * 2;
  static constexpr qint64 kCapacity = kBytesPerSecond / 4;  // 250 ms
  static constexpr qint64 kPrime = kBytesPerSecond * 6 / 100;  // 60 ms

  SampleRing() : buffer_(kCapacity) { open(QIODevice::ReadOnly); }

  void push(const char* data, qint64 size) {
    std::lock_guard lock(mutex_);
    if (size > kCapacity) {
      data += size - kCapacity;
      size = kCapacity;
    }
    const qint64 overflow = used_ + size - kCapacity;
    if (overflow > 0) {  // drop the oldest
      head_ = (head_ + overflow) % kCapacity;
      used_ -= overflow;
    }
    qint64 tail = (head_ + used_) % kCapacity;
    for (qint64 left = size; left > 0;) {
      const qint64 chunk = std::min(left, kCapacity - tail);
      std::memcpy(buffer_.data() + tail, data, size_t(chunk));
      data += chunk;
      left -= chunk;
      tail = (tail + chunk) % kCapacity;
    }
    used_ += size;
  }

  bool isSequential() const override { return true; }
  qint64 bytesAvailable() const override { return kCapacity + QIODevice::bytesAvailable(); }

 protected:
  qint64 readData(char* out, qint64 max) override {
    max -= max % 4;  // whole stereo frames
    std::lock_guard lock(mutex_);
    if (priming_ && used_ >= kPrime) priming_ = false;
    qint64 copied = 0;
    if (!priming_) {
      while (copied < max && used_ > 0) {
        const qint64 chunk = std::min({max - copied, used_, kCapacity - head_});
        std::memcpy(out + copied, buffer_.data() + head_, size_t(chunk));
        copied += chunk;
        head_ = (head_ + chunk) % kCapacity;
        used_ -= chunk;
      }
      if (used_ == 0) priming_ = true;
    }
    std::memset(out + copied, 0, size_t(max - copied));
    return max;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  std::mutex mutex_;
  std::vector<char> buffer_;
  qint64 head_ = 0;
  qint64 used_ = 0;
  bool priming_ = true;
};

namespace {

// The one thread that owns every QAudioSink (and Qt's audio backend with them), and an object
// living there to run calls on. Its lifetime (docs/media-pipeline.md, "The audio thread"):
// - started by the first AudioOutput::open(), on a movie's worker, once per process;
// - ended by a post routine of the application object, that is while QApplication is being
//   destroyed, after every movie has ended. The program's main() ends its controller (and with
//   it every movie and sound) before the application object for that reason.
// `context` is read by workers and cleared by the post routine first, so a sound opened or
// closed after that finds no audio thread instead of posting to one that is ending.
struct AudioThread {
  QThread* thread = nullptr;
  std::atomic<QObject*> context{nullptr};
  std::atomic<int> openOutputs{0};  // sinks not yet closed, for the log at the end
};

AudioThread& audioThread() {
  static AudioThread audio;
  static std::once_flag started;
  std::call_once(started, [] {
    audio.thread = new QThread;
    audio.thread->setObjectName(QStringLiteral("gridwatch-audio"));
    auto* context = new QObject;
    context->moveToThread(audio.thread);
    audio.thread->start();
    audio.context = context;
    qAddPostRoutine([] {
      QObject* context = audio.context.exchange(nullptr);
      if (const int open = audio.openOutputs.load(); open > 0)
        logf("movie: %d sound(s) still open when the audio thread ended", open);
      audio.thread->quit();
      audio.thread->wait();
      delete context;
      delete audio.thread;
      audio.thread = nullptr;
    });
  });
  return audio;
}

// Runs `task` on the audio thread and waits for it. False once the audio thread has ended.
// The wait is ours rather than Qt's blocking queued call, whose semaphore ThreadSanitizer cannot
// see and whose slot reads the caller's stack after the task has run. A call the ending audio
// thread never runs is destroyed unrun, which ends the wait too.
template <typename Task>
bool onAudioThread(Task&& task) {
  QObject* context = audioThread().context.load();
  if (!context) return false;
  struct Wait {
    std::mutex mutex;
    std::condition_variable over;
    bool ran = false;
    bool done = false;
  };
  // Marks the wait over when the queued call is destroyed, run or not.
  struct Finish {
    std::shared_ptr<Wait> wait;
    explicit Finish(std::shared_ptr<Wait> w) : wait(std::move(w)) {}
    Finish(Finish&&) = default;  // the moved-from one on its way to Qt's slot object is empty
    Finish(const Finish&) = delete;
    ~Finish() {
      if (!wait) return;
      std::lock_guard lock(wait->mutex);
      wait->done = true;
      wait->over.notify_all();
    }
  };
  auto wait = std::make_shared<Wait>();
  if (!invokeHandedOver(context, [&task, finish = Finish(wait)] {
        task();
        std::lock_guard lock(finish.wait->mutex);
        finish.wait->ran = true;
      }))
    return false;
  std::unique_lock lock(wait->mutex);
  wait->over.wait(lock, [&] { return wait->done; });
  return wait->ran;
}

std::atomic<bool> silenceReported{false};

void reportSilence(const char* why) {
  if (!silenceReported.exchange(true)) logf("movie: sound is off: %s", why);
}

}  // namespace

std::unique_ptr<AudioOutput> AudioOutput::open() {
  if (!QCoreApplication::instance()) {
    reportSilence("no application object");
    return nullptr;
  }
  std::unique_ptr<AudioOutput> output(new AudioOutput);
  const char* failure = "the audio thread has ended";
  onAudioThread([&] {
    failure = nullptr;
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) {
      failure = "no audio output device";
      return;
    }
    QAudioFormat format;
    format.setSampleRate(kSampleRate);
    format.setChannelCount(kChannels);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format)) {
      failure = "the output device does not take 48 kHz stereo";
      return;
    }
    output->ring_ = new SampleRing;
    output->sink_ = new QAudioSink(device, format);
    output->sink_->setBufferSize(SampleRing::kBytesPerSecond / 10);
    output->sink_->start(output->ring_);
    ++audioThread().openOutputs;
  });
  if (failure) {
    reportSilence(failure);
    return nullptr;
  }
  return output;
}

AudioOutput::~AudioOutput() {
  if (!sink_) return;
  onAudioThread([this] {
    sink_->stop();
    delete sink_;
    delete ring_;
    --audioThread().openOutputs;
  });
}

void AudioOutput::write(const std::int16_t* samples, int frames) {
  ring_->push(reinterpret_cast<const char*>(samples), qint64(frames) * kChannels * 2);
}

}  // namespace gw
