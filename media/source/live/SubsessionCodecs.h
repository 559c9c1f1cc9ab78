#pragma once
// The codec parameters libavcodec needs for one SDP media description LIVE555 parsed: the codec
// from the RTP encoding name, and the decoder's configuration from the format parameters
// (MPEG-4 "config", H.264 "sprop-parameter-sets", H.265 "sprop-vps/sps/pps" as Annex B, AAC
// "config"). Loop thread.
#include "media/FfmpegHandles.h"

class MediaSubsession;

namespace gw::live {

// Null for an encoding without a depacketizer here. Pictures: MP4V-ES, H264, H265, JPEG;
// sound: AMR, MPEG4-GENERIC (AAC), PCMU, PCMA.
ff::CodecParametersPtr parametersFor(MediaSubsession& subsession);

}  // namespace gw::live
