#include "media/decode/PictureKinds.h"

#include "media/FfmpegHandles.h"

namespace gw {
namespace {

// The byte after the next 00 00 01 start code at or after `from`, or `size` when none.
std::size_t afterStartCode(const std::uint8_t* data, std::size_t size, std::size_t from) {
  for (std::size_t i = from; i + 3 < size; ++i) {
    if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) return i + 3;
  }
  return size;
}

}  // namespace

bool isKeyPicture(AVCodecID codec, const std::uint8_t* data, std::size_t size) {
  if (codec == AV_CODEC_ID_MJPEG) return true;
  for (std::size_t at = afterStartCode(data, size, 0); at < size; at = afterStartCode(data, size, at)) {
    const std::uint8_t code = data[at];
    switch (codec) {
      case AV_CODEC_ID_MPEG4:
        // A VOP start code; its first two bits say the coding type, 0 for an I-VOP.
        if (code == 0xB6) return at + 1 < size && (data[at + 1] >> 6) == 0;
        break;
      case AV_CODEC_ID_H264: {
        const int type = code & 0x1F;
        if (type == 5) return true;
        if (type >= 1 && type <= 4) return false;  // the first slice is not an IDR one
        break;
      }
      case AV_CODEC_ID_HEVC: {
        const int type = (code >> 1) & 0x3F;
        if (type >= 16 && type <= 21) return true;
        if (type < 16) return false;
        break;
      }
      default: return false;
    }
  }
  return false;
}

std::vector<std::size_t> pictureStarts(AVCodecID codec, const std::uint8_t* data, std::size_t size) {
  std::vector<std::size_t> starts{0};
  if (codec != AV_CODEC_ID_MPEG4) return starts;
  bool sawVop = false;
  for (std::size_t at = afterStartCode(data, size, 0); at < size; at = afterStartCode(data, size, at)) {
    if (data[at] != 0xB6) continue;
    if (sawVop) starts.push_back(at - 3);
    sawVop = true;
  }
  return starts;
}

void pictureSizeFromHeaders(AVCodecParameters& parameters) {
  if (parameters.codec_id != AV_CODEC_ID_MPEG4 || parameters.extradata_size <= 0) return;
  // libavcodec's MPEG-4 parser reads the VOL header of the data it is given.
  AVCodecParserContext* parser = av_parser_init(AV_CODEC_ID_MPEG4);
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MPEG4);
  ff::CodecContextPtr context(codec ? avcodec_alloc_context3(codec) : nullptr);
  if (parser && context) {
    parser->flags |= PARSER_FLAG_COMPLETE_FRAMES;
    std::uint8_t* out = nullptr;
    int outSize = 0;
    av_parser_parse2(parser, context.get(), &out, &outSize, parameters.extradata,
                     parameters.extradata_size, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
    if (context->width > 0 && context->height > 0) {
      parameters.width = context->width;
      parameters.height = context->height;
    }
  }
  if (parser) av_parser_close(parser);
}

}  // namespace gw
