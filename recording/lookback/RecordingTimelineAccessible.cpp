// The timeline as a screen reader sees it: a slider whose value is the moment shown (seconds
// into the day, read as "03:12:45"; setting it plays from there), whose children are the day's
// recordings, each an item that says its file, its times and whether it was an alarm recording.
#include <QAccessible>
#include <QAccessibleWidget>
#include <QDateTime>
#include <QPointer>

#include "recording/lookback/RecordingTimeline.h"

namespace gw {
namespace {

// One recording as a list item. It keeps just the timeline and an index and looks the recording up
// at each call, so it is valid only for the list it was made for; dropRecordingItems removes it
// when that list is replaced. The guarded pointer turns null when the widget is destroyed.
class RecordingItem : public QAccessibleInterface {
 public:
  RecordingItem(RecordingTimeline* timeline, int index) : timeline_(timeline), index_(index) {}

  // state, text and rect check this before they index the list, as a screen reader may still hold
  // an item after the list has shrunk.
  bool isValid() const override { return timeline_ && index_ < int(timeline_->recordings().size()); }
  // There is no QObject behind an item, which is why recordingItem registers it by id.
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return timeline_ ? timeline_->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(timeline_); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* focusChild() const override { return nullptr; }
  QAccessible::Role role() const override { return QAccessible::ListItem; }
  QAccessible::State state() const override {
    QAccessible::State s;
    s.readOnly = true;
    s.selectable = true;
    if (isValid()) {
      const Recording& r = timeline_->recordings()[std::size_t(index_)];
      // The end is exclusive, as in childAt. Where two recordings overlap in time, both can be
      // selected at once.
      s.selected = timeline_->position() >= r.startMs && timeline_->position() < r.endMs();
    }
    return s;
  }
  QString text(QAccessible::Text t) const override {
    if (!isValid() || t != QAccessible::Name) return {};
    return RecordingTimeline::describe(timeline_->recordings()[std::size_t(index_)]);
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!isValid()) return {};
    const Recording& r = timeline_->recordings()[std::size_t(index_)];
    // Clipped to the widget's sides and at least one pixel wide below, so that a very short
    // recording still has a place on the screen.
    const int a = std::max(0, timeline_->xAt(r.startMs)), b = std::min(timeline_->width(), timeline_->xAt(r.endMs()));
    return QRect(timeline_->mapToGlobal(QPoint(a, 0)), QSize(std::max(1, b - a), timeline_->height()));
  }

 private:
  QPointer<RecordingTimeline> timeline_;
  int index_;
};

class TimelineAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit TimelineAccessible(RecordingTimeline* timeline) : QAccessibleWidget(timeline, QAccessible::Slider) {}

  // The cast holds because timelineFactory creates this object only for a gw::RecordingTimeline.
  RecordingTimeline* timeline() const { return static_cast<RecordingTimeline*>(widget()); }

  void* interface_cast(QAccessible::InterfaceType type) override {
    // Qt asks here for the value interface. The cast to that base is needed because the result
    // travels as void* and the second base may sit at another address than the object.
    if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  QString text(QAccessible::Text t) const override {
    const RecordingTimeline* tl = timeline();
    switch (t) {
      case QAccessible::Value:
        return tl->position() < 0 ? QObject::tr("Nothing shown") : RecordingTimeline::timeText(tl->position());
      case QAccessible::Description:
        // tr fills %n with the number of recordings; the two arg calls then fill %1 and %2 in that
        // order.
        return QObject::tr("%n recording(s) and %1 motion event(s) on %2", nullptr, int(tl->recordings().size()))
            .arg(tl->motionEvents().size())
            .arg(QLocale().toString(tl->day(), QLocale::LongFormat));
      default: return QAccessibleWidget::text(t);
    }
  }

  int childCount() const override { return int(timeline()->recordings().size()); }
  QAccessibleInterface* child(int index) const override {
    return index >= 0 && index < childCount() ? timeline()->recordingItem(index) : nullptr;
  }
  // Comparing pointers works because recordingItem returns the same object for an index until the
  // items are dropped. Items not asked for before are created on the way.
  int indexOfChild(const QAccessibleInterface* child) const override {
    for (int i = 0; i < childCount(); ++i)
      if (timeline()->recordingItem(i) == child) return i;
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    const QPoint local = timeline()->mapFromGlobal(QPoint(x, y));
    const qint64 at = timeline()->timeAt(local.x());
    // Only the column counts, as an item spans the full height. The list is sorted by start, so
    // where recordings overlap the one that began first is returned.
    for (int i = 0; i < childCount(); ++i) {
      const Recording& r = timeline()->recordings()[std::size_t(i)];
      if (at >= r.startMs && at < r.endMs()) return child(i);
    }
    return nullptr;
  }

  QVariant currentValue() const override {
    const qint64 at = timeline()->position();
    // Seconds since the day's start: 03:12:45 is 11565 on a day without a clock change. No moment
    // gives 0, the same as midnight; the Value text tells the two apart.
    return at < 0 ? 0 : (at - timeline()->dayStartMs()) / 1000;
  }
  void setCurrentValue(const QVariant& value) override {
    // The reverse of currentValue, sent out as a click would be: 11565 becomes the day's start
    // plus 11,565,000 ms. The value read back changes only once setPosition is called.
    timeline()->pick(timeline()->dayStartMs() + value.toLongLong() * 1000);
  }
  // The last whole second of the day: 86399 for 24 hours, since the day's end already belongs to
  // the next day.
  QVariant maximumValue() const override { return (timeline()->dayEndMs() - timeline()->dayStartMs()) / 1000 - 1; }
  QVariant minimumValue() const override { return 0; }
  QVariant minimumStepSize() const override { return 5; }
};

QAccessibleInterface* timelineFactory(const QString& className, QObject* object) {
  // The name must match the class with its namespace, so renaming either means changing it here
  // too. Null leaves the object to other factories.
  if (className == QLatin1String("gw::RecordingTimeline") && object && object->isWidgetType())
    return new TimelineAccessible(static_cast<RecordingTimeline*>(object));
  return nullptr;
}

}  // namespace

QAccessibleInterface* RecordingTimeline::recordingItem(int index) const {
  if (index < 0 || index >= int(recordings_.size())) return nullptr;
  // The ids are laid out on first use, 0 meaning not made yet. A changed count is all this check
  // notices; a new list of the same length relies on setRecordings having dropped the items.
  if (items_.size() != recordings_.size()) {
    dropRecordingItems();
    items_.resize(recordings_.size(), 0);
  }
  // Registering hands the item to Qt's cache, which owns it from then on; only its id is kept
  // here.
  if (!items_[std::size_t(index)])
    items_[std::size_t(index)] =
        QAccessible::registerAccessibleInterface(new RecordingItem(const_cast<RecordingTimeline*>(this), index));
  return QAccessible::accessibleInterface(items_[std::size_t(index)]);
}

void RecordingTimeline::dropRecordingItems() const {
  // Deleting by id also destroys the item. This is const, with items_ mutable, because the const
  // recordingItem calls it.
  for (unsigned id : items_)
    if (id) QAccessible::deleteAccessibleInterface(id);
  items_.clear();
}

// Until this has run, a screen reader gets neither the slider's value nor the recordings as items.
// Further calls do nothing.
void installTimelineAccessibility() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  QAccessible::installFactory(timelineFactory);
}

}  // namespace gw
