// Fixed-size records of the NDCP discovery protocol: the wire header of a message and the
// in-memory records that the library hands to its callers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gw::ndcp {

// Well-known UDP port on which cameras and clients exchange NDCP datagrams.
inline constexpr std::uint16_t kNdcpPort = 33360;

// Message header as it sits at the start of every datagram. The payload (a run of TLVs)
// follows immediately; reach it with NdcpPayload(). Fields are host order in memory and
// big-endian on the wire (see hton_packet / ntoh_packet).
struct NDCP_MESSAGE {
  std::uint8_t version;
  std::uint8_t category;
  std::uint16_t sessionId;
  std::uint16_t msgType;
  std::uint16_t code;
  std::uint8_t srcMac[8];
  std::uint8_t dstMac[8];
  std::uint32_t reserved;
  std::uint32_t payloadLength;
};

static_assert(sizeof(NDCP_MESSAGE) == 32);
static_assert(offsetof(NDCP_MESSAGE, version) == 0);
static_assert(offsetof(NDCP_MESSAGE, category) == 1);
static_assert(offsetof(NDCP_MESSAGE, sessionId) == 2);
static_assert(offsetof(NDCP_MESSAGE, msgType) == 4);
static_assert(offsetof(NDCP_MESSAGE, code) == 6);
static_assert(offsetof(NDCP_MESSAGE, srcMac) == 8);
static_assert(offsetof(NDCP_MESSAGE, dstMac) == 16);
static_assert(offsetof(NDCP_MESSAGE, reserved) == 24);
static_assert(offsetof(NDCP_MESSAGE, payloadLength) == 28);

inline constexpr int kNdcpHeaderSize = sizeof(NDCP_MESSAGE);
inline constexpr int kNdcpTlvHeadSize = 4;
// The engine builds requests in one buffer of this size: header plus at most 8160 payload bytes.
inline constexpr int kNdcpOutgoingSize = 8192;
inline constexpr int kNdcpMaxPayload = kNdcpOutgoingSize - kNdcpHeaderSize;

inline std::uint8_t* NdcpPayload(NDCP_MESSAGE* msg) {
  return reinterpret_cast<std::uint8_t*>(msg) + sizeof(NDCP_MESSAGE);
}
inline const std::uint8_t* NdcpPayload(const NDCP_MESSAGE* msg) {
  return reinterpret_cast<const std::uint8_t*>(msg) + sizeof(NDCP_MESSAGE);
}

// A datagram counts as a message only when it holds the header and the whole payload that the
// header announces. payloadLength is read as it stands on the wire (big-endian).
bool NdcpIsMessage(const void* datagram, long received);

// Categories and message types.
inline constexpr std::uint8_t kNdcpCategoryDiscovery = 1;
inline constexpr std::uint8_t kNdcpCategorySession = 2;
inline constexpr std::uint16_t kNdcpTypeDiscovery = 0x01;
inline constexpr std::uint16_t kNdcpTypeConnect = 0x02;
inline constexpr std::uint16_t kNdcpTypeData = 0x03;
inline constexpr std::uint16_t kNdcpTypeClose = 0x04;
inline constexpr std::uint16_t kNdcpReplyBit = 0x80;
inline constexpr std::uint16_t kNdcpCommandRead = 0xF000;
inline constexpr std::uint16_t kNdcpCommandWrite = 0xF001;

// TLV types of a discovery reply and of a connect request.
inline constexpr std::uint16_t kNdcpTlvIpAddress = 0x0101;
inline constexpr std::uint16_t kNdcpTlvMacText = 0x0087;
inline constexpr std::uint16_t kNdcpTlvModel = 0x0085;
inline constexpr std::uint16_t kNdcpTlvSystemName = 0x0089;
inline constexpr std::uint16_t kNdcpTlvLocation = 0x0088;
inline constexpr std::uint16_t kNdcpTlvHttpPort = 0x008A;
inline constexpr std::uint16_t kNdcpTlvUserName = 0x0201;
inline constexpr std::uint16_t kNdcpTlvPassword = 0x0202;

// Link address: a 6-byte Ethernet address followed by zero bytes. Only `address` travels.
struct MAC_ADDRESS {
  std::uint8_t address[8];
  std::uint16_t length;
};
static_assert(sizeof(MAC_ADDRESS) == 10);

// One camera found by discovery. Every text field is NUL-terminated.
struct DEVICE_INFO {
  std::uint16_t httpPort;
  MAC_ADDRESS deviceMac;
  char ipAddress[32];
  char macText[32];
  char model[32];
  char systemName[32];
  char location[130];
};
static_assert(sizeof(DEVICE_INFO) == 270);

// One configuration item; `value` is NUL-terminated text.
struct CONFIG_ITEM {
  std::uint16_t id;
  std::int32_t isSet;
  char value[64];
};

// Configuration items of a read or write. The caller owns `items` (at least `count` entries).
struct CONFIG {
  std::int32_t count;
  CONFIG_ITEM* items;
};

struct SESSION_DESC {
  std::uint16_t sessionId;
  std::uint16_t status;
  std::uint8_t localMac[8];
  std::uint8_t deviceMac[8];
};
static_assert(sizeof(SESSION_DESC) == 20);

}  // namespace gw::ndcp
