// Configuration replies: the size rule, ntoh_packet, then GetDeviceConfFromPacket into items,
// as a read-configuration call applies them. Input: 2 bytes id of the last item, 1 byte
// buffer length (x4) for laying the values out again, then the datagram.
#include "FuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CONFIG_ITEM items[4] = {};
  for (int i = 0; i < 4; ++i) items[i].id = static_cast<std::uint16_t>(i + 1);
  if (size < 3) return 0;
  items[3].id = static_cast<std::uint16_t>(data[0] << 8 | data[1]);
  const int length = data[2] * 4;
  CONFIG config{4, items};

  Datagram<1024> d(data + 3, size - 3);
  if (!NdcpIsMessage(d.bytes, static_cast<long>(d.received))) return 0;
  NDCPClientProtocol::ntoh_packet(d.msg());
  const int filled = NDCPClientProtocol::GetInstance()->GetDeviceConfFromPacket(d.msg(), &config);
  if (filled < -7) std::abort();
  for (const CONFIG_ITEM& item : items) RequireTerminated(item.value);

  // The values just read, laid out again for a write, into a buffer of any length.
  char buffer[1024] = {};
  const unsigned short ids[4] = {items[0].id, items[1].id, items[2].id, items[3].id};
  NDCPClientProtocol::SetDeviceConfToBuffer(buffer, length > 1024 ? 1024 : length, ids, 4, &config);
  return 0;
}
