#include "send_timestamp.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace gw::camsim {

namespace {

constexpr std::uint8_t kWhite = 235;
constexpr std::uint8_t kBlack = 16;
constexpr int kSearchThreshold = 128;

// Bit c of data row r (1 or 2), white = 1.
bool stampBit(std::int64_t ms, int row, int column) {
  const auto value = static_cast<std::uint64_t>(ms) & 0xFFFFFFFFFFFFull;
  if (row == 1) return (value >> (47 - column)) & 1u;
  if (column < 16) return (value >> (15 - column)) & 1u;
  return (stampCrc(ms) >> (31 - column)) & 1u;
}

struct Run {
  int start;
  int length;
  bool white;
};

// Runs of equal colour along one row, thresholded at a fixed mid level.
void rowRuns(const std::uint8_t* row, int width, std::vector<Run>& runs) {
  runs.clear();
  int start = 0;
  bool white = row[0] >= kSearchThreshold;
  for (int x = 1; x < width; ++x) {
    const bool w = row[x] >= kSearchThreshold;
    if (w != white) {
      runs.push_back({start, x - start, white});
      start = x;
      white = w;
    }
  }
  runs.push_back({start, width - start, white});
}

struct Picture {
  const std::uint8_t* gray;
  int width;
  int height;
  int stride;

  int at(int x, int y) const { return gray[static_cast<std::size_t>(y) * stride + x]; }

  // Mean over the box of half-widths hx, hy around (x, y), clipped to the picture.
  double mean(double cx, double cy, double hx, double hy) const {
    const int x0 = std::max(0, static_cast<int>(std::floor(cx - hx)));
    const int x1 = std::min(width - 1, static_cast<int>(std::floor(cx + hx)));
    const int y0 = std::max(0, static_cast<int>(std::floor(cy - hy)));
    const int y1 = std::min(height - 1, static_cast<int>(std::floor(cy + hy)));
    if (x1 < x0 || y1 < y0) return 0;
    long sum = 0;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) sum += at(x, y);
    return static_cast<double>(sum) / ((x1 - x0 + 1) * (y1 - y0 + 1));
  }
};

// A cell grid found on one row: column i is centred at x0 + (i + 0.5) * pitch.
struct Grid {
  double x0;
  double pitch;
  double centre(int column) const { return x0 + (column + 0.5) * pitch; }
};

bool timingRowMatches(const Picture& p, const Grid& g, int y) {
  for (int i = 0; i < kStampColumns; ++i) {
    const int x = static_cast<int>(g.centre(i));
    if ((p.at(x, y) >= kSearchThreshold) != (i % 2 == 0)) return false;
  }
  return true;
}

bool decodeWithRowHeight(const Picture& p, const Grid& g, double timingCentre, double rowHeight,
                         double threshold, std::int64_t* msOut) {
  const double hx = g.pitch / 4;
  const double hy = std::max(0.0, rowHeight / 4 - 0.5);
  std::uint64_t value = 0;
  std::uint16_t crc = 0;
  for (int row = 1; row <= 2; ++row) {
    const double cy = timingCentre + row * rowHeight;
    if (cy < 0 || cy > p.height - 1) return false;
    for (int i = 0; i < kStampColumns; ++i) {
      const bool bit = p.mean(g.centre(i), cy, hx, hy) >= threshold;
      if (row == 1 || i < 16)
        value = (value << 1) | (bit ? 1u : 0u);
      else
        crc = static_cast<std::uint16_t>((crc << 1) | (bit ? 1u : 0u));
    }
  }
  const auto ms = static_cast<std::int64_t>(value);
  if (stampCrc(ms) != crc) return false;
  *msOut = ms;
  return true;
}

bool decodeAt(const Picture& p, const Grid& g, int y, std::int64_t* msOut) {
  if (g.pitch < 2 || g.centre(0) < 0 || g.centre(kStampColumns - 1) >= p.width) return false;
  if (!timingRowMatches(p, g, y)) return false;
  int top = y;
  while (top > 0 && timingRowMatches(p, g, top - 1)) --top;
  int bottom = y;
  while (bottom < p.height - 1 && timingRowMatches(p, g, bottom + 1)) ++bottom;
  const double measured = bottom - top + 1;
  const double expected = g.pitch * 0.75;  // rows are drawn three quarters of a cell high

  double white = 0, black = 0;
  for (int i = 0; i < kStampColumns; ++i) {
    const double m = p.mean(g.centre(i), bottom + 0.5 - expected / 2, g.pitch / 4,
                            std::max(0.0, std::min(expected, measured) / 4 - 0.5));
    (i % 2 == 0 ? white : black) += m;
  }
  const double threshold = (white + black) / kStampColumns;

  // Rows below the timing row never match it, so its lower edge is sure; the upper edge is
  // not when the picture above happens to look alike. First guess: the picture is scaled
  // evenly, so the rows are as high as drawn. Second: scaled unevenly, so trust the
  // measured height.
  if (decodeWithRowHeight(p, g, bottom + 0.5 - expected / 2, expected, threshold, msOut))
    return true;
  return std::abs(measured - expected) > 1 &&
         decodeWithRowHeight(p, g, (top + bottom) / 2.0, measured, threshold, msOut);
}

