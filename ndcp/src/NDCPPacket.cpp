// Building, byte-order conversion and parsing of NDCP messages.
#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

#include "ndcp/NDCPClientProtocol.h"

namespace gw::ndcp {

namespace {

// The length counts the value bytes only, so the next head lies kNdcpTlvHeadSize + length further
// on. ReadHead and WriteHead copy both fields without swapping, so their byte order is whatever
// the message holds at that moment.
struct TlvHead {
  std::uint16_t type;
  std::uint16_t length;
};

// TLVs follow one another without alignment, so their heads are read and written bytewise.
TlvHead ReadHead(const std::uint8_t* at) {
  TlvHead head;
  std::memcpy(&head.type, at, 2);
  std::memcpy(&head.length, at + 2, 2);
  return head;
}

void WriteHead(std::uint8_t* at, TlvHead head) {
  std::memcpy(at, &head.type, 2);
  std::memcpy(at + 2, &head.length, 2);
}

// Copies a TLV value into a fixed text field, cut so that the field keeps its NUL.
template <std::size_t N>
void CopyText(char (&field)[N], const std::uint8_t* value, std::size_t length) {
  std::memset(field, 0, N);
  // At most N - 1 bytes are copied, so the zeroed last byte survives: a 20-byte value in a 16-byte
  // field leaves 15 characters and the NUL.
  std::memcpy(field, value, std::min(length, N - 1));
}

// Decimal conversion in the manner of atoi (leading blanks, optional sign, digits up to the
// first non-digit, none gives 0), without atoi's undefined overflow: at most 15 characters
// arrive here, so the digits always fit in 64 bits.
long long DecimalValue(const std::uint8_t* value, std::size_t length) {
  std::size_t i = 0;
  while (i < length && (value[i] == ' ' || (value[i] >= '\t' && value[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < length && (value[i] == '+' || value[i] == '-')) negative = value[i++] == '-';
  long long result = 0;
  for (; i < length && value[i] >= '0' && value[i] <= '9'; ++i) result = result * 10 + (value[i] - '0');
  return negative ? -result : result;
}

}  // namespace

// Tests a raw datagram, still in network byte order: the header must be complete and the announced
// payload must lie within the received bytes, while extra bytes behind it are accepted.
// ntoh_packet is not told the buffer size and relies on the announced length, so this test belongs
// before it.
bool NdcpIsMessage(const void* datagram, long received) {
  if (datagram == nullptr || received < kNdcpHeaderSize) return false;
  std::uint32_t wireLength;
  std::memcpy(&wireLength, static_cast<const std::uint8_t*>(datagram) + offsetof(NDCP_MESSAGE, payloadLength), 4);
  // The sum is formed in 64 bits, so an announced length near 4294967295 cannot wrap round to a
  // small one.
  return static_cast<unsigned long long>(received) >= kNdcpHeaderSize + static_cast<unsigned long long>(ntohl(wireLength));
}

// Writes a message in host byte order into m_Outgoing and returns its size in bytes; hton_packet
// converts it for the wire. `texts` holds `count` strings one behind the other, each ended by a
// NUL. A null `texts` gives each TLV an empty value, and null `ids` means no TLVs.
int NDCPClientProtocol::BuildPacket(const std::uint8_t* dst, std::uint16_t sessionId, unsigned char category,
                                    unsigned short msgType, unsigned short code, const unsigned short* ids,
                                    const char* texts, int count) {
  if (ids == nullptr || count < 0) count = 0;
  // Measure first: a request that would not fit the outgoing buffer fails as "not sent"
  // and leaves the buffer as it was.
  long total = 0;
  const char* text = texts;
  for (int i = 0; i < count; ++i) {
    const std::size_t length = text != nullptr ? strnlen(text, kNdcpMaxPayload + 1) : 0;
    if (total + kNdcpTlvHeadSize + static_cast<long>(length) > kNdcpMaxPayload) return Fail(kNdcpNotSent);
    // With 4-byte heads, the values "ab" and "" add 4 + 2 and 4 + 0, a payload of 10 bytes.
    total += kNdcpTlvHeadSize + static_cast<long>(length);
    if (text != nullptr) text += length + 1;
  }

  auto* msg = reinterpret_cast<NDCP_MESSAGE*>(m_Outgoing);
  // Clearing first leaves `reserved` at 0, and dstMac too when no destination is given.
  std::memset(msg, 0, sizeof *msg);
  msg->version = 1;
  msg->category = category;
  msg->sessionId = sessionId;
  msg->msgType = msgType;
  msg->code = code;
  std::memcpy(msg->srcMac, m_LocalMac.address, 8);
  if (dst != nullptr) std::memcpy(msg->dstMac, dst, 8);

  std::uint8_t* at = NdcpPayload(msg);
  text = texts;
  for (int i = 0; i < count; ++i) {
    // The first pass has already bounded each text, so this pass needs no limit of its own.
    const std::size_t length = text != nullptr ? std::strlen(text) : 0;
    WriteHead(at, {ids[i], static_cast<std::uint16_t>(length)});
    if (length > 0) std::memcpy(at + kNdcpTlvHeadSize, text, length);
    at += kNdcpTlvHeadSize + length;
    if (text != nullptr) text += length + 1;
  }
  msg->payloadLength = static_cast<std::uint32_t>(total);
  return kNdcpHeaderSize + static_cast<int>(total);
}

int NDCPClientProtocol::MakePacket(const MAC_ADDRESS* destination, unsigned char category, unsigned short msgType,
                                   unsigned short code, const unsigned short* ids, const char* texts, int count) {
  return BuildPacket(destination != nullptr ? destination->address : nullptr, 0, category, msgType, code, ids,
                     texts, count);
}

// For a message within a session: address and session id come from m_Sessions, and an unknown
// handle ends here, before BuildPacket runs. The overload above works without a session and sends
// id 0.
int NDCPClientProtocol::MakePacket(unsigned short handle, unsigned char category, unsigned short msgType,
                                   unsigned short code, const unsigned short* ids, const char* texts, int count) {
  const auto found = m_Sessions.find(handle);
  if (found == m_Sessions.end()) return Fail(kNdcpNoSession);
  return BuildPacket(found->second.deviceMac, found->second.sessionId, category, msgType, code, ids, texts, count);
}

// Converts in place from host to network order. Each length is read before it is swapped, because
// the walk needs the host value: on a little-endian machine 5 reads as 1280 once swapped. -1 means
// the TLVs do not fill the payload exactly; the header and the heads passed so far are converted
// by then.
int NDCPClientProtocol::hton_packet(NDCP_MESSAGE* msg) {
  long long remaining = msg->payloadLength;
  msg->sessionId = htons(msg->sessionId);
  msg->msgType = htons(msg->msgType);
  msg->code = htons(msg->code);
  msg->reserved = htonl(msg->reserved);
  msg->payloadLength = htonl(msg->payloadLength);
  std::uint8_t* at = NdcpPayload(msg);
  while (remaining > 0) {
    if (remaining < kNdcpTlvHeadSize) return -1;
    const TlvHead head = ReadHead(at);
    const long long step = kNdcpTlvHeadSize + head.length;
    if (remaining < step) return -1;
    WriteHead(at, {htons(head.type), htons(head.length)});
    at += step;
    remaining -= step;
  }
  return 0;
}

// The reverse of hton_packet, so here each length is swapped first and used afterwards. Run it
// once per message, as a second run would swap the fields again.
int NDCPClientProtocol::ntoh_packet(NDCP_MESSAGE* msg) {
  msg->sessionId = ntohs(msg->sessionId);
  msg->msgType = ntohs(msg->msgType);
  msg->code = ntohs(msg->code);
  msg->reserved = ntohl(msg->reserved);
  msg->payloadLength = ntohl(msg->payloadLength);
  long long remaining = msg->payloadLength;
  std::uint8_t* at = NdcpPayload(msg);
  while (remaining > 0) {
    if (remaining < kNdcpTlvHeadSize) return -1;
    TlvHead head = ReadHead(at);
    head = {ntohs(head.type), ntohs(head.length)};
    WriteHead(at, head);
    const long long step = kNdcpTlvHeadSize + head.length;
    if (remaining < step) return -1;
    at += step;
    remaining -= step;
  }
  return 0;
}

// Expects a message that ntoh_packet has converted. A false return can leave `info` partly filled,
// so use it only after true. Unknown types are skipped, and a repeated type overwrites the earlier
// value.
bool NDCPClientProtocol::GetDeviceInfoFromPacket(const NDCP_MESSAGE* msg, DEVICE_INFO* info) {
  std::memset(info, 0, sizeof *info);
  if (msg->payloadLength <= 4) return false;
  std::memcpy(info->deviceMac.address, msg->srcMac, 8);
  long long remaining = msg->payloadLength;
  const std::uint8_t* at = NdcpPayload(msg);
  while (remaining != 0) {
    if (remaining <= 3) return false;
    const TlvHead head = ReadHead(at);
    const long long step = kNdcpTlvHeadSize + head.length;
    if (remaining < step) return false;
    const std::uint8_t* value = at + kNdcpTlvHeadSize;
    switch (head.type) {
      case kNdcpTlvIpAddress: CopyText(info->ipAddress, value, head.length); break;
      case kNdcpTlvMacText: CopyText(info->macText, value, head.length); break;
      case kNdcpTlvModel: CopyText(info->model, value, head.length); break;
      case kNdcpTlvSystemName: CopyText(info->systemName, value, head.length); break;
      case kNdcpTlvLocation: CopyText(info->location, value, head.length); break;
      case kNdcpTlvHttpPort: {
        // This limit upholds the 15-character bound DecimalValue counts on.
        if (head.length > 15) return false;
        // atoi stops at the first NUL as well as at the first non-digit.
        const std::size_t used = strnlen(reinterpret_cast<const char*>(value), head.length);
        const long long port = DecimalValue(value, used);
        if (port < 0 || port > 65535) return false;
        info->httpPort = static_cast<std::uint16_t>(port);
        break;
      }
      default: break;
    }
    at += step;
    remaining -= step;
  }
  return true;
}

// Fills the items whose ids the caller has put in `config` and returns how many TLVs were stored.
// Items without a matching TLV keep their value and isSet, and a failure midway leaves the earlier
// ones filled.
int NDCPClientProtocol::GetDeviceConfFromPacket(const NDCP_MESSAGE* msg, CONFIG* config) {
  if (msg->payloadLength <= 4) return Fail(kNdcpFailureStatus);
  const int itemCount = (config != nullptr && config->items != nullptr) ? std::max(config->count, 0) : 0;
  long long remaining = msg->payloadLength;
  const std::uint8_t* at = NdcpPayload(msg);
  int filled = 0;
  while (remaining != 0) {
    if (remaining <= 3) return Fail(kNdcpFailureStatus);
    const TlvHead head = ReadHead(at);
    const long long step = kNdcpTlvHeadSize + head.length;
    if (remaining < step) return Fail(kNdcpFailureStatus);
    for (int i = 0; i < itemCount; ++i) {
      CONFIG_ITEM& item = config->items[i];
      if (item.id != head.type) continue;
      CopyText(item.value, at + kNdcpTlvHeadSize, head.length);
      item.isSet = 1;
      ++filled;
      // Only the first item with this id is filled; two TLVs of one type both land in it and count
      // twice.
      break;
    }
    at += step;
    remaining -= step;
  }
  return filled;
}

// Packs the values in the order of `ids` into the NUL-separated form BuildPacket takes as `texts`.
// An id missing from `config` still gets an empty string, because BuildPacket pairs texts and ids
// by position: for ids 7 and 9, with only 9 set to "on", the buffer receives NUL, 'o', 'n', NUL.
bool NDCPClientProtocol::SetDeviceConfToBuffer(char* buffer, int bufferLength, const unsigned short* ids, int count,
                                               const CONFIG* config) {
  if (ids == nullptr || config == nullptr || buffer == nullptr) return false;
  const int itemCount = config->items != nullptr ? std::max(config->count, 0) : 0;
  long offset = 0;
  for (int i = 0; i < count; ++i) {
    const CONFIG_ITEM* item = nullptr;
    for (int k = 0; k < itemCount && item == nullptr; ++k)
      if (config->items[k].id == ids[i]) item = &config->items[k];
    const std::size_t length = item != nullptr ? strnlen(item->value, sizeof item->value) : 0;
    // The text and its NUL must both fit.
    if (offset + static_cast<long>(length) + 1 > bufferLength) return false;
    if (length > 0) std::memcpy(buffer + offset, item->value, length);
    offset += static_cast<long>(length);
    buffer[offset++] = '\0';
  }
  return true;
}

}  // namespace gw::ndcp
