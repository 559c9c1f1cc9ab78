#pragma once
// Hands decoded pictures from a movie's worker to the main thread without a queue: three
// images rotate between the worker (drawing), the slot (newest finished) and the view
// (showing). A picture the view had no time to show is overwritten by the next one, so a slow
// view costs no memory and never falls behind.
#include <QImage>
#include <QRectF>
#include <QSize>
#include <cstdint>
#include <mutex>

namespace gw {

class FrameSlot {
 public:
  // Worker thread: the image to draw the next picture into, `size` big, reused from frame to
  // frame (allocated again only when the size changes).
  QImage& backBuffer(QSize size);
  // Worker thread: makes the back buffer the newest picture. Returns its sequence number.
  // `position` goes with it (a file's picture: its place in the file, ms; -1 for none), and
  // so does the part of the stream's picture it shows (fractions of the whole picture: a
  // zoomed view's picture is only the part on the screen).
  std::uint64_t publish(std::int64_t position = -1, QRectF part = kWholePicture);
  static constexpr QRectF kWholePicture{0, 0, 1, 1};

  // Main thread: moves the newest picture, if one came since the last call, to the front.
  // Returns true if the front changed.
  bool takeNewest();
  // Main thread: the picture taken last (null before the first one).
  const QImage& front() const { return front_; }
  std::uint64_t frontSequence() const { return frontSequence_; }
  // Main thread: the part of the picture the front image shows (kWholePicture unless zoomed).
  const QRectF& frontPart() const { return frontPart_; }
  // Any thread: the position that came with the newest picture published (-1 before one).
  std::int64_t newestPosition() const;

  // Any thread: how many pictures were published, and how many of them were overwritten in
  // the slot before the main thread took them.
  std::uint64_t published() const;
  std::uint64_t overwritten() const;

  // Main thread: forget the pictures (the movie stopped or the view changed movies).
  void clear();

 private:
  QImage back_;                        // worker thread only
  QImage front_;                       // main thread only
  std::uint64_t frontSequence_ = 0;    // main thread only
  QRectF frontPart_ = kWholePicture;   // main thread only

  mutable std::mutex mutex_;           // guards the fields below
  QImage pending_;
  bool fresh_ = false;
  std::uint64_t pendingSequence_ = 0;
  std::int64_t pendingPosition_ = -1;
  QRectF pendingPart_ = kWholePicture;
  std::uint64_t overwritten_ = 0;
};

}  // namespace gw
