#pragma once
// Owning handles for the FFmpeg objects the video layer uses. Each deleter calls the matching
// FFmpeg free function, so every exit path of the worker releases what it opened.
#include <memory>
#include <utility>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace gw::ff {

struct FormatContextDeleter {
  // Contexts come either from avformat_open_input (close_input frees them) or from
  // avformat_alloc_context when opening failed half-way (close_input handles that too).
  void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
  // What the context's callbacks point to; released after the context is closed.
  std::shared_ptr<void> keep;
};
struct CodecContextDeleter {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct CodecParametersDeleter {
  void operator()(AVCodecParameters* p) const { avcodec_parameters_free(&p); }
};
struct FrameDeleter {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketDeleter {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwsContextDeleter {
  void operator()(SwsContext* c) const { sws_freeContext(c); }
};
struct SwrContextDeleter {
  void operator()(SwrContext* c) const { swr_free(&c); }
};

using FormatContextPtr = std::unique_ptr<AVFormatContext, FormatContextDeleter>;
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using CodecParametersPtr = std::unique_ptr<AVCodecParameters, CodecParametersDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;
using SwsContextPtr = std::unique_ptr<SwsContext, SwsContextDeleter>;
using SwrContextPtr = std::unique_ptr<SwrContext, SwrContextDeleter>;

// An AVDictionary is grown and replaced through AVDictionary**, so its owner keeps the raw
// pointer and hands out its address; whatever FFmpeg leaves in it is freed here.
class Dictionary {
 public:
  void set(const char* key, const char* value) { av_dict_set(&raw_, key, value, 0); }
  AVDictionary** slot() { return &raw_; }
  ~Dictionary() { av_dict_free(&raw_); }
  Dictionary() = default;
  Dictionary(const Dictionary&) = delete;
  Dictionary& operator=(const Dictionary&) = delete;

 private:
  AVDictionary* raw_ = nullptr;
};

inline FramePtr makeFrame() { return FramePtr(av_frame_alloc()); }
inline PacketPtr makePacket() { return PacketPtr(av_packet_alloc()); }

}  // namespace gw::ff
