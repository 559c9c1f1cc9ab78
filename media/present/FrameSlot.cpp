#include "media/present/FrameSlot.h"

extern "C" {
#include <libavutil/mem.h>
}

namespace gw {
namespace {

// Rows aligned to 64 bytes so swscale writes with its widest vector stores.
constexpr qsizetype kRowAlignment = 64;

QImage allocateImage(QSize size) {
  const qsizetype row = (size.width() * 4 + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
  auto* bits = static_cast<uchar*>(av_malloc(static_cast<size_t>(row) * size.height()));
  if (!bits) return {};
  return QImage(bits, size.width(), size.height(), row, QImage::Format_RGB32,
                [](void* p) { av_free(p); }, bits);
}

}  // namespace

QImage& FrameSlot::backBuffer(QSize size) {
  // The main thread may still hold a copy of an old front image (QImage shares its data);
  // drawing into a shared image would detach it into a fresh allocation without our row
  // alignment, so start from an image of our own instead.
  if (back_.size() != size || back_.isDetached() == false) back_ = allocateImage(size);
  return back_;
}

std::uint64_t FrameSlot::publish(std::int64_t position, QRectF part) {
  std::lock_guard lock(mutex_);
  if (fresh_) ++overwritten_;
  pendingPosition_ = position;
  pendingPart_ = part;
  pending_.swap(back_);
  fresh_ = true;
  return ++pendingSequence_;
}

bool FrameSlot::takeNewest() {
  std::lock_guard lock(mutex_);
  if (!fresh_) return false;
  front_.swap(pending_);
  frontSequence_ = pendingSequence_;
  frontPart_ = pendingPart_;
  fresh_ = false;
  return true;
}

std::uint64_t FrameSlot::published() const {
  std::lock_guard lock(mutex_);
  return pendingSequence_;
}

std::int64_t FrameSlot::newestPosition() const {
  std::lock_guard lock(mutex_);
  return pendingPosition_;
}

std::uint64_t FrameSlot::overwritten() const {
  std::lock_guard lock(mutex_);
  return overwritten_;
}

void FrameSlot::clear() {
  front_ = QImage();
  frontSequence_ = 0;
  frontPart_ = kWholePicture;
  std::lock_guard lock(mutex_);
  pending_ = QImage();
  fresh_ = false;
  pendingPosition_ = -1;
}

}  // namespace gw
