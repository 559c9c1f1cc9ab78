#pragma once
// A camera's motion alarm settings as the settings store keeps them per slot: where motion
// comes from ("MotionSourceCam"), how sensitive motion in the picture is
// ("MotionSensitivityCam") and the areas of the picture it ignores ("MotionMaskCam").
// Whatever a hand-edited file holds reads as something sound: an unknown source as automatic,
// an unknown sensitivity as medium, a mask that is not one as no mask.
#include <QString>

#include <array>

namespace gw {

enum class MotionSourceChoice { Automatic, Stream, Onvif, Picture };
enum class MotionSensitivity { Low, Medium, High };

MotionSourceChoice motionSourceChoiceFrom(const QString& stored);
QString motionSourceChoiceText(MotionSourceChoice choice);  // "", "stream", "onvif", "picture"
MotionSensitivity motionSensitivityFrom(const QString& stored);
QString motionSensitivityText(MotionSensitivity sensitivity);  // "low", "medium", "high"

// Cells of the picture that motion in the picture ignores: a grid of kColumns × kRows over
// the whole picture, whatever its size. Stored as kRows groups of eight hex digits, one bit per
// cell (the leftmost cell the highest bit); empty when no cell is ignored.
class MotionMask {
 public:
  static constexpr int kColumns = 32;
  static constexpr int kRows = 18;

  bool ignored(int column, int row) const;
  void setIgnored(int column, int row, bool ignore);
  bool isEmpty() const;
  int ignoredCount() const;
  void clear() { rows_.fill(0); }
  // Row r's cells as bits, the leftmost cell the highest.
  quint32 row(int r) const { return r >= 0 && r < kRows ? rows_[size_t(r)] : 0; }

  QString text() const;
  static MotionMask fromText(const QString& stored);

  bool operator==(const MotionMask&) const = default;

 private:
  std::array<quint32, kRows> rows_{};
};

// The stored settings of slot n, read.
MotionSourceChoice motionSourceChoiceForCamIndex(int n);
MotionSensitivity motionSensitivityForCamIndex(int n);
MotionMask motionMaskForCamIndex(int n);

}  // namespace gw
