#pragma once
// The sound track of one connection: decodes only while the sound can be heard, resamples to
// the output format and hands the samples to an AudioOutput. Worker thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "media/present/AudioOutput.h"
#include "media/FfmpegHandles.h"

namespace gw {

class AudioTrack {
 public:
  // `parameters` are copied.
  explicit AudioTrack(const AVCodecParameters& parameters);
  ~AudioTrack();

  // One packet of the track. `gain` is the volume, 0 when muted: then the packet is dropped
  // undecoded and the output is closed. Returns true if the packet was decoded.
  bool handle(const AVPacket& packet, float gain);

 private:
  bool openDecoder();
  void play(const AVFrame& frame, float gain);
  void silence();

  ff::CodecParametersPtr parameters_;
  ff::CodecContextPtr decoder_;
  ff::SwrContextPtr resampler_;
  ff::FramePtr frame_ = ff::makeFrame();
  std::unique_ptr<AudioOutput> output_;
  std::vector<std::int16_t> samples_;
  bool failed_ = false;     // no decoder for this codec: stop trying
  bool outputTried_ = false;  // AudioOutput::open ran for this stretch of sound
};

}  // namespace gw
