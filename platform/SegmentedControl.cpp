/*
 * Builds a row of checkable buttons whose exclusive group holds the selection. Each button's group
 * id is its position, so indexes pass straight to the group. Clicks, real or from clickSegment,
 * come out as segmentClicked, while setSelectedSegment changes the selection without that signal.
 */
#include "platform/SegmentedControl.h"

#include "platform/Accessibility.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>

namespace gw {

SegmentedControl::SegmentedControl(QWidget* parent) : QWidget(parent), group_(new QButtonGroup(this)) {
  group_->setExclusive(true);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  connect(group_, &QButtonGroup::idClicked, this, &SegmentedControl::segmentClicked);
  setSegments({tr("Record"), tr("Stop")}, {tr("Start"), tr("Stop")});
}

void SegmentedControl::setSegments(const QStringList& labels, const QStringList& toolTips) {
  // buttons() returns a copy of the list, so removing during the loop is fine.
  for (QAbstractButton* b : group_->buttons()) {
    group_->removeButton(b);
    delete b;
  }
  for (int i = 0; i < labels.size(); ++i) {
    auto* b = new QPushButton(labels[i], this);
    b->setCheckable(true);
    // value() yields an empty tip when toolTips is shorter than labels.
    b->setToolTip(toolTips.value(i));
    b->setAccessibleName(withoutMnemonic(labels[i]));
    group_->addButton(b, i);
    layout()->addWidget(b);
  }
  // The last segment starts selected: index 1 of two.
  if (!group_->buttons().isEmpty()) group_->button(group_->buttons().size() - 1)->setChecked(true);
}

// -1 when there are no segments.
int SegmentedControl::selectedSegment() const { return group_->checkedId(); }

void SegmentedControl::setSelectedSegment(int index) {
  if (QAbstractButton* b = group_->button(index)) b->setChecked(true);
}

int SegmentedControl::segmentCount() const { return int(group_->buttons().size()); }

void SegmentedControl::clickSegment(int index) {
  if (QAbstractButton* b = group_->button(index)) b->click();
}

}  // namespace gw
