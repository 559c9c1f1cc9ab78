// Parse throughput of discovery and configuration replies (Google Benchmark). No network.
#include <benchmark/benchmark.h>
#include <arpa/inet.h>

#include <cstring>
#include <string>
#include <vector>

#include "ndcp/NDCPClientProtocol.h"

using namespace gw::ndcp;

namespace {

// Appends one item: a 4-byte head with type and value length, both in network byte order, then the
// characters without a terminator or padding. The length leaves out the head: type 0x008A with
// "8080" becomes 00 8A 00 04 and four characters.
void Tlv(std::vector<std::uint8_t>& out, std::uint16_t type, const std::string& value) {
  const std::uint16_t head[2] = {htons(type), htons(static_cast<std::uint16_t>(value.size()))};
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(head);
  out.insert(out.end(), bytes, bytes + 4);
  out.insert(out.end(), value.begin(), value.end());
}

// Builds a whole reply in wire order: a 32-byte header, zero wherever nothing is set below,
// followed by the items in the order given.
std::vector<std::uint8_t> Reply(std::uint8_t category, std::uint16_t type,
                                const std::vector<std::pair<std::uint16_t, std::string>>& tlvs) {
  std::vector<std::uint8_t> out(32, 0);
  out[0] = 1;
  out[1] = category;
  const std::uint16_t wireType = htons(type);
  std::memcpy(&out[4], &wireType, 2);
  for (const auto& [t, v] : tlvs) Tlv(out, t, v);
  // Computed only once the items are in, and without the header: a single item "value-0" takes 4 +
  // 7 bytes, so the field says 11 while the reply is 43 bytes long.
  const std::uint32_t length = htonl(static_cast<std::uint32_t>(out.size() - 32));
  std::memcpy(&out[28], &length, 4);
  return out;
}

// A camera's discovery reply as received: copy into the receive buffer, size rule, convert, parse.
void BM_DiscoveryReply(benchmark::State& state) {
  const auto wire = Reply(1, 0x81, {{0x0101, "192.0.2.11"}, {0x0087, "02:00:c0:00:02:0b"}, {0x0085, "KELVO:ONYX"},
                                    {0x0089, "Front door"}, {0x0088, "Entrance hall, north side"}, {0x008A, "8080"}});
  alignas(NDCP_MESSAGE) std::uint8_t buffer[4096];
  DEVICE_INFO info;
  for (auto _ : state) {
    // The conversion below works in place, so each round needs fresh wire-order bytes; converting
    // the same buffer again would swap the fields back. The copy is part of the measured time.
    std::memcpy(buffer, wire.data(), wire.size());
    auto* msg = reinterpret_cast<NDCP_MESSAGE*>(buffer);
    // Checked while the bytes are still in wire order, so it has to stay ahead of ntoh_packet.
    if (!NdcpIsMessage(buffer, static_cast<long>(wire.size()))) state.SkipWithError("not a message");
    NDCPClientProtocol::ntoh_packet(msg);
    benchmark::DoNotOptimize(NDCPClientProtocol::GetDeviceInfoFromPacket(msg, &info));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(wire.size()));
}
BENCHMARK(BM_DiscoveryReply);

// A configuration reply with `range(0)` items, read into as many requested items.
void BM_ConfigReply(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<std::pair<std::uint16_t, std::string>> tlvs;
  std::vector<CONFIG_ITEM> items(static_cast<std::size_t>(n));
  // Both lists use the ids 1 to n, so each requested item has its counterpart in the reply: id 1
  // carries "value-0".
  for (int i = 0; i < n; ++i) {
    tlvs.emplace_back(static_cast<std::uint16_t>(i + 1), "value-" + std::to_string(i));
    items[static_cast<std::size_t>(i)].id = static_cast<std::uint16_t>(i + 1);
  }
  const auto wire = Reply(2, 0x83, tlvs);
  // Points into the vector's storage, so `items` must not be resized while `config` is in use.
  CONFIG config{n, items.data()};
  NDCPClientProtocol* engine = NDCPClientProtocol::GetInstance();
  // The division drops up to 3 bytes and the two extra words make up for them: four items give 76
  // bytes on the wire and 21 words, or 84 bytes, here.
  std::vector<std::uint32_t> storage(wire.size() / 4 + 2);  // 4-byte aligned, like the receive buffers
  for (auto _ : state) {
    std::memcpy(storage.data(), wire.data(), wire.size());
    auto* msg = reinterpret_cast<NDCP_MESSAGE*>(storage.data());
    NDCPClientProtocol::ntoh_packet(msg);
    benchmark::DoNotOptimize(engine->GetDeviceConfFromPacket(msg, &config));
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(wire.size()));
}
BENCHMARK(BM_ConfigReply)->Arg(4)->Arg(32);

// Building and converting a connect request.
void BM_ConnectRequest(benchmark::State& state) {
  NDCPClientProtocol* engine = NDCPClientProtocol::GetInstance();
  MAC_ADDRESS camera{{2, 0, 0xc0, 0, 2, 0x0b, 0, 0}, 6};
  const unsigned short ids[2] = {0x0201, 0x0202};
  // Two strings back to back, each ended by a NUL: the one written in the middle and the one the
  // literal adds itself.
  const char texts[] = "admin\0secret";
  alignas(NDCP_MESSAGE) std::uint8_t copy[128];
  for (auto _ : state) {
    const int length = engine->MakePacket(&camera, 2, 2, 0, ids, texts, 2);
    // hton_packet changes the message it is given, so it gets a copy and the engine's own message
    // keeps its byte order. A request longer than 128 bytes would need a larger array.
    std::memcpy(copy, engine->OutgoingMessage(), static_cast<std::size_t>(length));
    benchmark::DoNotOptimize(NDCPClientProtocol::hton_packet(reinterpret_cast<NDCP_MESSAGE*>(copy)));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ConnectRequest);

}  // namespace

BENCHMARK_MAIN();
