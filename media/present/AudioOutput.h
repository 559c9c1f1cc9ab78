#pragma once
// Sound of one movie: 48 kHz stereo 16-bit samples pushed by the movie's worker, played by a
// QAudioSink that lives on the process's audio thread and pulls from a short ring buffer.
#include <cstdint>
#include <memory>

class QAudioSink;

namespace gw {

class SampleRing;

class AudioOutput {
 public:
  static constexpr int kSampleRate = 48000;
  static constexpr int kChannels = 2;

  // Worker thread. Null when sound cannot be played here (no application object, no output
  // device, or the device refuses the format); that is said once per process in the log and
  // is otherwise silent.
  static std::unique_ptr<AudioOutput> open();
  ~AudioOutput();  // worker thread; waits until the audio thread has let go of the sink

  // Worker thread: `frames` interleaved stereo frames. When the ring is full the oldest samples
  // go, so sound never lags the picture by more than the ring holds.
  void write(const std::int16_t* samples, int frames);

  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

 private:
  AudioOutput() = default;
  // Both live on the audio thread, and are created and destroyed there.
  QAudioSink* sink_ = nullptr;
  SampleRing* ring_ = nullptr;
};

}  // namespace gw
