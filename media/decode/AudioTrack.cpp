/*
 * Turns the compressed packets of one sound track into stereo 16-bit samples and writes them to an
 * output. Decoder, output and resampler are created lazily: handle() opens the first two when an
 * audible packet arrives, and play() builds the resampler from the first frame it gets. A gain of
 * zero tears down output and resampler through silence() but keeps the decoder, so sound can
 * resume without opening it again.
 */
#include "media/decode/AudioTrack.h"

#include <algorithm>
#include <cmath>

#include "platform/DiagnosticLog.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace gw {

AudioTrack::AudioTrack(const AVCodecParameters& parameters)
    : parameters_(avcodec_parameters_alloc()) {
  // A failed copy leaves the pointer null, which openDecoder() later turns into failed_.
  if (parameters_ && avcodec_parameters_copy(parameters_.get(), &parameters) < 0) parameters_.reset();
}
AudioTrack::~AudioTrack() = default;

bool AudioTrack::openDecoder() {
  if (!parameters_) {
    failed_ = true;
    return false;
  }
  const AVCodec* codec = avcodec_find_decoder(parameters_->codec_id);
  ff::CodecContextPtr decoder(avcodec_alloc_context3(codec));
  if (!codec || !decoder || avcodec_parameters_to_context(decoder.get(), parameters_.get()) < 0 ||
      avcodec_open2(decoder.get(), codec, nullptr) < 0) {
    logf("movie: no decoder for sound %s", avcodec_get_name(parameters_.get()->codec_id));
    failed_ = true;
    return false;
  }
  decoder_ = std::move(decoder);
  return true;
}

// Flushes the decoder because the packets that follow are dropped: what it holds from before the
// gap must not mix with sound after it. Clearing outputTried_ lets the next audible packet open an
// output again.
void AudioTrack::silence() {
  output_.reset();
  outputTried_ = false;
  if (decoder_) avcodec_flush_buffers(decoder_.get());
  resampler_.reset();
}

bool AudioTrack::handle(const AVPacket& packet, float gain) {
  if (gain <= 0.0f) {
    if (outputTried_) silence();
    return false;
  }
  if (failed_ || (!decoder_ && !openDecoder())) return false;
  if (!outputTried_) {
    output_ = AudioOutput::open();
    outputTried_ = true;
  }
  if (avcodec_send_packet(decoder_.get(), &packet) < 0) return true;  // damaged: skip it
  // One packet may yield no frame or several, so the decoder is drained before the next packet is
  // sent.
  while (avcodec_receive_frame(decoder_.get(), frame_.get()) == 0) {
    play(*frame_, gain);
    av_frame_unref(frame_.get());
  }
  return true;
}

void AudioTrack::play(const AVFrame& frame, float gain) {
  if (!output_) return;  // decoded, but there is nowhere to play it
  if (!resampler_) {
    AVChannelLayout outLayout = AV_CHANNEL_LAYOUT_STEREO;
    AVChannelLayout inLayout{};
    if (frame.ch_layout.nb_channels > 0)
      av_channel_layout_copy(&inLayout, &frame.ch_layout);
    else
      av_channel_layout_default(&inLayout, 1);
    SwrContext* raw = nullptr;
    const int made = swr_alloc_set_opts2(&raw, &outLayout, AV_SAMPLE_FMT_S16,
                                         AudioOutput::kSampleRate, &inLayout,
                                         AVSampleFormat(frame.format), frame.sample_rate, 0,
                                         nullptr);
    av_channel_layout_uninit(&inLayout);
    // Owned before the check, so a context whose swr_init fails is freed on return.
    ff::SwrContextPtr resampler(raw);
    if (made < 0 || swr_init(resampler.get()) < 0) {
      logf("movie: cannot resample sound of %d Hz", frame.sample_rate);
      // outputTried_ stays true, so later packets are decoded without sound until silence() clears
      // it.
      output_.reset();
      return;
    }
    resampler_ = std::move(resampler);
  }
  // An upper bound per channel, counting samples the resampler still holds; the count really
  // written is `made`.
  const int room = swr_get_out_samples(resampler_.get(), frame.nb_samples);
  if (room <= 0) return;
  samples_.resize(size_t(room) * AudioOutput::kChannels);
  auto* out = reinterpret_cast<uint8_t*>(samples_.data());
  const int made = swr_convert(resampler_.get(), &out, room,
                               const_cast<const uint8_t**>(frame.extended_data), frame.nb_samples);
  if (made <= 0) return;
  // Gain only attenuates: at 0.5 a sample of 101 becomes 51, while 1 or more leaves samples
  // unchanged.
  if (gain < 1.0f) {
    for (size_t i = 0; i < size_t(made) * AudioOutput::kChannels; ++i)
      samples_[i] = std::int16_t(std::lround(samples_[i] * gain));
  }
  output_->write(samples_.data(), made);
}

}  // namespace gw
