// The send-timestamp strip: a band of large black and white cells along the bottom of every
// simulated camera frame that carries the wall-clock time (milliseconds since the Unix epoch)
// at which the frame was produced. It is drawn into the raw frame before encoding and read back
// from any picture of the frame (a decoded frame, a scaled tile, a screen grab), so that latency
// from camera to screen can be measured. No GStreamer, no Qt: benchmarks link it directly.
//
// Layout (README.md of the simulator has a drawing): 32 columns of square-ish cells, 3 rows.
//   row 0  timing row: cell i is white when i is even, black when odd; gives the cell grid
//   row 1  timestamp bits 47..16, most significant first (white = 1)
//   row 2  timestamp bits 15..0, then the 16 bits of a CRC-16/CCITT-FALSE over the 6 bytes of
//          the timestamp, big-endian
// A cell is width/32 pixels wide (rounded down) and three quarters of that high; the strip is
// centred horizontally and ends at the bottom edge of the frame (or, on request, begins at its
// top edge: whether a picture's first rows came through a lossy link is then read off it).
#pragma once

#include <cstdint>

namespace gw::camsim {

inline constexpr int kStampColumns = 32;
inline constexpr int kStampRows = 3;

struct StampGeometry {
  int cellWidth = 0;   // 0: the frame is too small to carry a strip
  int rowHeight = 0;
  int left = 0;        // of the strip, in frame pixels
  int top = 0;
  int width = 0;       // kStampColumns * cellWidth
  int height = 0;      // kStampRows * rowHeight
};

enum class StampEdge { Bottom, Top };

StampGeometry stampGeometry(int frameWidth, int frameHeight, StampEdge edge = StampEdge::Bottom);

// CRC-16/CCITT-FALSE (polynomial 0x1021, initial value 0xFFFF) of the low 48 bits of `ms`
// taken as 6 bytes, most significant first.
std::uint16_t stampCrc(std::int64_t ms);

// Draws the strip for `ms` into a planar 4:2:0 frame (I420/YV12: one luma plane, two chroma
// planes of half width and height). White is luma 235, black 16; chroma is set neutral.
void drawSendTimestamp(std::uint8_t* luma, int lumaStride, std::uint8_t* chromaU,
                       std::uint8_t* chromaV, int chromaStride, int width, int height,
                       std::int64_t ms, StampEdge edge = StampEdge::Bottom);

// Reads a strip back from an 8-bit grey picture. The strip may be anywhere in the picture, at
// any scale down to about 5 pixels per cell; surrounding content is ignored. Returns false when
// no strip with a matching CRC is found.
bool decodeSendTimestampGray(const std::uint8_t* gray, int width, int height, int stride,
                             std::int64_t* msOut);

// The same for 32-bit pixels (RGB32, ARGB32, RGBX, BGRX: any order of the colour bytes, the
// fourth byte ignored) and for 24-bit RGB or BGR pixels. `stride` is in bytes.
bool decodeSendTimestamp(const std::uint8_t* rgb32, int width, int height, int stride,
                         std::int64_t* msOut);
bool decodeSendTimestampRgb24(const std::uint8_t* rgb24, int width, int height, int stride,
                              std::int64_t* msOut);

}  // namespace gw::camsim
