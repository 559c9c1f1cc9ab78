/*
 * Copies pixels from an X root window and works out where the wall's parts lie in them. A test
 * usually passes a grab to locateDisplayBox, feeds the box it returns to one of the tile-rectangle
 * functions, and then measures the grab inside those rectangles. The measuring functions keep no
 * state. The grabber holds one connection and one reusable shared image. The readers address
 * pixels directly as four bytes each, which matches the Format_RGB32 images that grab returns.
 */
#include "WallScreen.h"

#include "stamp/send_timestamp.h"

#include <QRectF>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

namespace gw::test {

// ---- grabbing ------------------------------------------------------------------------------

struct ScreenGrabber::State {
  Display* display = nullptr;
  Window root = 0;
  bool shm = false;
  // The shared-memory image, kept while grabs keep the same size.
  XImage* shmImage = nullptr;
  // Has to outlive the attachment: the image is created with a pointer to this struct, and the
  // later get and detach calls use it.
  XShmSegmentInfo segment{};

  void dropShmImage() {
    if (!shmImage) return;
    XShmDetach(display, &segment);
    XDestroyImage(shmImage);  // frees the XImage only: its data is the segment's
    shmdt(segment.shmaddr);
    shmImage = nullptr;
  }

  // On failure shmImage stays null, so the caller can fall back to a plain grab and the next call
  // tries again.
  XImage* shmImageOf(QSize size) {
    // Only the size decides reuse; the position is passed anew with each grab.
    if (shmImage && shmImage->width == size.width() && shmImage->height == size.height()) return shmImage;
    dropShmImage();
    const int screen = DefaultScreen(display);
    XImage* image = XShmCreateImage(display, DefaultVisual(display, screen), unsigned(DefaultDepth(display, screen)),
                                    ZPixmap, nullptr, &segment, unsigned(size.width()), unsigned(size.height()));
    if (!image) return nullptr;
    segment.shmid = shmget(IPC_PRIVATE, size_t(image->bytes_per_line) * size_t(image->height), IPC_CREAT | 0600);
    if (segment.shmid < 0) {
      XDestroyImage(image);
      return nullptr;
    }
    // shmat reports failure as -1, not null, hence the comparisons with that value below.
    segment.shmaddr = image->data = static_cast<char*>(shmat(segment.shmid, nullptr, 0));
    segment.readOnly = False;
    const bool attached = segment.shmaddr != reinterpret_cast<char*>(-1) && XShmAttach(display, &segment);
    // Waits until the server has handled the attach request. Without it, the removal mark set next
    // could come before the server has opened the segment.
    XSync(display, False);
    shmctl(segment.shmid, IPC_RMID, nullptr);  // gone as soon as both sides detach
    if (!attached) {
      if (segment.shmaddr != reinterpret_cast<char*>(-1)) shmdt(segment.shmaddr);
      image->data = nullptr;
      XDestroyImage(image);
      return nullptr;
    }
    shmImage = image;
    return shmImage;
  }
};

ScreenGrabber::ScreenGrabber(const std::string& display) : state_(std::make_unique<State>()) {
  state_->display = XOpenDisplay(display.c_str());
  if (!state_->display) return;
  state_->root = DefaultRootWindow(state_->display);
  state_->shm = XShmQueryExtension(state_->display);
}

ScreenGrabber::~ScreenGrabber() {
  if (!state_->display) return;
  // Has to come before the connection closes, because detaching sends a request over it.
  state_->dropShmImage();
  XCloseDisplay(state_->display);
}

bool ScreenGrabber::ok() const { return state_->display != nullptr; }

QSize ScreenGrabber::screenSize() const {
  if (!ok()) return {};
  const int screen = DefaultScreen(state_->display);
  return QSize(DisplayWidth(state_->display, screen), DisplayHeight(state_->display, screen));
}

QImage ScreenGrabber::grab(QRect area) {
  if (!ok()) return {};
  const QRect whole(QPoint(0, 0), screenSize());
  // The result can be smaller than asked for: a 200 × 200 area at (1200, 700) on a 1280 × 800
  // screen gives 80 × 100 pixels.
  area = area.isEmpty() ? whole : area.intersected(whole);
  if (area.isEmpty()) return {};
  XImage* image = nullptr;
  bool shared = false;
  if (state_->shm) {
    image = state_->shmImageOf(area.size());
    shared = image && XShmGetImage(state_->display, state_->root, image, area.x(), area.y(), AllPlanes);
    // The shared image still belongs to the state, so only the pointer is cleared. The plain grab
    // below then makes an image that this call owns and destroys.
    if (!shared) image = nullptr;
  }
  if (!image)
    image = XGetImage(state_->display, state_->root, area.x(), area.y(), unsigned(area.width()),
                      unsigned(area.height()), AllPlanes, ZPixmap);
  if (!image) return {};
  QImage out;
  // 24-bit depth in 32-bit pixels, red in the high byte: the layout of Format_RGB32.
  if (image->bits_per_pixel == 32 && image->red_mask == 0xff0000 && image->blue_mask == 0xff) {
    out = QImage(area.size(), QImage::Format_RGB32);
    // Row by row, since the X image and the QImage may pad their lines differently.
    for (int y = 0; y < area.height(); ++y)
      std::memcpy(out.scanLine(y), image->data + size_t(y) * size_t(image->bytes_per_line), size_t(area.width()) * 4);
  }
  if (!shared) XDestroyImage(image);
  return out;
}

// ---- the wall's geometry -------------------------------------------------------------------

namespace {

// The top byte is masked out because it carries no colour.
bool isBlack(QRgb p) { return (p & 0x00ffffffu) == 0; }
bool isWhite(QRgb p) { return qRed(p) >= 240 && qGreen(p) >= 240 && qBlue(p) >= 240; }
int luma(QRgb p) { return (qRed(p) * 299 + qGreen(p) * 587 + qBlue(p) * 114) / 1000; }

}  // namespace

QRect locateDisplayBox(const QImage& screen) {
  if (screen.isNull()) return {};
  const QImage img = screen.convertToFormat(QImage::Format_RGB32);
  auto black = [&](int x, int y) { return isBlack(img.pixel(x, y)); };
  // The box's top row: a long black run with the window's own colour to its left and above it
  // (the bare root window of an X server without a window manager is black too).
  for (int y = 1; y < img.height(); ++y) {
    // Both loops start at 1 so that the pixel to the left and the one above exist.
    for (int x = 1; x < img.width();) {
      if (!black(x, y)) {
        ++x;
        continue;
      }
      const int start = x;
      while (x < img.width() && black(x, y)) ++x;
      const int length = x - start;
      // Since whole runs are skipped, the left pixel can be black only for a run starting at
      // column 1, one that touches the screen's edge. The two tests above the run reject rows
      // further down inside a black area.
      if (length < 300 || black(start - 1, y) || black(start, y - 1) || black(start + length / 2, y - 1)) continue;
      // Height is measured down the run's first column only, so that column must stay black to the
      // bottom of the box.
      int height = 0;
      while (y + height < img.height() && black(start, y + height)) ++height;
      if (height >= 200) return QRect(start, y, length, height);
    }
  }
  return {};
}

namespace {

// A placeholder frame and the view frame inside it, both with their origin at the lower left
// and y upwards, flipped into screen coordinates.
TileRects flipped(const QRect& box, QRectF holderUp, QRectF viewUp) {
  // For tile 1 of a 900 × 600 box, the holder (4, 398, 298 × 199) has its top at 600 − 597 = 3.
  // The view (2, 2, 293 × 194) has its top at 199 − 196 = 3 within the holder, so it lands at (6,
  // 6) from the box's corner.
  const double H = box.height();
  const QRect holder =
      QRectF(holderUp.x(), H - (holderUp.y() + holderUp.height()), holderUp.width(), holderUp.height()).toRect();
  const QRect view =
      QRectF(viewUp.x(), holderUp.height() - (viewUp.y() + viewUp.height()), viewUp.width(), viewUp.height()).toRect();
  return {holder.translated(box.topLeft()), view.translated(box.topLeft() + holder.topLeft())};
}

}  // namespace

std::array<TileRects, 9> nineTileRects(const QRect& box) {
  std::array<TileRects, 9> tiles{};
  const float W = float(box.width());
  const float H = float(box.height());
  const float tw = W / 3.0f - 2.0f;
  const float th = H / 3.0f - 1.0f;
  // Neighbours overlap slightly: at width 900, tw is 298 and the columns start at 4, 300 and 596,
  // so the first ends at 302. ys runs from the top row to the bottom one, as y grows upwards.
  const float xs[3] = {4.0f, tw + 2.0f, 2.0f * tw};
  const float ys[3] = {2.0f * th, th + 2.0f, 4.0f};
  for (int n = 1; n <= 9; ++n) {
    const int c = (n - 1) % 3;
    const int r = (n - 1) / 3;
    tiles[size_t(n - 1)] = flipped(box, QRectF(xs[c], ys[r], tw, th), QRectF(2.0f, 2.0f, tw - 5.0f, th - 5.0f));
  }
  return tiles;
}

std::array<TileRects, 4> fourTileRects(const QRect& box) {
  std::array<TileRects, 4> tiles{};
  const float tw = float(box.width()) * 0.5f - 4.0f;
  const float th = float(box.height()) * 0.5f - 4.0f;
  for (int n = 1; n <= 4; ++n) {
    // Odd slots are on the left, and slots 1 and 2 form the top row. In a 900 × 600 box the tiles
    // are 446 × 296, at x 4 or 448 and y 300 or 5, measured from the bottom.
    const float x = (n == 1 || n == 3) ? 4.0f : tw + 2.0f;
    const float y = n <= 2 ? th + 4.0f : 5.0f;
    tiles[size_t(n - 1)] = flipped(box, QRectF(x, y, tw, th), QRectF(2.0f, 2.0f, tw - 5.0f, th - 5.0f));
  }
  return tiles;
}

std::vector<TileRects> gridTileRects(const QRect& box, int columns, int rows) {
  std::vector<TileRects> tiles;
  // Unlike the layouts above, cells don't overlap: each holder is inset by 2 on every side. An 800
  // × 600 box in 4 × 4 has cells of 200 × 150, holders of 196 × 146 and views of 191 × 141.
  const float cw = float(box.width()) / float(columns);
  const float ch = float(box.height()) / float(rows);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c)
      tiles.push_back(flipped(box, QRectF(float(c) * cw + 2.0f, float(rows - r - 1) * ch + 2.0f, cw - 4.0f, ch - 4.0f),
                              QRectF(2.0f, 2.0f, cw - 9.0f, ch - 9.0f)));
  return tiles;
}

