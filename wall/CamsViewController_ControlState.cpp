// The enabled state and images of the wall's buttons and menu items, following the selected
// slot: not connected, connected, recording, alarm on.
#include "wall/CamsViewController.h"

#include "platform/Accessibility.h"
#include "platform/ResourceFolder.h"
#include "media/Movie.h"
#include "ui_CamViewScreen.h"

#include <QIcon>

namespace gw {

// Puts the wall's controls into one of a few fixed states, each written as a table of controls to
// switch on or off plus the button images that go with it. A table changes just the controls it
// lists, so states are laid over each other: mousePressed calls enableRecordButtons for a
// connected slot and then disableRecordMenu or disableAlarmMenu if it is recording or has its
// alarm on. In the opposite order the first table would undo the second. The table methods do
// nothing while ui_ is null.
void CamsViewController::applyStates(std::initializer_list<std::pair<QObject*, Change>> changes) {
  // Buttons, sliders and menu items all carry the "enabled" property.
  for (const auto& [control, change] : changes) control->setProperty("enabled", change == Change::Enable);
}

void CamsViewController::setButtonImage(QPushButton* button, const char* image) {
  // showRecordConfig and closeRecordConfigWindow pass nullptr when there is no ui_.
  if (!button) return;
  button->setIcon(QIcon(resourceImage(image)));
  button->setProperty("imageName", QString::fromLatin1(image));
  // The "_Clicked" images are the wall's look of a button that is on (the armed alarm, the
  // current layout); a screen reader hears it as checked.
  setShownOn(button, QByteArray(image).contains("_Clicked"));
}

void CamsViewController::disableAllButtons() {
  if (!ui_) return;
  const auto D = Change::Disable;
  auto& u = *ui_;
  applyStates({{u.btnConnect, D}, {u.connectMenu, D}, {u.btnStop, D}, {u.disConnectMenu, D},
               {u.btnRecord, D}, {u.recordMenu, D}, {u.recordAllMenu, D}, {u.volumeSlider, D},
               {u.btnSnapShot, D}, {u.snapShotMenu, D}, {u.btnAlarm, D}, {u.enableAlarmMenu, D},
               {u.disableAlarmMenu, D}, {u.enableAlarmAllMenu, D}, {u.disableAlarmAllMenu, D}});
  // The regular images also take off the checked mark, because setButtonImage derives it from the
  // file name.
  setButtonImage(u.btnRecord, "record_regular.png");
  setButtonImage(u.btnAlarm, "Alarm_regular.png");
  setButtonImage(u.btnConnect, "play_regular.png");
}

// State of a slot that can be connected. recordAllMenu is not in the table and keeps its state;
// disConnectAll switches it off itself.
void CamsViewController::enableConnectButtons() {
  if (!ui_) return;
  const auto E = Change::Enable, D = Change::Disable;
  auto& u = *ui_;
  applyStates({{u.btnConnect, E}, {u.connectMenu, E}, {u.btnStop, D}, {u.disConnectMenu, D},
               {u.btnRecord, D}, {u.recordMenu, D}, {u.stopRecordMenu, D}, {u.volumeSlider, D},
               {u.btnSnapShot, D}, {u.snapShotMenu, D}, {u.btnAlarm, D}, {u.enableAlarmMenu, D},
               {u.disableAlarmMenu, D}, {u.enableAlarmAllMenu, D}, {u.disableAlarmAllMenu, D}});
  setButtonImage(u.btnRecord, "record_regular.png");
  setButtonImage(u.btnAlarm, "Alarm_regular.png");
  setButtonImage(u.btnConnect, "play_regular.png");
}

// Starts from a connected slot that neither records nor has its alarm on, so callers add those two
// states afterwards.
void CamsViewController::enableRecordButtons() {
  if (!ui_) return;
  const auto E = Change::Enable, D = Change::Disable;
  auto& u = *ui_;
  applyStates({{u.btnConnect, D}, {u.connectMenu, D}, {u.btnStop, E}, {u.disConnectMenu, E},
               {u.btnRecord, E}, {u.recordMenu, E}, {u.stopRecordMenu, D}, {u.recordAllMenu, E},
               {u.volumeSlider, E}, {u.btnSnapShot, E}, {u.snapShotMenu, E}, {u.btnAlarm, E},
               {u.enableAlarmMenu, E}, {u.disableAlarmMenu, D}, {u.enableAlarmAllMenu, E},
               {u.disableAlarmAllMenu, D}});
  // The connect button is disabled here, yet its "_Clicked" image shows it as on: the slot is
  // connected.
  setButtonImage(u.btnConnect, "play_Clicked.png");
  setButtonImage(u.btnRecord, "record_regular.png");
  setVolumeToControl();
}

void CamsViewController::enableRecordMenu() {
  if (!ui_) return;
  const auto E = Change::Enable, D = Change::Disable;
  auto& u = *ui_;
  applyStates({{u.btnRecord, E}, {u.recordMenu, E}, {u.stopRecordMenu, D}, {u.recordAllMenu, E}});
  setButtonImage(u.btnRecord, "record_regular.png");
}

// btnRecord is left alone, since startRecord accepts the button even while the slot records.
void CamsViewController::disableRecordMenu() {
  if (!ui_) return;
  applyStates({{ui_->recordMenu, Change::Disable}, {ui_->stopRecordMenu, Change::Enable}});
}

void CamsViewController::enableAlarmMenu() {
  if (!ui_) return;
  const auto E = Change::Enable, D = Change::Disable;
  auto& u = *ui_;
  applyStates({{u.btnAlarm, E}, {u.enableAlarmMenu, E}, {u.disableAlarmMenu, D}, {u.enableAlarmAllMenu, E}});
  setButtonImage(u.btnAlarm, "Alarm_regular.png");
}

// btnAlarm keeps its enabled state: its click handler switches the alarm off when it is on.
void CamsViewController::disableAlarmMenu() {
  if (!ui_) return;
  applyStates({{ui_->enableAlarmMenu, Change::Disable}, {ui_->disableAlarmMenu, Change::Enable}});
  setButtonImage(ui_->btnAlarm, "Alarm_Clicked.png");
}

}  // namespace gw

namespace gw {
QString CamsViewController::resourceImage(const char* name) { return resourcePath(QString::fromLatin1(name)); }
}  // namespace gw