// Looks along one row for 30 to 32 alternating runs of about equal length: the timing row,
// whose first (white) and last (black) cells may have merged with what lies beside the strip.
bool decodeRow(const Picture& p, int y, std::vector<Run>& runs, std::int64_t* msOut) {
  rowRuns(p.gray + static_cast<std::size_t>(y) * p.stride, p.width, runs);
  const int n = static_cast<int>(runs.size());
  int i = 0;
  while (i < n) {
    double sum = runs[i].length;
    int j = i + 1;
    while (j < n) {
      const double mean = sum / (j - i);
      if (std::abs(runs[j].length - mean) > std::max(1.5, 0.35 * mean)) break;
      sum += runs[j].length;
      ++j;
    }
    const int count = j - i;
    if (count >= kStampColumns - 2) {
      // Try each way the sequence can sit on the 32 cells: starting at cell 0 or 1 (by colour)
      // and covering up to cell 30 or 31.
      for (int a = i; a + (kStampColumns - 2) <= j; ++a) {
        const int firstCell = runs[a].white ? 0 : 1;
        const int cells = std::min(kStampColumns - firstCell, j - a);
        if (cells < kStampColumns - 2 || firstCell + cells < kStampColumns - 1) continue;
        const Run& last = runs[a + cells - 1];
        const double pitch =
            static_cast<double>(last.start + last.length - runs[a].start) / cells;
        const Grid g{runs[a].start - firstCell * pitch, pitch};
        if (decodeAt(p, g, y, msOut)) return true;
      }
    }
    i = std::max(j, i + 1);
  }
  return false;
}

template <typename Pixel>
bool decodeConverted(const std::uint8_t* pixels, int width, int height, int stride,
                     int bytesPerPixel, std::int64_t* msOut, Pixel toGray) {
  if (!pixels || width <= 0 || height <= 0 || stride < width * bytesPerPixel) return false;
  std::vector<std::uint8_t> gray(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = pixels + static_cast<std::size_t>(y) * stride;
    for (int x = 0; x < width; ++x)
      gray[static_cast<std::size_t>(y) * width + x] = toGray(row + x * bytesPerPixel);
  }
  return decodeSendTimestampGray(gray.data(), width, height, width, msOut);
}

// The cells are black or white, so the colour order does not matter: the two outer colour
// bytes get the same weight.
std::uint8_t grayOf(const std::uint8_t* c) {
  return static_cast<std::uint8_t>((c[0] + 2 * c[1] + c[2] + 2) / 4);
}

}  // namespace

StampGeometry stampGeometry(int frameWidth, int frameHeight, StampEdge edge) {
  StampGeometry g;
  const int cell = frameWidth / kStampColumns;
  const int row = cell * 3 / 4;
  if (cell < 2 || row < 2 || kStampRows * row > frameHeight) return g;
  g.cellWidth = cell;
  g.rowHeight = row;
  g.width = kStampColumns * cell;
  g.height = kStampRows * row;
  g.left = (frameWidth - g.width) / 2;
  g.top = edge == StampEdge::Top ? 0 : frameHeight - g.height;
  return g;
}

std::uint16_t stampCrc(std::int64_t ms) {
  const auto value = static_cast<std::uint64_t>(ms);
  std::uint16_t crc = 0xFFFF;
  for (int byte = 5; byte >= 0; --byte) {
    crc ^= static_cast<std::uint16_t>(((value >> (8 * byte)) & 0xFF) << 8);
    for (int bit = 0; bit < 8; ++bit)
      crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
  }
  return crc;
}

void drawSendTimestamp(std::uint8_t* luma, int lumaStride, std::uint8_t* chromaU,
                       std::uint8_t* chromaV, int chromaStride, int width, int height,
                       std::int64_t ms, StampEdge edge) {
  const StampGeometry g = stampGeometry(width, height, edge);
  if (g.cellWidth == 0) return;
  for (int row = 0; row < kStampRows; ++row) {
    for (int column = 0; column < kStampColumns; ++column) {
      const bool white = row == 0 ? column % 2 == 0 : stampBit(ms, row, column);
      const std::uint8_t value = white ? kWhite : kBlack;
      const int x = g.left + column * g.cellWidth;
      for (int y = g.top + row * g.rowHeight, end = y + g.rowHeight; y < end; ++y)
        std::memset(luma + static_cast<std::size_t>(y) * lumaStride + x, value,
                    static_cast<std::size_t>(g.cellWidth));
    }
  }
  const int cx0 = g.left / 2;
  const int cx1 = std::min((width + 1) / 2, (g.left + g.width + 1) / 2);
  for (int y = g.top / 2, end = std::min((height + 1) / 2, (g.top + g.height + 1) / 2); y < end; ++y) {
    std::memset(chromaU + static_cast<std::size_t>(y) * chromaStride + cx0, 128,
                static_cast<std::size_t>(cx1 - cx0));
    std::memset(chromaV + static_cast<std::size_t>(y) * chromaStride + cx0, 128,
                static_cast<std::size_t>(cx1 - cx0));
  }
}

bool decodeSendTimestampGray(const std::uint8_t* gray, int width, int height, int stride,
                             std::int64_t* msOut) {
  if (!gray || !msOut || width < kStampColumns * 2 || height < kStampRows * 2 || stride < width)
    return false;
  const Picture p{gray, width, height, stride};
  std::vector<Run> runs;
  runs.reserve(static_cast<std::size_t>(width));
  // The strip sits at the bottom of the frame: search upwards from there.
  for (int y = height - 1; y >= 0; --y)
    if (decodeRow(p, y, runs, msOut)) return true;
  return false;
}

bool decodeSendTimestamp(const std::uint8_t* rgb32, int width, int height, int stride,
                         std::int64_t* msOut) {
  return decodeConverted(rgb32, width, height, stride, 4, msOut, grayOf);
}

bool decodeSendTimestampRgb24(const std::uint8_t* rgb24, int width, int height, int stride,
                              std::int64_t* msOut) {
  return decodeConverted(rgb24, width, height, stride, 3, msOut, grayOf);
}

}  // namespace gw::camsim
