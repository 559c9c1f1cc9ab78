// Fuzzes what the receiver does with a camera's H.264 and H.265 pictures before it writes them:
// the search for in-band parameter sets, the picture size libavcodec's parser reads off them,
// and the Matroska track file with the times the RTP timestamps give. The first byte picks the
// codec; the rest, split at each 0xFF 0xFE, are pictures in Annex B form, each preceded by a
// byte that steps its timestamp (B-frames step back). Nothing may crash, read out of bounds or
// leak, and the decoding times must never pass the presentation times.
#include "rtsp/receiver/TimedTrackFile.h"

#include <cstdlib>
#include <vector>

namespace {

void checkParameterSets(AVCodecID codec, const std::uint8_t* data, std::size_t size) {
  const auto sets = gw::rtsp::inBandParameterSets(codec, data, size);
  // Every unit found comes behind a four-byte start code.
  if (!sets.empty() && (sets.size() < 5 || sets[0] != 0 || sets[1] != 0 || sets[2] != 0 || sets[3] != 1)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const AVCodecID codec = (data[0] & 1) ? AV_CODEC_ID_HEVC : AV_CODEC_ID_H264;
  std::vector<std::pair<const std::uint8_t*, std::size_t>> pictures;
  std::size_t begin = 1;
  for (std::size_t i = 1; i + 1 < size; ++i) {
    if (data[i] == 0xFF && data[i + 1] == 0xFE) {
      pictures.emplace_back(data + begin, i - begin);
      begin = i + 2;
      ++i;
    }
  }
  pictures.emplace_back(data + begin, size - begin);

  gw::rtsp::DecodeStamps stamps;
  gw::rtsp::RtpTimeline timeline;
  std::uint32_t rtp = 0xFFFF0000u;  // wraps within a few pictures
  FILE* file = std::tmpfile();
  if (file == nullptr) return 0;
  gw::ff::CodecParametersPtr parameters(avcodec_parameters_alloc());
  parameters->codec_type = AVMEDIA_TYPE_VIDEO;
  parameters->codec_id = codec;
  gw::rtsp::TimedTrackFile track(file, std::move(parameters), AVRational{1, 90000});
  bool first = true;
  for (const auto& [picture, length] : pictures) {
    if (length == 0) continue;
    rtp += std::uint32_t(std::int8_t(picture[0])) * 1800u;
    const std::int64_t pts = timeline.extend(rtp);
    const auto s = stamps.next(pts);
    if (s.pts < s.dts) std::abort();
    checkParameterSets(codec, picture + 1, length - 1);
    track.write(picture + 1, length - 1, pts, first);
    first = false;
  }
  track.finish();
  return 0;
}
