// Fuzz target: the timestamp decoder on arbitrary pictures. The first two bytes give the
// width (the height follows from the size), the rest are grey pixels.
#include <cstddef>
#include <cstdint>

#include "stamp/send_timestamp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int width = 1 + (data[0] | (data[1] << 8)) % 1024;
  const std::size_t pixels = size - 2;
  const int height = static_cast<int>(pixels / static_cast<std::size_t>(width));
  std::int64_t ms = 0;
  gw::camsim::decodeSendTimestampGray(data + 2, width, height, width, &ms);
  if (width % 4 == 0)
    gw::camsim::decodeSendTimestamp(data + 2, width / 4, height, width, &ms);
  return 0;
}