QRect pictureRectIn(const QRect& view, QSize frame) {
  // A 640 × 480 frame in a 293 × 194 view is limited by height: it becomes 258 × 194 and starts 17
  // pixels from the left.
  const QSize shown = frame.scaled(view.size(), Qt::KeepAspectRatio);
  return QRect(view.topLeft() + QPoint((view.width() - shown.width()) / 2, (view.height() - shown.height()) / 2),
               shown);
}

std::optional<std::int64_t> readStamp(const QImage& screen, const QRect& area) {
  const QRect a = area.intersected(screen.rect());
  if (a.isEmpty() || screen.depth() != 32) return std::nullopt;
  // Points into the grab itself. The decoder gets the full screen's line length as its stride, so
  // the area needn't be copied out.
  const std::uint8_t* origin = screen.constBits() + size_t(a.y()) * size_t(screen.bytesPerLine()) + size_t(a.x()) * 4;
  std::int64_t ms = 0;
  if (!gw::camsim::decodeSendTimestamp(origin, a.width(), a.height(), int(screen.bytesPerLine()), &ms))
    return std::nullopt;
  return ms;
}

double whiteFrameShare(const QImage& screen, const TileRects& tile) {
  const QRect& ph = tile.placeholder;
  const QRect& v = tile.view;
  auto anyWhite = [&](int x0, int x1, int y0, int y1) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x)
        if (screen.rect().contains(x, y) && isWhite(screen.pixel(x, y))) return true;
    return false;
  };
  // Each side on its own, leaving out the corners: neighbouring placeholders overlap by a few
  // pixels, so a neighbour's frame can show along one side of a tile, never along all four.
  auto share = [](int hits, int total) { return total ? double(hits) / total : 0.0; };
  int left = 0, right = 0, top = 0, bottom = 0, rows = 0, columns = 0;
  // A tenth is left out at each end: a view 194 high skips 19 rows at both ends and tests 156. A
  // row counts as soon as one pixel across the strip is white.
  for (int y = v.top() + v.height() / 10; y <= v.bottom() - v.height() / 10; ++y, ++rows) {
    left += anyWhite(ph.left(), v.left() - 1, y, y);
    right += anyWhite(v.right() + 1, ph.right(), y, y);
  }
  for (int x = v.left() + v.width() / 10; x <= v.right() - v.width() / 10; ++x, ++columns) {
    top += anyWhite(x, x, ph.top(), v.top() - 1);
    bottom += anyWhite(x, x, v.bottom() + 1, ph.bottom());
  }
  // The minimum demands white on all four sides, so a neighbour's frame along one side can't make
  // a tile look selected.
  return std::min({share(left, rows), share(right, rows), share(top, columns), share(bottom, columns)});
}

