// Requests with arbitrary ids and texts: MakePacket (by address or by session handle), then
// hton_packet, which must walk a well-formed list; converting back gives the same request.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include "FuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  NDCPClientProtocol* engine = NDCPClientProtocol::GetInstance();
  const auto category = in.ConsumeIntegral<unsigned char>();
  const auto type = in.ConsumeIntegral<unsigned short>();
  const auto code = in.ConsumeIntegral<unsigned short>();
  const bool bySession = in.ConsumeBool();
  const bool withTexts = in.ConsumeBool();
  const int count = in.ConsumeIntegralInRange<int>(-2, 3000);
  std::vector<unsigned short> ids(static_cast<std::size_t>(count > 0 ? count : 0));
  for (unsigned short& id : ids) id = in.ConsumeIntegral<unsigned short>();
  // A run of NUL-terminated texts, one per id (the remaining input, split at its NULs).
  std::string texts = in.ConsumeRemainingBytesAsString();
  texts.append(ids.size() + 1, '\0');

  int length;
  if (bySession) {
    const unsigned short handle = engine->AddSessionDesc(SESSION_DESC{0x1234, 0, {}, {2, 0, 0, 0, 0, 9, 0, 0}});
    length = engine->MakePacket(handle, category, type, code, ids.data(), withTexts ? texts.data() : nullptr, count);
    engine->RemoveSessionDesc(handle);
  } else {
    MAC_ADDRESS destination{{2, 0, 0, 0, 0, 7, 0, 0}, 6};
    length = engine->MakePacket(&destination, category, type, code, ids.data(), withTexts ? texts.data() : nullptr,
                                count);
  }
  if (length < 0) {
    if (length != -10) std::abort();
    return 0;
  }
  if (length < 32 || length > kNdcpOutgoingSize) std::abort();
  alignas(NDCP_MESSAGE) std::uint8_t copy[kNdcpOutgoingSize];
  std::memcpy(copy, engine->OutgoingMessage(), static_cast<std::size_t>(length));
  auto* msg = reinterpret_cast<NDCP_MESSAGE*>(copy);
  if (static_cast<int>(msg->payloadLength) + 32 != length) std::abort();
  if (NDCPClientProtocol::hton_packet(msg) != 0) std::abort();
  if (!NdcpIsMessage(copy, length)) std::abort();
  if (NDCPClientProtocol::ntoh_packet(msg) != 0) std::abort();
  if (std::memcmp(copy, engine->OutgoingMessage(), static_cast<std::size_t>(length)) != 0) std::abort();
  return 0;
}
