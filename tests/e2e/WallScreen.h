#pragma once
// Reading the camera wall off a real X screen: grabbing the root window, finding the wall's
// display box, the nine tiles of the nine-tile layout, the pictures inside them and the send
// timestamps they carry. Used by the end-to-end wall test and the wall benchmark.
//
// The tile geometry is worked out here on its own from the wall's layout rules (display box
// origin at its lower left, y growing upwards, single-precision arithmetic), so a test that
// finds the tiles where the rules put them also checks the layout on the real screen.
#include <QImage>
#include <QRect>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gw::test {

// One connection to an X display. grab() copies a part of the root window (through the
// shared-memory extension where the server offers it); QImage::Format_RGB32.
class ScreenGrabber {
 public:
  explicit ScreenGrabber(const std::string& display);
  ~ScreenGrabber();
  ScreenGrabber(const ScreenGrabber&) = delete;
  ScreenGrabber& operator=(const ScreenGrabber&) = delete;

  bool ok() const;
  QSize screenSize() const;
  // An empty area grabs the whole screen. Null image when the grab failed.
  QImage grab(QRect area = {});

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The wall's display box on a screen grab: its rows at the top and its columns at the left are
// pure black (#000000) in the nine- and four-tile layouts, where no tile reaches them, and the
// window around it is not black. Empty when no such box of at least 300 × 200 pixels is found.
QRect locateDisplayBox(const QImage& screen);

struct TileRects {
  QRect placeholder;  // in screen coordinates
  QRect view;         // the camera view inside it, in screen coordinates
};

// Slot n is element n − 1: the nine-tile layout and the four-tile layout.
std::array<TileRects, 9> nineTileRects(const QRect& box);
std::array<TileRects, 4> fourTileRects(const QRect& box);
// The grids of equal cells beyond those (4 × 4, 2 × 3, 3 × 2): position n is element n − 1, the
// top row first.
std::vector<TileRects> gridTileRects(const QRect& box, int columns, int rows);

// Where a picture of aspect 4:3 (the simulator's) is shown inside a view: scaled to fit,
// centred.
QRect pictureRectIn(const QRect& view, QSize frame = QSize(640, 480));

// The send timestamp shown in an area of a grab, if a whole strip is readable there.
std::optional<std::int64_t> readStamp(const QImage& screen, const QRect& area);

// How much of a placeholder's frame strip (between the placeholder's edge and its view) is
// white, on the side where least is: near 1 for a selected tile, near 0 otherwise.
double whiteFrameShare(const QImage& screen, const TileRects& tile);

// Normalised correlation (−1 … 1) of the luma of `templ` with the area of `screen` at `at`,
// the best over offsets of up to `slack` pixels in each direction: insensitive to the
// brightness and contrast the picture is shown with.
double bestLumaCorrelation(const QImage& screen, QPoint at, const QImage& templ, int slack);

}  // namespace gw::test