// Returns -1 when nothing could be compared: an empty template, a flat one, or no offset that lies
// wholly on the screen over an area with some contrast.
double bestLumaCorrelation(const QImage& screen, QPoint at, const QImage& templ, int slack) {
  const QImage t = templ.convertToFormat(QImage::Format_RGB32);
  const int n = t.width() * t.height();
  if (n == 0) return -1.0;
  std::vector<double> tl(static_cast<size_t>(n));
  double tMean = 0;
  for (int y = 0; y < t.height(); ++y)
    for (int x = 0; x < t.width(); ++x) tMean += tl[size_t(y * t.width() + x)] = luma(t.pixel(x, y));
  tMean /= n;
  double tVar = 0;
  for (double& v : tl) {
    v -= tMean;
    tVar += v * v;
  }
  double best = -1.0;
  for (int dy = -slack; dy <= slack; ++dy) {
    for (int dx = -slack; dx <= slack; ++dx) {
      const QRect area(at + QPoint(dx, dy), t.size());
      if (!screen.rect().contains(area)) continue;
      double sum = 0, sumSq = 0, cross = 0;
      for (int y = 0; y < t.height(); ++y) {
        // Lines are read as QRgb without conversion, so the screen must have 32-bit pixels; only
        // the template is converted.
        const auto* s = reinterpret_cast<const QRgb*>(screen.constScanLine(area.y() + y)) + area.x();
        for (int x = 0; x < t.width(); ++x) {
          const double v = luma(s[x]);
          sum += v;
          sumSq += v * v;
          // The screen's mean needn't be subtracted here: the template values sum to zero, so a
          // constant added to the screen cancels out.
          cross += v * tl[size_t(y * t.width() + x)];
        }
      }
      const double sVar = sumSq - sum * sum / n;
      // A flat area has no variance, and the division below would fail on it.
      if (sVar <= 0 || tVar <= 0) continue;
      best = std::max(best, cross / std::sqrt(sVar * tVar));
    }
  }
  return best;
}

}  // namespace gw::test
