#pragma once
// The state of the wall's own buttons and menu items that follow the selected slot and the
// wall's connections: which are enabled, and the images of the connect, record and alarm
// buttons (an image with "_Clicked" in it is the "on" look, which a screen reader hears as
// checked). The floating control panel keeps its own controls (ControlPanelController).
//
// It owns a plain model of those controls and the bindings to the widgets that show it: a
// change goes into the model and, when the control is bound, into its widget. So the state can
// be read and tested without a window; a widget bound later takes the model from its own state
// at that moment (what happens before the wall's window loads has nowhere to show).
//
// Each operation changes only the controls it names and leaves the others as they are, so what
// a control shows may depend on what came before (the "Stop Recording" item keeps its state
// when a slot without a camera is selected).
//
// Main thread only. Owned by the wall controller (CamsViewController), which binds the
// controls when its window loads and calls the operations from its selection, connection,
// recording and alarm code.
#include <QString>

#include <array>
#include <functional>
#include <initializer_list>
#include <utility>

class QObject;

namespace gw {

class ControlState {
 public:
  enum class Control {
    Connect,           // btnConnect
    ConnectMenu,       // connectMenu
    Stop,              // btnStop
    DisConnectMenu,    // disConnectMenu
    Record,            // btnRecord
    RecordMenu,        // recordMenu
    StopRecordMenu,    // stopRecordMenu
    RecordAllMenu,     // recordAllMenu
    StopRecordAllMenu, // stopRecordAllMenu
    ConnectAllMenu,    // connectAllMenu
    DisConnectAllMenu, // disConnectAllMenu
    VolumeSlider,      // volumeSlider
    SnapShot,          // btnSnapShot
    SnapShotMenu,      // snapShotMenu
    Alarm,             // btnAlarm
    EnableAlarmMenu,   // enableAlarmMenu
    DisableAlarmMenu,  // disableAlarmMenu
    EnableAlarmAllMenu,
    DisableAlarmAllMenu,
  };
  static constexpr int kControls = int(Control::DisableAlarmAllMenu) + 1;

  // What the selected tile is, as far as its controls care.
  struct Tile {
    bool named = false;      // its slot has a camera name
    bool connected = false;  // its live view plays (or waits for its password)
    bool recording = false;
    bool alarmOn = false;
  };

  // The widget (button, slider or menu item) shows the control from now on; the model takes
  // the widget's present state.
  void bind(Control control, QObject* widget);
  // Called at the end of enableRecordButtons: the wall sets the volume slider from the
  // selected slot's movie there.
  void setRecordButtonsEnabledHook(std::function<void()> hook) { recordButtonsEnabled_ = std::move(hook); }

  bool isEnabled(Control control) const { return enabled_[size_t(control)]; }
  // The image last given to the connect, record or alarm button; empty before any.
  const QString& image(Control control) const { return images_[size_t(control)]; }

  // The controls for the selected tile: nothing offered for a slot without a camera; connecting
  // for one that is not connected; the rest for a connected one, with stopping the recording
  // offered while it records and switching the alarm off while it is on.
  void showTile(const Tile& tile);

  // The named states (what the selection, connection, recording and alarm code ask for).
  void disableAllButtons();
  void enableConnectButtons();
  void enableRecordButtons();
  void enableRecordMenu();
  void disableRecordMenu();  // the slot records: its stop item is offered
  void enableAlarmMenu();
  void disableAlarmMenu();   // the slot's alarm is on: its switch-off item is offered

  // The commands for all slots: after connecting all, disconnecting all, recording all and
  // stopping all.
  void allConnected();
  void allDisconnected();
  void allRecording();
  void allStopped();
  // The wall's window has loaded: connecting all is offered.
  void offerConnectAll();

 private:
  enum class Change { Enable, Disable };
  void apply(std::initializer_list<std::pair<Control, Change>> changes);
  void setImage(Control button, const char* image);

  std::array<bool, kControls> enabled_{};
  std::array<QString, kControls> images_{};
  std::array<QObject*, kControls> widgets_{};  // the window's, which outlives the bindings' use
  std::function<void()> recordButtonsEnabled_;
};

}  // namespace gw
