/*
 * Paints a day of recordings, motion times and clip marks as a strip, and turns clicks and wheel
 * turns back into moments. setDay makes the visible range from_ to to_ the whole day and
 * zoomAround alone changes it afterwards; xAt and timeAt convert between moments and columns over
 * that range for painting and mouse input alike. setRecordings filters against the day set at that
 * time, so setDay has to come first. A click only emits timeClicked; the position line moves when
 * setPosition is called.
 */
#include "recording/lookback/RecordingTimeline.h"

#include <QAccessible>
#include <QDateTime>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>

#include "platform/DisplayText.h"

namespace gw {
namespace {

constexpr qint64 kMinute = 60000;
constexpr qint64 kHour = 60 * kMinute;
constexpr qint64 kShortestSpan = 5 * kMinute;  // zoomed in as far as it goes

const QColor kBackground(32, 34, 38);
const QColor kRecording(58, 123, 213);
const QColor kAlarm(224, 128, 32);
const QColor kDamaged(110, 110, 110);
const QColor kMotion(230, 60, 60);
const QColor kMarks(240, 210, 60, 90);
const QColor kPosition(255, 255, 255);

// Hour lines at a step that leaves room for their labels.
qint64 tickStep(qint64 span, int width) {
  // The first step that is at least 60 pixels wide wins: for 24 hours on 720 pixels one hour is 30
  // pixels and two hours are 60, so the lines stand two hours apart.
  for (qint64 step : {kMinute, 5 * kMinute, 10 * kMinute, 30 * kMinute, kHour, 2 * kHour, 3 * kHour, 6 * kHour})
    if (double(width) * double(step) / double(std::max<qint64>(span, 1)) >= 60) return step;
  return 6 * kHour;
}

}  // namespace

RecordingTimeline::RecordingTimeline(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleName(tr("Timeline"));
  setToolTip(tr("The day's recordings (alarm recordings orange) and motion events (red); click to play from "
                "that moment, the wheel zooms"));
  // paintEvent fills the whole rectangle itself, so Qt need not clear it first; a paint that left
  // pixels untouched would show old content there.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setDay(QDate::currentDate());
}

// The items live in Qt's accessibility cache, not in this widget, so they have to be removed here
// while items_ still holds their ids.
RecordingTimeline::~RecordingTimeline() { dropRecordingItems(); }

QSize RecordingTimeline::sizeHint() const { return {720, 72}; }
QSize RecordingTimeline::minimumSizeHint() const { return {240, 60}; }

qint64 RecordingTimeline::dayStartMs() const { return QDateTime(day_, QTime(0, 0)).toMSecsSinceEpoch(); }
// Taken from the next local midnight, not by adding 24 hours, so a day on which the clocks change
// comes out shorter or longer.
qint64 RecordingTimeline::dayEndMs() const { return QDateTime(day_.addDays(1), QTime(0, 0)).toMSecsSinceEpoch(); }

void RecordingTimeline::setDay(QDate day) {
  dropRecordingItems();
  day_ = day;
  from_ = dayStartMs();
  to_ = dayEndMs();
  update();
  emit changed();
}

void RecordingTimeline::setRecordings(const std::vector<Recording>& recordings) {
  // An item knows its recording only by index, so the items go before the list changes; a kept one
  // would describe whatever recording now has its number.
  dropRecordingItems();
  recordings_.clear();
  // Overlap with the day is enough: a recording from 23:58 to 00:03 is kept on both days. A
  // negative start is left out.
  for (const Recording& r : recordings)
    if (r.startMs >= 0 && r.startMs < dayEndMs() && r.endMs() > dayStartMs()) recordings_.push_back(r);
  std::sort(recordings_.begin(), recordings_.end(),
            [](const Recording& a, const Recording& b) { return a.startMs < b.startMs; });
  update();
  emit changed();
}

void RecordingTimeline::setMotionEvents(std::vector<qint64> times) {
  motion_ = std::move(times);
  update();
  emit changed();
}

void RecordingTimeline::setPosition(qint64 wallMs) {
  if (wallMs == position_) return;
  const int before = xAt(position_);
  position_ = wallMs;
  // Repaints only when the line moves to another column; with 24 hours on 720 pixels a column is
  // two minutes. The accessibility event below goes out for every change, in seconds into the day,
  // with 0 when there is no moment.
  if (xAt(position_) != before) update();
  QAccessibleValueChangeEvent event(this, QVariant::fromValue(position_ < 0 ? 0 : (position_ - dayStartMs()) / 1000));
  QAccessible::updateAccessibility(&event);
}

void RecordingTimeline::setMarks(qint64 from, qint64 to) {
  markFrom_ = from;
  markTo_ = to;
  update();
  emit changed();
}

// Zooms around the moment shown when it is in view, otherwise around the middle of the visible
// part.
void RecordingTimeline::zoomIn() { zoomAround(position_ >= from_ && position_ < to_ ? position_ : (from_ + to_) / 2, 0.5); }
void RecordingTimeline::zoomOut() { zoomAround(position_ >= from_ && position_ < to_ ? position_ : (from_ + to_) / 2, 2.0); }

void RecordingTimeline::zoomAround(qint64 centre, double factor) {
  const qint64 day = dayEndMs() - dayStartMs();
  const qint64 span = std::clamp<qint64>(qint64(double(to_ - from_) * factor), kShortestSpan, day);
  const double share = to_ > from_ ? double(centre - from_) / double(to_ - from_) : 0.5;
  // Keeps the centre in its column, then shifts the range to stay inside the day. With the whole
  // of a 24-hour day shown, a centre at 06:00 and factor 0.5, the share is 0.25 and the span 12
  // hours, so 03:00 to 15:00 is shown.
  from_ = std::clamp<qint64>(centre - qint64(share * double(span)), dayStartMs(), dayEndMs() - span);
  to_ = from_ + span;
  update();
}

int RecordingTimeline::xAt(qint64 wallMs) const {
  // -1 stands for no moment, but moments left of the visible part also give negative columns and
  // later ones give columns past the width, so callers clip the result.
  if (to_ <= from_ || wallMs < 0) return -1;
  return int(double(wallMs - from_) * double(width()) / double(to_ - from_));
}

qint64 RecordingTimeline::timeAt(int x) const {
  const int w = std::max(1, width());
  // Columns outside the widget count as its nearest edge, so the result stays within from_ and
  // to_.
  return from_ + qint64(double(std::clamp(x, 0, w)) * double(to_ - from_) / double(w));
}

// The lanes share the height with small gaps: at 72 pixels the hours take rows 0 to 17, the
// recordings 20 to 53 and the motion events 56 to 69.
QRect RecordingTimeline::lane(int index) const {
  const int h = height();
  const int hours = std::min(18, h / 4);
  const int motion = std::min(14, h / 5);
  switch (index) {
    case 0: return {0, 0, width(), hours};
    case 1: return {0, hours + 2, width(), h - hours - motion - 6};
    default: return {0, h - motion - 2, width(), motion};
  }
}

QString RecordingTimeline::timeText(qint64 wallMs) {
  return QDateTime::fromMSecsSinceEpoch(wallMs).time().toString(QStringLiteral("HH:mm:ss"));
}

// Times carry no date, so a recording over midnight reads like "23:58:00 to 00:03:00".
QString RecordingTimeline::describe(const Recording& r) {
  QString text = tr("%1, %2 to %3").arg(displayText(r.fileName), timeText(r.startMs), timeText(r.endMs()));
  if (r.alarm) text += tr(", alarm recording");
  if (r.damaged) text += tr(", damaged");
  if (r.growing) text += tr(", being recorded");
  return text;
}

void RecordingTimeline::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), kBackground);
  const QRect hours = lane(0), bars = lane(1), marks = lane(2);
  // Hours (or finer, zoomed in) with their labels.
  const qint64 step = tickStep(to_ - from_, width());
  const qint64 dayStart = dayStartMs();
  p.setPen(QColor(150, 150, 150));
  QFont small = font();
  small.setPointSizeF(std::max(6.0, small.pointSizeF() * 0.8));
  p.setFont(small);
  // Starts at the step at or before from_, counted from the day's start, so lines keep their times
  // while zooming: from 03:07 with five-minute steps the first is 03:05.
  for (qint64 t = dayStart + (from_ - dayStart) / step * step; t <= to_; t += step) {
    const int x = xAt(t);
    p.drawLine(x, hours.bottom() - 3, x, height());
    p.drawText(QRect(x + 2, hours.top(), 80, hours.height()), Qt::AlignLeft | Qt::AlignVCenter,
               QDateTime::fromMSecsSinceEpoch(t).time().toString(step < kHour ? "HH:mm" : "HH"));
  }
  // The clip's marks under everything else.
  if (markFrom_ >= 0 || markTo_ >= 0) {
    // With only one mark set, both ends fall on it and the band is a single column.
    const int a = xAt(markFrom_ >= 0 ? markFrom_ : markTo_), b = xAt(markTo_ >= 0 ? markTo_ : markFrom_);
    p.fillRect(QRect(QPoint(std::min(a, b), bars.top()), QPoint(std::max(a, b), marks.bottom())), kMarks);
    p.setPen(QColor(240, 210, 60));
    for (qint64 m : {markFrom_, markTo_})
      if (m >= 0) p.drawLine(xAt(m), bars.top(), xAt(m), marks.bottom());
  }
  for (const Recording& r : recordings_) {
    const int a = std::max(0, xAt(r.startMs)), b = std::min(width(), std::max(xAt(r.endMs()), a + 1));
    if (b < 0 || a > width()) continue;
    // Damage outranks alarm: a damaged alarm recording is drawn grey.
    const QColor colour = r.damaged ? kDamaged : r.alarm ? kAlarm : kRecording;
    const QRect bar(a, bars.top() + 2, b - a + 1, bars.height() - 4);
    p.fillRect(bar, colour);
    if (r.growing) p.fillRect(QRect(std::max(a, b - 4), bar.top(), std::min(4, b - a + 1), bar.height()), colour.lighter(160));
    if (r.damaged) {
      p.setPen(QColor(60, 60, 60));
      for (int x = a; x < b; x += 6) p.drawLine(x, bar.bottom(), x + bar.height() / 2, bar.top());
    }
  }
  p.setPen(kMotion);
  for (qint64 t : motion_) {
    if (t < from_ || t > to_) continue;
    const int x = xAt(t);
    p.drawLine(x, marks.top(), x, marks.bottom());
  }
  // Drawn after the bars and motion lines so that the moment shown stays visible over them.
  if (position_ >= from_ && position_ <= to_) {
    const int x = xAt(position_);
    p.fillRect(QRect(x - 1, hours.bottom(), 2, height() - hours.bottom()), kPosition);
  }
  if (hasFocus()) {
    p.setPen(QPen(palette().highlight().color(), 1));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}

void RecordingTimeline::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  setFocus(Qt::MouseFocusReason);
  emit timeClicked(timeAt(int(event->position().x())));
}

void RecordingTimeline::wheelEvent(QWheelEvent* event) {
  const int delta = event->angleDelta().y();
  if (delta == 0) return;
  // The moment under the pointer stays under it, except where the day's ends stop the shift. Each
  // event halves or doubles the span, however large its delta.
  zoomAround(timeAt(int(event->position().x())), delta > 0 ? 0.5 : 2.0);
}

}  // namespace gw
