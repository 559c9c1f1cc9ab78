// Discovery replies: the size rule, ntoh_packet, then GetDeviceInfoFromPacket, as the
// discovery loop applies them to every datagram.
#include "FuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Datagram<4096> d(data, size);
  if (!NdcpIsMessage(d.bytes, static_cast<long>(d.received))) return 0;
  NDCPClientProtocol::ntoh_packet(d.msg());
  DEVICE_INFO info;
  if (!NDCPClientProtocol::GetDeviceInfoFromPacket(d.msg(), &info)) return 0;
  RequireTerminated(info.ipAddress);
  RequireTerminated(info.macText);
  RequireTerminated(info.model);
  RequireTerminated(info.systemName);
  RequireTerminated(info.location);
  if (info.deviceMac.length != 0) std::abort();
  return 0;
}
