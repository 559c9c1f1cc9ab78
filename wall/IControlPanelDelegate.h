#pragma once
#include "wall/WallLayout.h"

namespace gw {

// What the control panel asks of the wall; each acts on the wall's selected slot.
class IControlPanelDelegate {
 public:
  virtual ~IControlPanelDelegate() = default;
  virtual WallLayout getDisplayMode() const = 0;
  virtual void showNineCams() = 0;
  virtual void showFourCams() = 0;
  virtual void showOneCam() = 0;
  virtual void onDisconnectAll() = 0;
  virtual void onConnectAll() = 0;
  virtual void onOpen() = 0;
  virtual void onSettings() = 0;
  virtual void onFullScreen() = 0;
  virtual void onStopAlarm() = 0;
  virtual void onAlarm() = 0;
  virtual void onSnapshot() {}  // a wall without snapshots ignores the button
  virtual void onSetVolume(float v) = 0;
  virtual void onStop() = 0;
  virtual void onStopRecord() = 0;
  virtual void onRecord() = 0;
  virtual bool onPlay() = 0;
};

}  // namespace gw
