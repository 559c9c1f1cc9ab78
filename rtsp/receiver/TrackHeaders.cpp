#include "rtsp/receiver/TrackHeaders.h"

namespace gw::rtsp {

namespace {

// Reads bits most significant first; reads past the end give nullopt.
class BitReader {
 public:
  BitReader(const uint8_t* data, unsigned size) : data_(data), bits_(size * 8u) {}
  std::optional<unsigned> read(unsigned n) {
    if (at_ + n > bits_) return std::nullopt;
    unsigned v = 0;
    for (unsigned i = 0; i < n; ++i, ++at_) v = (v << 1) | ((data_[at_ / 8] >> (7 - at_ % 8)) & 1u);
    return v;
  }

 private:
  const uint8_t* data_;
  unsigned bits_;
  unsigned at_ = 0;
};

std::optional<unsigned> objectType(BitReader& r) {
  auto type = r.read(5);
  if (type && *type == 31) {
    auto ext = r.read(6);
    if (!ext) return std::nullopt;
    return 32 + *ext;
  }
  return type;
}

void putBigEndian(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

}  // namespace

std::optional<AdtsConfig> adtsConfigFrom(const uint8_t* asc, unsigned size) {
  if (asc == nullptr) return std::nullopt;
  BitReader r(asc, size);
  auto type = objectType(r);
  auto index = r.read(4);
  if (!type || !index || *index == 15) return std::nullopt;
  auto channels = r.read(4);
  if (!channels) return std::nullopt;
  if (*type == 5 || *type == 29) {
    // SBR / PS: the core layer follows the extension's rate; ADTS carries the core.
    auto extIndex = r.read(4);
    if (!extIndex || (*extIndex == 15 && !r.read(24))) return std::nullopt;
    type = objectType(r);
    if (!type) return std::nullopt;
  }
  if (*type < 1 || *type > 4 || *channels > 7) return std::nullopt;
  return AdtsConfig{*type - 1, *index, *channels};
}

std::optional<std::array<uint8_t, 7>> adtsHeader(const AdtsConfig& c, unsigned frameSize) {
  const unsigned length = frameSize + 7;
  if (length > 0x1FFF) return std::nullopt;
  return std::array<uint8_t, 7>{
      0xFF,
      0xF1,  // MPEG-4, layer 0, no CRC
      uint8_t(((c.profile & 3) << 6) | ((c.samplingIndex & 0xF) << 2) | ((c.channelConfiguration >> 2) & 1)),
      uint8_t(((c.channelConfiguration & 3) << 6) | ((length >> 11) & 3)),
      uint8_t((length >> 3) & 0xFF),
      uint8_t(((length & 7) << 5) | 0x1F),  // buffer fullness 0x7FF: variable rate
      0xFC,                                  // one raw data block
  };
}

std::vector<uint8_t> auHeader(unsigned encoding, unsigned sampleRate, unsigned channels) {
  std::vector<uint8_t> out{'.', 's', 'n', 'd'};
  putBigEndian(out, 24);           // data offset: right after this header
  putBigEndian(out, 0xFFFFFFFFu);  // data size unknown while receiving
  putBigEndian(out, encoding);
  putBigEndian(out, sampleRate);
  putBigEndian(out, channels);
  return out;
}

}  // namespace gw::rtsp
