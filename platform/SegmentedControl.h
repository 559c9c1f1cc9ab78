#pragma once
// A control of two (or more) segments, exactly one of them selected, like a pair of
// radio buttons drawn as one bar.
#include <QWidget>

class QButtonGroup;

namespace gw {

class SegmentedControl : public QWidget {
  Q_OBJECT
 public:
  explicit SegmentedControl(QWidget* parent = nullptr);
  void setSegments(const QStringList& labels, const QStringList& toolTips);
  int selectedSegment() const;
  void setSelectedSegment(int index);
  int segmentCount() const;
  // Selects and announces a segment as a user's click would (for keyboard shortcuts and tests).
  void clickSegment(int index);

 signals:
  void segmentClicked(int index);

 private:
  QButtonGroup* group_;
};

}  // namespace gw
