#include "media/present/PictureZoom.h"

#include <algorithm>
#include <cmath>

namespace gw {

namespace {

double clampUnit(double v) { return std::clamp(v, 0.0, 1.0); }

}  // namespace

QRectF PictureZoom::visiblePart() const {
  const double side = 1.0 / factor_;
  return {origin_.x(), origin_.y(), side, side};
}

QRectF PictureZoom::visibleSource(QSize size) const {
  const QRectF part = visiblePart();
  return {part.x() * size.width(), part.y() * size.height(), part.width() * size.width(),
          part.height() * size.height()};
}

QPointF PictureZoom::pictureAt(QPointF at) const {
  const double side = 1.0 / factor_;
  return {origin_.x() + clampUnit(at.x()) * side, origin_.y() + clampUnit(at.y()) * side};
}

bool PictureZoom::zoomTo(double factor, QPointF at) {
  // A factor a hair from 1 after a few steps in and out is 1: the view is not "zoomed" then.
  factor = std::clamp(factor, kMinFactor, kMaxFactor);
  if (std::abs(factor - kMinFactor) < 1e-9) factor = kMinFactor;
  if (std::abs(factor - kMaxFactor) < 1e-9) factor = kMaxFactor;
  if (factor == factor_) return false;
  const QPointF fixed = pictureAt(at);
  factor_ = factor;
  const double side = 1.0 / factor_;
  origin_ = {fixed.x() - clampUnit(at.x()) * side, fixed.y() - clampUnit(at.y()) * side};
  clampOrigin();
  return true;
}

bool PictureZoom::pan(QPointF delta) {
  const QPointF before = origin_;
  const double side = 1.0 / factor_;
  // The picture follows the pointer: dragging right brings in what lies to the left.
  origin_ -= QPointF(delta.x() * side, delta.y() * side);
  clampOrigin();
  return origin_ != before;
}

bool PictureZoom::reset() {
  if (factor_ == kMinFactor && origin_.isNull()) return false;
  factor_ = kMinFactor;
  origin_ = {0, 0};
  return true;
}

void PictureZoom::clampOrigin() {
  const double room = 1.0 - 1.0 / factor_;
  origin_ = {std::clamp(origin_.x(), 0.0, room), std::clamp(origin_.y(), 0.0, room)};
}

}  // namespace gw
