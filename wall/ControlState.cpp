/*
 * Turns wall events into enabled flags and image names for a fixed set of controls. Each named
 * state lists control and change pairs for apply(), which writes the model and then the bound
 * widget, and setImage() does the same for pictures. showTile() picks the states that fit the
 * selected tile. The states are partial lists laid over one another, so the order of calls decides
 * the result.
 */
#include "wall/ControlState.h"

#include "wall/ButtonImage.h"

#include <QObject>
#include <QPushButton>
#include <QVariant>

namespace gw {

// Binding null detaches the control and keeps its model values. A real widget overwrites them: a
// missing property reads as an invalid QVariant, so an item without "imageName" gets an empty
// image.
void ControlState::bind(Control control, QObject* widget) {
  widgets_[size_t(control)] = widget;
  if (!widget) return;
  enabled_[size_t(control)] = widget->property("enabled").toBool();
  images_[size_t(control)] = widget->property("imageName").toString();
}

void ControlState::apply(std::initializer_list<std::pair<Control, Change>> changes) {
  for (const auto& [control, change] : changes) {
    const bool on = change == Change::Enable;
    enabled_[size_t(control)] = on;
    // Buttons, sliders and menu items all carry the "enabled" property.
    if (QObject* w = widgets_[size_t(control)]) w->setProperty("enabled", on);
  }
}

void ControlState::setImage(Control button, const char* image) {
  images_[size_t(button)] = QString::fromLatin1(image);
  // The cast gives null for an unbound control or one that is not a QPushButton; the model already
  // has the name either way.
  setButtonImage(qobject_cast<QPushButton*>(widgets_[size_t(button)]), image);
}

void ControlState::showTile(const Tile& tile) {
  if (!tile.named) {
    disableAllButtons();
  } else if (tile.connected) {
    // This has to come first: it offers starting a recording and switching the alarm on, and the
    // two calls below flip those pairs. A tile that records with its alarm off ends with
    // RecordMenu off, StopRecordMenu on, EnableAlarmMenu on and DisableAlarmMenu off.
    enableRecordButtons();
    if (tile.recording) disableRecordMenu();
    if (tile.alarmOn) disableAlarmMenu();
  } else {
    enableConnectButtons();
  }
}

using C = ControlState::Control;

void ControlState::disableAllButtons() {
  const auto D = Change::Disable;
  apply({{C::Connect, D}, {C::ConnectMenu, D}, {C::Stop, D}, {C::DisConnectMenu, D}, {C::Record, D},
         {C::RecordMenu, D}, {C::RecordAllMenu, D}, {C::VolumeSlider, D}, {C::SnapShot, D}, {C::SnapShotMenu, D},
         {C::Alarm, D}, {C::EnableAlarmMenu, D}, {C::DisableAlarmMenu, D}, {C::EnableAlarmAllMenu, D},
         {C::DisableAlarmAllMenu, D}});
  setImage(C::Record, "record_regular.png");
  setImage(C::Alarm, "Alarm_regular.png");
  setImage(C::Connect, "play_regular.png");
}

void ControlState::enableConnectButtons() {
  const auto E = Change::Enable, D = Change::Disable;
  // RecordAllMenu is not in this list, unlike in disableAllButtons(), so it keeps the state it
  // had.
  apply({{C::Connect, E}, {C::ConnectMenu, E}, {C::Stop, D}, {C::DisConnectMenu, D}, {C::Record, D},
         {C::RecordMenu, D}, {C::StopRecordMenu, D}, {C::VolumeSlider, D}, {C::SnapShot, D}, {C::SnapShotMenu, D},
         {C::Alarm, D}, {C::EnableAlarmMenu, D}, {C::DisableAlarmMenu, D}, {C::EnableAlarmAllMenu, D},
         {C::DisableAlarmAllMenu, D}});
  setImage(C::Record, "record_regular.png");
  setImage(C::Alarm, "Alarm_regular.png");
  setImage(C::Connect, "play_regular.png");
}

void ControlState::enableRecordButtons() {
  const auto E = Change::Enable, D = Change::Disable;
  apply({{C::Connect, D}, {C::ConnectMenu, D}, {C::Stop, E}, {C::DisConnectMenu, E}, {C::Record, E},
         {C::RecordMenu, E}, {C::StopRecordMenu, D}, {C::RecordAllMenu, E}, {C::VolumeSlider, E}, {C::SnapShot, E},
         {C::SnapShotMenu, E}, {C::Alarm, E}, {C::EnableAlarmMenu, E}, {C::DisableAlarmMenu, D},
         {C::EnableAlarmAllMenu, E}, {C::DisableAlarmAllMenu, D}});
  setImage(C::Connect, "play_Clicked.png");
  setImage(C::Record, "record_regular.png");
  // Within showTile() this runs before the record and alarm menus are flipped, so the hook still
  // sees RecordMenu enabled for a recording tile. Calling an empty std::function would throw,
  // hence the test.
  if (recordButtonsEnabled_) recordButtonsEnabled_();
}

void ControlState::enableRecordMenu() {
  const auto E = Change::Enable, D = Change::Disable;
  apply({{C::Record, E}, {C::RecordMenu, E}, {C::StopRecordMenu, D}, {C::RecordAllMenu, E}});
  setImage(C::Record, "record_regular.png");
}

void ControlState::disableRecordMenu() { apply({{C::RecordMenu, Change::Disable}, {C::StopRecordMenu, Change::Enable}}); }

void ControlState::enableAlarmMenu() {
  const auto E = Change::Enable, D = Change::Disable;
  apply({{C::Alarm, E}, {C::EnableAlarmMenu, E}, {C::DisableAlarmMenu, D}, {C::EnableAlarmAllMenu, E}});
  setImage(C::Alarm, "Alarm_regular.png");
}

void ControlState::disableAlarmMenu() {
  apply({{C::EnableAlarmMenu, Change::Disable}, {C::DisableAlarmMenu, Change::Enable}});
  setImage(C::Alarm, "Alarm_Clicked.png");
}

void ControlState::allConnected() {
  apply({{C::ConnectAllMenu, Change::Disable}, {C::RecordAllMenu, Change::Enable}, {C::DisConnectAllMenu, Change::Enable}});
}

void ControlState::allDisconnected() {
  apply({{C::ConnectAllMenu, Change::Enable}, {C::RecordAllMenu, Change::Disable}, {C::DisConnectAllMenu, Change::Disable}});
}

void ControlState::allRecording() { apply({{C::RecordAllMenu, Change::Disable}, {C::StopRecordAllMenu, Change::Enable}}); }

void ControlState::allStopped() { apply({{C::RecordAllMenu, Change::Enable}, {C::StopRecordAllMenu, Change::Disable}}); }

void ControlState::offerConnectAll() { apply({{C::ConnectAllMenu, Change::Enable}}); }

}  // namespace gw
