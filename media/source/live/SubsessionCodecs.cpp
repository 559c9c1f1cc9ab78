/*
 * Turns the strings of an SDP media description into libavcodec parameters. parametersFor matches
 * medium and encoding name against a table, then gathers the configuration in a byte vector, from
 * hexadecimal text or from base64 parameter sets, and setExtradata copies it into the result. A
 * missing or oversized configuration is no failure: the parameters are returned without extradata.
 */
#include "media/source/live/SubsessionCodecs.h"

#include <liveMedia.hh>

#include <cstring>
#include <strings.h>
#include <vector>

#include "media/decode/PictureKinds.h"

namespace gw::live {
namespace {

// Parameter sets and configurations are a few dozen bytes; anything near this is not one.
constexpr std::size_t kMaxExtradata = 64u << 10;

// libavcodec requires zeroed padding behind the extradata, since its bit readers may run past the
// end; av_mallocz provides it, and extradata_size leaves it out.
void setExtradata(AVCodecParameters& p, const std::vector<std::uint8_t>& bytes) {
  if (bytes.empty() || bytes.size() > kMaxExtradata) return;
  auto* data = static_cast<std::uint8_t*>(av_mallocz(bytes.size() + AV_INPUT_BUFFER_PADDING_SIZE));
  if (!data) return;
  std::memcpy(data, bytes.data(), bytes.size());
  // The old block goes only once the new one exists, so a failed allocation leaves the parameters
  // unchanged.
  av_freep(&p.extradata);
  p.extradata = data;
  p.extradata_size = int(bytes.size());
}

// A hexadecimal "config" attribute, as bytes.
std::vector<std::uint8_t> configBytes(const char* text) {
  std::vector<std::uint8_t> bytes;
  // Two hex digits make one byte, so 131072 characters give at most 64 KiB.
  if (!text || std::strlen(text) > 2 * kMaxExtradata) return bytes;
  unsigned size = 0;
  unsigned char* parsed = parseGeneralConfigStr(text, size);
  if (parsed) bytes.assign(parsed, parsed + size);
  delete[] parsed;
  return bytes;
}

// Base64 parameter sets ("a,b,c"), each behind a start code.
void appendParameterSets(std::vector<std::uint8_t>& out, const char* text) {
  // Base64 packs three bytes in four characters, so this bound admits up to 96 KiB; setExtradata
  // still has to check the joined size.
  if (!text || std::strlen(text) > 2 * kMaxExtradata) return;
  unsigned count = 0;
  SPropRecord* records = parseSPropParameterSets(text, count);
  for (unsigned i = 0; records && i < count; ++i) {
    if (records[i].sPropLength == 0) continue;
    out.insert(out.end(), {0, 0, 0, 1});
    out.insert(out.end(), records[i].sPropBytes, records[i].sPropBytes + records[i].sPropLength);
  }
  // Each record frees its own bytes when destroyed, so they are copied out first.
  delete[] records;
}

struct Encoding {
  const char* name;
  AVMediaType type;
  AVCodecID codec;
};

constexpr Encoding kEncodings[] = {
    {"MP4V-ES", AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_MPEG4},
    {"H264", AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_H264},
    {"H265", AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_HEVC},
    {"JPEG", AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_MJPEG},
    {"AMR", AVMEDIA_TYPE_AUDIO, AV_CODEC_ID_AMR_NB},
    {"MPEG4-GENERIC", AVMEDIA_TYPE_AUDIO, AV_CODEC_ID_AAC},
    {"PCMU", AVMEDIA_TYPE_AUDIO, AV_CODEC_ID_PCM_MULAW},
    {"PCMA", AVMEDIA_TYPE_AUDIO, AV_CODEC_ID_PCM_ALAW},
};

}  // namespace

ff::CodecParametersPtr parametersFor(MediaSubsession& subsession) {
  const char* medium = subsession.mediumName();
  const char* name = subsession.codecName();
  if (!medium || !name) return nullptr;
  const bool video = std::strcmp(medium, "video") == 0;
  if (!video && std::strcmp(medium, "audio") != 0) return nullptr;
  const Encoding* found = nullptr;
  for (const Encoding& e : kEncodings) {
    // SDP encoding names ignore case. The medium must agree too: H264 under "audio" finds nothing.
    if (strcasecmp(e.name, name) == 0 && (e.type == AVMEDIA_TYPE_VIDEO) == video) found = &e;
  }
  if (!found) return nullptr;
  ff::CodecParametersPtr p(avcodec_parameters_alloc());
  if (!p) return nullptr;
  p->codec_type = found->type;
  p->codec_id = found->codec;
  std::vector<std::uint8_t> extradata;
  switch (found->codec) {
    case AV_CODEC_ID_MPEG4:
    case AV_CODEC_ID_AAC: extradata = configBytes(subsession.fmtp_config()); break;
    case AV_CODEC_ID_H264: appendParameterSets(extradata, subsession.fmtp_spropparametersets()); break;
    case AV_CODEC_ID_HEVC:
      // VPS, SPS, PPS: each set follows the one it refers to.
      for (const char* sets : {subsession.fmtp_spropvps(), subsession.fmtp_spropsps(), subsession.fmtp_sproppps()})
        appendParameterSets(extradata, sets);
      break;
    default: break;
  }
  setExtradata(*p, extradata);
  if (video) {
    if (found->codec == AV_CODEC_ID_MPEG4) pictureSizeFromHeaders(*p);
  } else {
    unsigned rate = subsession.rtpTimestampFrequency();
    // Both values come from the camera's description, so implausible ones are replaced before the
    // casts to int: a rate of 0 or 400000 becomes 8000, 9 channels become 1.
    if (rate == 0 || rate > 384000) rate = 8000;
    unsigned channels = subsession.numChannels();
    if (channels == 0 || channels > 8) channels = 1;
    p->sample_rate = int(rate);
    av_channel_layout_default(&p->ch_layout, int(channels));
  }
  return p;
}

}  // namespace gw::live
