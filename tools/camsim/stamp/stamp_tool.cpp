// gridwatch-camsim-stamp IMAGE.png: prints the send timestamp carried by a picture of a
// simulated camera frame (a snapshot, a screen grab of a tile), and how old it is now.
// Exit status: 0 found, 1 no strip found, 2 the picture could not be read.
#include <png.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

#include "send_timestamp.h"

int main(int argc, char** argv) {
  if (argc != 2 || std::strcmp(argv[1], "--help") == 0) {
    std::fprintf(stderr, "usage: gridwatch-camsim-stamp IMAGE.png\n");
    return 2;
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, argv[1])) {
    std::fprintf(stderr, "gridwatch-camsim-stamp: %s: %s\n", argv[1], image.message);
    return 2;
  }
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
  const int stride = static_cast<int>(PNG_IMAGE_ROW_STRIDE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), stride, nullptr)) {
    std::fprintf(stderr, "gridwatch-camsim-stamp: %s: %s\n", argv[1], image.message);
    png_image_free(&image);
    return 2;
  }
  std::int64_t ms = 0;
  const bool found = gw::camsim::decodeSendTimestampRgb24(
      pixels.data(), static_cast<int>(image.width), static_cast<int>(image.height), stride, &ms);
  if (!found) {
    std::fprintf(stderr, "gridwatch-camsim-stamp: %s: no timestamp strip found\n", argv[1]);
    return 1;
  }
  const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  std::printf("%" PRId64 " age_ms=%" PRId64 "\n", ms, static_cast<std::int64_t>(now) - ms);
  return 0;
}
