#pragma once
// The two windows the wall's toolbox opens besides itself: the snapshot window (the selected
// slot's picture) and the recording settings window, and the images of the two buttons that
// open them (their "clicked" image while the window is open).
//
// Both windows are made on first use, once per process: every wall of the process shares
// them, and they outlive a wall (a window that closes after its wall has gone touches
// nothing). They are freed as the application object ends, before Qt takes the windowing
// system down. What this object owns is one wall's link to them: the connections go with it.
//
// Main thread only. Owned by the wall controller (CamsViewController), whose snapshot and
// settings buttons, menu items and control panel call it.
#include "recording/SnapShotViewController.h"

#include <QObject>
#include <QPointer>

class QPushButton;

namespace gw {

class RecordConfig;

class SnapshotAndSettings : public QObject {
  Q_OBJECT
 public:
  ~SnapshotAndSettings() override;

  static SnapShotViewController* snapshotWindow();
  static RecordConfig* settingsWindow();

  // The wall's buttons that open the windows (the window loads).
  void setButtons(QPushButton* snapshot, QPushButton* settings);

  // Shows the snapshot window with a new picture of `slot`; `fromButton`: the wall's own button
  // or menu item (its button shows the clicked image until the window closes).
  void showSnapshot(int slot, bool fromButton);
  // Where this wall's slots' main streams are received, for its snapshots.
  void setMovieSource(SnapShotViewController::MovieSource source) { movieSource_ = std::move(source); }
  void showSettings();
  // The windows' windowClosing: the buttons get their regular images back.
  void snapshotClosed();
  void settingsClosed();

 private:
  SnapShotViewController::MovieSource movieSource_;
  QPointer<QPushButton> snapshotButton_;
  QPointer<QPushButton> settingsButton_;
};

}  // namespace gw
