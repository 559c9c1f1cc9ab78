/*
 * Opens a short-lived libavcodec decoder or parser for one key picture and frees it on return.
 * decodeKeyPicture() yields the decoded frame, or null if any step fails; sizeFromParser() merely
 * parses, and writes a size back into the parameters it was given.
 */
#include "media/decode/KeyPicture.h"

#include <memory>

namespace gw {

ff::FramePtr decodeKeyPicture(const AVCodecParameters& parameters, const AVPacket& key) {
  const AVCodec* codec = avcodec_find_decoder(parameters.codec_id);
  ff::CodecContextPtr context(codec ? avcodec_alloc_context3(codec) : nullptr);
  if (!context || avcodec_parameters_to_context(context.get(), &parameters) < 0) return nullptr;
  context->thread_count = 1;
  if (avcodec_open2(context.get(), codec, nullptr) < 0) return nullptr;
  // A reference of its own, since the flags change below and the caller's packet is const.
  ff::PacketPtr packet = ff::makePacket();
  ff::FramePtr frame = ff::makeFrame();
  if (!packet || !frame || av_packet_ref(packet.get(), &key) < 0) return nullptr;
  // With this flag set the decoder would drop the picture instead of handing it out.
  packet->flags &= ~AV_PKT_FLAG_DISCARD;
  if (avcodec_send_packet(context.get(), packet.get()) < 0) return nullptr;
  // A null packet starts draining, so a decoder that holds pictures back releases this one.
  avcodec_send_packet(context.get(), nullptr);
  if (avcodec_receive_frame(context.get(), frame.get()) < 0 || frame->width <= 0 || frame->height <= 0) return nullptr;
  return frame;
}

void sizeFromParser(AVCodecParameters& parameters, const std::uint8_t* key, int size) {
  std::unique_ptr<AVCodecParserContext, void (*)(AVCodecParserContext*)> parser(av_parser_init(parameters.codec_id),
                                                                              av_parser_close);
  const AVCodec* codec = avcodec_find_decoder(parameters.codec_id);
  ff::CodecContextPtr context(codec ? avcodec_alloc_context3(codec) : nullptr);
  if (!parser || !context || avcodec_parameters_to_context(context.get(), &parameters) < 0) return;
  // Tells the parser that `key` is a whole picture, so it need not look for the start of the next
  // one.
  parser->flags |= PARSER_FLAG_COMPLETE_FRAMES;
  std::uint8_t* out = nullptr;
  int outSize = 0;
  av_parser_parse2(parser.get(), context.get(), &out, &outSize, key, size, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
  // The parser's own size comes first, then the one in the context; either is taken only when both
  // sides are positive.
  if (parser->width > 0 && parser->height > 0) {
    parameters.width = parser->width;
    parameters.height = parser->height;
  } else if (context->width > 0 && context->height > 0) {
    parameters.width = context->width;
    parameters.height = context->height;
  }
}

}  // namespace gw
