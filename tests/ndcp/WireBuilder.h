// Builds NDCP datagrams byte by byte in network order, independently of the library's own
// encoder, so tests state the wire format in their own words.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ndcp/NDCPTypes.h"

struct Mac8 {
  std::uint8_t b[8];
};

class WireBuilder {
public:
  WireBuilder(std::uint8_t category, std::uint16_t msgType, std::uint16_t code = 0, Mac8 src = {}, Mac8 dst = {},
              std::uint16_t sessionId = 0) {
    bytes_ = {1, category};
    Put16(sessionId);
    Put16(msgType);
    Put16(code);
    bytes_.insert(bytes_.end(), src.b, src.b + 8);
    bytes_.insert(bytes_.end(), dst.b, dst.b + 8);
    Put32(0);
    Put32(0);  // payloadLength, set by Bytes()
  }
  WireBuilder& Tlv(std::uint16_t type, const std::string& value) {
    Put16(type);
    Put16(static_cast<std::uint16_t>(value.size()));
    bytes_.insert(bytes_.end(), value.begin(), value.end());
    return *this;
  }
  // Raw bytes after the TLVs (they count towards payloadLength).
  WireBuilder& Raw(const std::string& raw) {
    bytes_.insert(bytes_.end(), raw.begin(), raw.end());
    return *this;
  }
  // payloadLength as it should be, unless forced.
  std::vector<std::uint8_t> Bytes(long forcedPayloadLength = -1) const {
    std::vector<std::uint8_t> out = bytes_;
    const std::uint32_t length = forcedPayloadLength >= 0 ? static_cast<std::uint32_t>(forcedPayloadLength)
                                                          : static_cast<std::uint32_t>(out.size() - 32);
    out[28] = static_cast<std::uint8_t>(length >> 24);
    out[29] = static_cast<std::uint8_t>(length >> 16);
    out[30] = static_cast<std::uint8_t>(length >> 8);
    out[31] = static_cast<std::uint8_t>(length);
    return out;
  }

private:
  void Put16(std::uint16_t v) {
    bytes_.push_back(static_cast<std::uint8_t>(v >> 8));
    bytes_.push_back(static_cast<std::uint8_t>(v));
  }
  void Put32(std::uint32_t v) {
    Put16(static_cast<std::uint16_t>(v >> 16));
    Put16(static_cast<std::uint16_t>(v));
  }
  std::vector<std::uint8_t> bytes_;
};

// A received datagram in an aligned buffer, as the engine's receive buffers are.
struct AlignedMessage {
  explicit AlignedMessage(const std::vector<std::uint8_t>& bytes) : size(bytes.size()) {
    if (!bytes.empty()) std::memcpy(storage, bytes.data(), bytes.size() < sizeof storage ? bytes.size() : sizeof storage);
  }
  gw::ndcp::NDCP_MESSAGE* msg() { return reinterpret_cast<gw::ndcp::NDCP_MESSAGE*>(storage); }
  alignas(gw::ndcp::NDCP_MESSAGE) std::uint8_t storage[8192] = {};
  std::size_t size;
};
