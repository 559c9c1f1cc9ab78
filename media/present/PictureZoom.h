#pragma once
// The part of a picture a zoomed view shows, as plain geometry: no widget, no movie. Positions
// are fractions of the whole picture (0 … 1 both ways), so the same zoom holds for the sub
// stream and the main stream of a camera, whatever their sizes, and for any view size.
//
// The visible part keeps the picture's shape: at factor z it is 1/z of the picture's width and
// 1/z of its height, and it never leaves the picture.
#include <QPointF>
#include <QRectF>
#include <QSize>

namespace gw {

class PictureZoom {
 public:
  static constexpr double kMinFactor = 1.0;
  static constexpr double kMaxFactor = 8.0;
  // One wheel notch, one Zoom In: six of them from 1× to 8×.
  static constexpr double kStep = 1.4142135623730951;

  double factor() const { return factor_; }
  bool isZoomed() const { return factor_ > kMinFactor; }

  // The part shown, in fractions of the picture: (0, 0, 1, 1) at 1×.
  QRectF visiblePart() const;
  // The same part in the pixels of a picture of `size` (the rectangle to scale into the view).
  QRectF visibleSource(QSize size) const;

  // Zooms to `factor` (bounded to 1 … 8) so that the picture point under `at` stays under it.
  // `at` is where in the view's picture the pointer is, in fractions of the shown picture
  // (0 … 1 both ways; outside that it is taken to the nearest edge). Near the picture's edges
  // the part is kept inside the picture, which moves the point as little as that allows.
  // Returns whether anything changed.
  bool zoomTo(double factor, QPointF at);
  // Multiplies the factor by `ratio` about `at` (the wheel, Zoom In / Zoom Out).
  bool zoomBy(double ratio, QPointF at) { return zoomTo(factor_ * ratio, at); }
  // Moves the part with the pointer: `delta` in fractions of the shown picture (dragging right
  // by half the view shows what was left of the middle). Bounded by the picture's edges.
  bool pan(QPointF delta);
  // Back to the whole picture.
  bool reset();

  // The picture point (fractions of the whole picture) shown under `at` (fractions of the view).
  QPointF pictureAt(QPointF at) const;

 private:
  void clampOrigin();

  double factor_ = kMinFactor;
  QPointF origin_{0, 0};  // the visible part's top left, in fractions of the picture
};

}  // namespace gw
