/*
 * Holds the responder's side of NDCP without any socket: Handle takes one datagram and returns the
 * datagrams to send back, each with a delay. It checks the lengths and reads the TLVs, then
 * answers a discovery for every camera or passes a session request to the camera at the
 * destination address. Connect adds an entry to the session table, data requests look it up to
 * read or write that camera's items, and close removes it. Sessions and items persist between
 * calls. The text parsers at the end fill the camera records.
 */
#include <cstdio>
#include <cstring>

#include "camsim/NdcpResponder.h"

namespace gw::camsim {
namespace {

// NDCP field values the responder relies on; the wire is big-endian throughout.
constexpr std::uint8_t kDiscovery = 1, kSession = 2;
// A reply carries the request's type with bit 0x80 set, so connect (2) is answered with 0x82.
constexpr std::uint16_t kTypeDiscovery = 1, kTypeConnect = 2, kTypeData = 3, kTypeClose = 4, kReply = 0x80;
constexpr std::uint16_t kRead = 0xF000, kWrite = 0xF001;
constexpr std::size_t kHeader = 32;

std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }
std::uint32_t Get32(const std::uint8_t* p) {
  // Each byte is widened first, because a top byte of 0x80 or more shifted as an int would reach
  // the sign bit.
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

// Builds one message: the constructor lays down the header, Tlv appends to the payload, and Done
// fills in the payload length, which stays zero until then.
class Writer {
public:
  Writer(std::uint8_t category, std::uint16_t type, std::uint16_t code, std::uint16_t session,
         const std::uint8_t* src, const std::uint8_t* dst) {
    bytes_ = {1, category};
    Put16(session);
    Put16(type);
    Put16(code);
    bytes_.insert(bytes_.end(), src, src + 8);
    bytes_.insert(bytes_.end(), dst, dst + 8);
    // The fields so far take 24 bytes (8 plus two addresses of 8); the padding leaves room for the
    // length at offset 28.
    bytes_.resize(kHeader, 0);
  }
  // A non-zero claimedExtra makes the size field larger than the value: "cut" with 40 writes 43
  // but appends three bytes.
  Writer& Tlv(std::uint16_t type, const std::string& value, std::size_t claimedExtra = 0) {
    Put16(type);
    Put16(static_cast<std::uint16_t>(value.size() + claimedExtra));
    bytes_.insert(bytes_.end(), value.begin(), value.end());
    return *this;
  }
  std::vector<std::uint8_t> Done() {
    const auto length = static_cast<std::uint32_t>(bytes_.size() - kHeader);
    // Most significant byte first: a payload of 300 bytes is stored as 00 00 01 2C.
    for (int i = 0; i < 4; ++i) bytes_[28 + i] = static_cast<std::uint8_t>(length >> (24 - 8 * i));
    return bytes_;
  }

private:
  void Put16(std::uint16_t v) {
    bytes_.push_back(static_cast<std::uint8_t>(v >> 8));
    bytes_.push_back(static_cast<std::uint8_t>(v));
  }
  std::vector<std::uint8_t> bytes_;
};

struct Tlv {
  std::uint16_t type;
  std::string value;
};

// The TLVs of a request; false when the list is malformed.
bool ReadTlvs(const std::uint8_t* payload, std::size_t length, std::vector<Tlv>& out) {
  std::size_t at = 0;
  while (at < length) {
    if (length - at < 4) return false;
    const std::uint16_t type = Get16(payload + at), size = Get16(payload + at + 2);
    // The size is compared with what is left after the four-byte head: with 6 bytes left, a size
    // of 3 fails because only 2 remain. A size of zero is valid and gives an empty value, as in
    // read requests.
    if (length - at - 4 < size) return false;
    out.push_back({type, std::string(reinterpret_cast<const char*>(payload + at + 4), size)});
    at += 4u + size;
  }
  return true;
}

}  // namespace

std::string MacText(const std::uint8_t (&mac)[8]) {
  // Six pairs and five colons make 17 characters, plus the terminator; the last two bytes of mac
  // are not shown.
  char text[18];
  std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
  return text;
}

NdcpResponderCore::NdcpResponderCore(std::vector<NdcpCamera> cameras, NdcpFaults faults)
    : cameras_(std::move(cameras)), faults_(faults) {
  // A text given in the camera spec is kept, so the advertised text can differ from the real
  // address.
  for (NdcpCamera& camera : cameras_)
    if (camera.macText.empty()) camera.macText = MacText(camera.mac);
}

void NdcpResponderCore::ReplyDestination(const std::uint8_t* requester, std::uint8_t* out) const {
  std::memcpy(out, requester, 8);
  // Flipping all bits guarantees a different address: 0x01 becomes 0xFE.
  if (faults_.otherDestination) out[5] ^= 0xFF;
}

// Compares all eight bytes and returns the first match. The pointer leads into cameras_, so writes
// through it change the stored camera.
NdcpCamera* NdcpResponderCore::CameraAt(const std::uint8_t* mac, std::size_t* index) {
  for (std::size_t i = 0; i < cameras_.size(); ++i) {
    if (std::memcmp(cameras_[i].mac, mac, 8) != 0) continue;
    if (index != nullptr) *index = i;
    return &cameras_[i];
  }
  return nullptr;
}

std::vector<std::uint8_t> NdcpResponderCore::DiscoveryReply(const NdcpCamera& camera,
                                                            const std::uint8_t* requester) const {
  std::uint8_t dst[8];
  ReplyDestination(requester, dst);
  Writer reply(kDiscovery, kTypeDiscovery | kReply, 0, 0, camera.mac, dst);
  const bool longer = faults_.overlong;
  reply.Tlv(0x0101, camera.ip)
      .Tlv(0x0087, camera.macText)
      .Tlv(0x0085, longer ? camera.model + std::string(100, 'M') : camera.model)
      .Tlv(0x0089, longer ? camera.systemName + std::string(100, 'S') : camera.systemName)
      .Tlv(0x0088, longer ? camera.location + std::string(300, 'L') : camera.location)
      .Tlv(0x008A, std::to_string(camera.httpPort));
  if (faults_.malformed) reply.Tlv(0x0088, "cut", 40);  // claims 40 more bytes than follow
  return reply.Done();
}

std::vector<NdcpOutgoing> NdcpResponderCore::Handle(const std::uint8_t* data, std::size_t size) {
  std::vector<NdcpOutgoing> out;
  // An empty result means no answer. The size check also protects the header reads and the
  // subtraction below.
  if (faults_.silent || data == nullptr || size < kHeader) return out;
  const std::uint32_t payloadLength = Get32(data + 28);
  // Bytes beyond the declared payload are tolerated and ignored; a datagram shorter than declared
  // is dropped.
  if (size - kHeader < payloadLength) return out;
  const std::uint8_t category = data[1];
  const std::uint16_t session = Get16(data + 2), type = Get16(data + 4), code = Get16(data + 6);
  const std::uint8_t* src = data + 8;
  const std::uint8_t* dst = data + 16;
  std::vector<Tlv> tlvs;
  // Messages with the reply bit are dropped, so responders that hear each other's replies do not
  // answer them.
  if ((type & kReply) != 0 || !ReadTlvs(data + kHeader, payloadLength, tlvs)) return out;
  auto send = [&](std::vector<std::uint8_t> bytes) { out.push_back({std::move(bytes), faults_.lateMilliseconds}); };

  if (category == kDiscovery && type == kTypeDiscovery) {
    // With two cameras and answerTwice the order is first, second, first, second.
    for (int round = 0; round < (faults_.answerTwice ? 2 : 1); ++round)
      for (const NdcpCamera& camera : cameras_) send(DiscoveryReply(camera, src));
    return out;
  }
  if (category != kSession) return out;
  std::size_t index = 0;
  NdcpCamera* camera = CameraAt(dst, &index);
  if (camera == nullptr) return out;  // a request for another camera
  std::uint8_t replyDst[8];
  ReplyDestination(src, replyDst);
  std::uint8_t replySrc[8];
  // The fault below alters this copy, so the camera can still be found under its own address.
  std::memcpy(replySrc, camera->mac, 8);
  if (faults_.otherSource) replySrc[3] ^= 0xFF;

  if (type == kTypeConnect) {
    std::string user, password;
    // A repeated TLV overrides the earlier one, and a missing one leaves an empty string to
    // compare.
    for (const Tlv& tlv : tlvs) {
      if (tlv.type == 0x0201) user = tlv.value;
      if (tlv.type == 0x0202) password = tlv.value;
    }
    const bool accepted = user == camera->user && password == camera->password;
    std::uint16_t id = 0;
    if (accepted) {
      id = nextSession_++;
      // Id 0 goes out with a refused connect, so after 0xFFFF the counter resumes at 0x0100.
      if (nextSession_ == 0) nextSession_ = 0x0100;
      sessions_[id] = {index};
    }
    send(Writer(kSession, kTypeConnect | kReply, accepted ? 0 : 1, id, replySrc, replyDst).Done());
  } else if (type == kTypeData) {
    const auto open = sessions_.find(session);
    // The session must have been opened on the camera addressed now; one opened on another camera
    // gets status 1.
    std::uint16_t status = (open != sessions_.end() && open->second.camera == index) ? 0 : 1;
    // A forced status replaces the session check, so 0 lets a request through even without an open
    // session.
    if (faults_.dataStatus >= 0) status = static_cast<std::uint16_t>(faults_.dataStatus);
    Writer reply(kSession, kTypeData | kReply, status, session, replySrc, replyDst);
    if (status == 0 && code == kRead) {
      for (const Tlv& tlv : tlvs) {
        // The answer follows the order of the request, and ids the camera lacks are left out.
        const auto item = camera->items.find(tlv.type);
        if (item != camera->items.end()) reply.Tlv(tlv.type, item->second);
      }
    } else if (status == 0 && code == kWrite) {
      // Unknown ids are created; the reply has no payload.
      for (const Tlv& tlv : tlvs) camera->items[tlv.type] = tlv.value;
    } else if (status == 0) {
      // Neither read nor write: the reply is rebuilt because the status was already written into
      // its header.
      reply = Writer(kSession, kTypeData | kReply, 1, session, replySrc, replyDst);
    }
    send(reply.Done());
  } else if (type == kTypeClose) {
    // Close gets no reply, and an unknown id changes nothing.
    sessions_.erase(session);
  }
  return out;
}

bool ParseMac(const std::string& text, std::uint8_t (&mac)[8]) {
  unsigned b[6];
  char tail;
  // The separators are matched but not counted, so six conversions mean a full address; a seventh
  // means trailing text, which is refused. Either ':' or '-' works, and mac is untouched on
  // failure.
  if (std::sscanf(text.c_str(), "%2x%*1[:-]%2x%*1[:-]%2x%*1[:-]%2x%*1[:-]%2x%*1[:-]%2x%c", &b[0], &b[1], &b[2], &b[3],
                  &b[4], &b[5], &tail) != 6)
    return false;
  std::memset(mac, 0, 8);
  for (int i = 0; i < 6; ++i) mac[i] = static_cast<std::uint8_t>(b[i]);
  return true;
}

// Overwrites just the fields that are named, so callers set defaults first. On failure the earlier
// fields stay changed.
bool ParseNdcpCamera(const std::string& fields, NdcpCamera& camera, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error != nullptr) *error = why;
    return false;
  };
  std::size_t start = 0;
  while (start <= fields.size()) {
    const std::size_t end = std::min(fields.find(',', start), fields.size());
    const std::string field = fields.substr(start, end - start);
    start = end + 1;
    if (field.empty()) continue;
    const std::size_t eq = field.find('=');
    if (eq == std::string::npos) return fail("expected key=value: " + field);
    // The split is at the first '=', so a value may contain more of them, but not a comma.
    const std::string key = field.substr(0, eq), value = field.substr(eq + 1);
    if (key == "ip") camera.ip = value;
    else if (key == "mactext") camera.macText = value;
    else if (key == "model") camera.model = value;
    else if (key == "name") camera.systemName = value;
    else if (key == "location") camera.location = value;
    else if (key == "user") camera.user = value;
    else if (key == "password") camera.password = value;
    else if (key == "mac") {
      if (!ParseMac(value, camera.mac)) return fail("bad link address: " + value);
    } else if (key == "port") {
      char* stop = nullptr;
      const long port = std::strtol(value.c_str(), &stop, 10);
      if (value.empty() || *stop != '\0' || port < 0 || port > 65535) return fail("bad port: " + value);
      camera.httpPort = static_cast<std::uint16_t>(port);
    } else if (key == "item") {
      const std::size_t colon = value.find(':');
      const std::string idText = value.substr(0, colon);
      char* stop = nullptr;
      const long id = std::strtol(idText.c_str(), &stop, 0);
      // "0x10:v" gives id 16 and value "v"; later colons belong to the value. Without a colon the
      // item is refused before the substr below.
      if (colon == std::string::npos || idText.empty() || *stop != '\0' || id < 0 || id > 65535) return fail("bad item: " + value);
      camera.items[static_cast<std::uint16_t>(id)] = value.substr(colon + 1);
    } else {
      return fail("unknown camera key: " + key);
    }
  }
  return true;
}

}  // namespace gw::camsim
