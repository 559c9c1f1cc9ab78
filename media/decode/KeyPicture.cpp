#include "media/decode/KeyPicture.h"

namespace gw {

ff::FramePtr decodeKeyPicture(const AVCodecParameters& parameters, const AVPacket& key) {
  const AVCodec* codec = avcodec_find_decoder(parameters.codec_id);
  ff::CodecContextPtr context(codec ? avcodec_alloc_context3(codec) : nullptr);
  if (!context || avcodec_parameters_to_context(context.get(), &parameters) < 0) return nullptr;
  context->thread_count = 1;
  if (avcodec_open2(context.get(), codec, nullptr) < 0) return nullptr;
  ff::PacketPtr packet = ff::makePacket();
  ff::FramePtr frame = ff::makeFrame();
  if (!packet || !frame || av_packet_ref(packet.get(), &key) < 0) return nullptr;
  packet->flags &= ~AV_PKT_FLAG_DISCARD;
  if (avcodec_send_packet(context.get(), packet.get()) < 0) return nullptr;
  avcodec_send_packet(context.get(), nullptr);
  if (avcodec_receive_frame(context.get(), frame.get()) < 0 || frame->width <= 0 || frame->height <= 0) return nullptr;
  return frame;
}

}  // namespace gw
