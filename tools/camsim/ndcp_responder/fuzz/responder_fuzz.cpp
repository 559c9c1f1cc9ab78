// Requests as the simulator's responder receives them from any client: every input is handled
// by one long-lived core (so sessions opened by earlier inputs are used by later ones), and
// every reply it produces must be a well-formed message.
#include <cstdlib>
#include <cstring>

#include "camsim/NdcpResponder.h"

namespace {

gw::camsim::NdcpResponderCore& Core() {
  static gw::camsim::NdcpResponderCore core = [] {
    gw::camsim::NdcpCamera camera;
    const std::uint8_t mac[8] = {0x02, 0, 0xc0, 0, 0x02, 0x0b, 0, 0};
    std::memcpy(camera.mac, mac, 8);
    camera.user = "admin";
    camera.password = "pw";
    camera.items = {{5, "five"}};
    return gw::camsim::NdcpResponderCore({camera}, {});
  }();
  return core;
}

std::uint32_t Get32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (const gw::camsim::NdcpOutgoing& reply : Core().Handle(data, size)) {
    const std::vector<std::uint8_t>& b = reply.bytes;
    if (b.size() < 32 || Get32(&b[28]) != b.size() - 32) std::abort();
    // Walk the TLVs: they must fill the payload exactly (a malformed-reply fault is not set).
    std::size_t at = 32;
    while (at < b.size()) {
      if (b.size() - at < 4) std::abort();
      const std::size_t length = static_cast<std::size_t>(b[at + 2] << 8 | b[at + 3]);
      if (b.size() - at - 4 < length) std::abort();
      at += 4 + length;
    }
  }
  return 0;
}
