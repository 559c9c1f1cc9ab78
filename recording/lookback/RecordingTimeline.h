#pragma once
// A day of one camera's recordings as a line of time: a bar for each recording (alarm
// recordings in their own colour, damaged ones grey, one still being written lighter at its
// end), a mark for each motion event, the two marks of a clip to export, and the moment shown.
// A click picks a moment; the wheel and zoomIn/zoomOut show less or more of the day.
//
// For a screen reader it is a slider whose value is the moment shown, with the recordings as
// a list of items that say their file and times (RecordingTimelineAccessible.cpp).
#include <QAccessibleInterface>
#include <QDate>
#include <QWidget>
#include <vector>

#include "recording/lookback/RecordingCatalog.h"

namespace gw {

class RecordingTimeline : public QWidget {
  Q_OBJECT

 public:
  explicit RecordingTimeline(QWidget* parent = nullptr);
  ~RecordingTimeline() override;

  void setDay(QDate day);  // the local day shown, whole
  QDate day() const { return day_; }
  qint64 dayStartMs() const;
  qint64 dayEndMs() const;

  // The recordings of the day (others are ignored) and the motion events' times.
  void setRecordings(const std::vector<Recording>& recordings);
  const std::vector<Recording>& recordings() const { return recordings_; }
  void setMotionEvents(std::vector<qint64> times);
  const std::vector<qint64>& motionEvents() const { return motion_; }
  // The moment shown, ms since the epoch; -1 for none.
  void setPosition(qint64 wallMs);
  qint64 position() const { return position_; }
  // A clip's marks (-1: not set).
  void setMarks(qint64 from, qint64 to);
  qint64 markFrom() const { return markFrom_; }
  qint64 markTo() const { return markTo_; }

  void zoomIn();
  void zoomOut();
  qint64 visibleFrom() const { return from_; }
  qint64 visibleTo() const { return to_; }

  // Where a moment is drawn and which moment a column shows.
  int xAt(qint64 wallMs) const;
  qint64 timeAt(int x) const;

  // How a moment and a recording read ("03:12:45"; "Door-3.mpg, 03:00:05 to 03:05:10, alarm
  // recording").
  static QString timeText(qint64 wallMs);
  static QString describe(const Recording& recording);

  // For its accessible interface: the recordings' items (made once per list of recordings, and
  // owned by Qt's accessibility cache), and a moment picked as by a click.
  QAccessibleInterface* recordingItem(int index) const;
  void pick(qint64 wallMs) { emit timeClicked(wallMs); }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  void timeClicked(qint64 wallMs);
  void changed();  // what it shows changed (for a screen reader)

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void zoomAround(qint64 centre, double factor);
  QRect lane(int index) const;  // 0: the hours, 1: the recordings, 2: the motion events

  QDate day_;
  qint64 from_ = 0;  // the part of the day shown
  qint64 to_ = 0;
  std::vector<Recording> recordings_;
  std::vector<qint64> motion_;
  qint64 position_ = -1;
  qint64 markFrom_ = -1;
  qint64 markTo_ = -1;
  mutable std::vector<unsigned> items_;  // QAccessible::Id of each recording's item
  void dropRecordingItems() const;
};

// Makes the timeline readable by screen readers; once, after the application object exists.
void installTimelineAccessibility();

}  // namespace gw
