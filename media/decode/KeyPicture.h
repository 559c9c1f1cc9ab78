#pragma once
// One key picture decoded on its own, outside any movie: for what needs a single picture of a
// stream whose packets it has (a snapshot at the stream's full size; a recording that must
// learn the picture's size when no parser tells it). Any thread.
#include "media/FfmpegHandles.h"

namespace gw {

// `key` decoded with a decoder of `parameters`, then the decoder flushed, so one with delay
// hands it out too; null when it does not decode.
ff::FramePtr decodeKeyPicture(const AVCodecParameters& parameters, const AVPacket& key);

// Width and height of `parameters` as libavcodec's parser reads them off its parameter sets and
// `key` (padded as a packet's data is): H.264 and H.265 from RTSP come with their parameter sets,
// not their size, and a Matroska writer needs it in the header. Left as they were when the parser
// cannot tell.
void sizeFromParser(AVCodecParameters& parameters, const std::uint8_t* key, int size);

}  // namespace gw
