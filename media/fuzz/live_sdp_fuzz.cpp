// Fuzzes what the live RTSP source reads off a camera's SDP: LIVE555's parse of the description
// and, for each media description, the codec parameters made from its encoding name and format
// parameters (MPEG-4 and AAC "config", H.264 and H.265 parameter sets, the MPEG-4 picture size
// read from the configuration). Arbitrary text must never crash or read out of bounds, and what
// comes out must stay within its bounds.
#include <BasicUsageEnvironment.hh>
#include <liveMedia.hh>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "media/source/live/SubsessionCodecs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TaskScheduler* scheduler = BasicTaskScheduler::createNew(0);
  static UsageEnvironment* env = BasicUsageEnvironment::createNew(*scheduler);
  const std::string sdp(reinterpret_cast<const char*>(data), size);
  MediaSession* session = MediaSession::createNew(*env, sdp.c_str());
  if (!session) return 0;
  MediaSubsessionIterator it(*session);
  while (MediaSubsession* sub = it.next()) {
    const gw::ff::CodecParametersPtr p = gw::live::parametersFor(*sub);
    if (!p) continue;
    if (p->extradata_size < 0 || p->extradata_size > (64 << 10) || (p->extradata_size > 0) != (p->extradata != nullptr))
      std::abort();
    if (p->codec_type == AVMEDIA_TYPE_AUDIO && (p->sample_rate <= 0 || p->ch_layout.nb_channels <= 0)) std::abort();
    if (p->codec_type == AVMEDIA_TYPE_VIDEO && (p->width < 0 || p->height < 0)) std::abort();
  }
  Medium::close(session);
  return 0;
}
