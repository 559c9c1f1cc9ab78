#pragma once
// The few bytes that make a subsession's raw data a file players read: an ADTS header in front
// of every AAC frame, and a Sun/NeXT audio (.au) header in front of G.711 samples.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace gw::rtsp {

struct AdtsConfig {
  unsigned profile = 1;            // ADTS profile: audio object type − 1 (1 = AAC LC)
  unsigned samplingIndex = 4;      // sampling frequency index (4 = 44.1 kHz)
  unsigned channelConfiguration = 2;
};

// The ADTS fields of an MPEG-4 AudioSpecificConfig; nullopt for what ADTS cannot carry (an
// explicit sampling rate, an object type above 4 once SBR/PS signalling is looked through).
std::optional<AdtsConfig> adtsConfigFrom(const uint8_t* audioSpecificConfig, unsigned size);

// The 7-byte ADTS header (no CRC) of one frame of `frameSize` payload bytes; nullopt when the
// frame is too big for ADTS's 13-bit length.
std::optional<std::array<uint8_t, 7>> adtsHeader(const AdtsConfig& config, unsigned frameSize);

// A .au header of unknown data size: encoding 1 for mu-law (PCMU), 27 for A-law (PCMA).
std::vector<uint8_t> auHeader(unsigned encoding, unsigned sampleRate, unsigned channels);

}  // namespace gw::rtsp
