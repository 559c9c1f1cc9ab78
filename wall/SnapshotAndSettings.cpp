#include "wall/SnapshotAndSettings.h"

#include "recording/RecordConfig.h"
#include "recording/SnapShotViewController.h"
#include "wall/ButtonImage.h"

#include <QCoreApplication>
#include <QPushButton>

namespace gw {

namespace {

// A window of the process: made on first use, freed as the application object ends (its post
// routines run before the widgets' machinery goes).
template <typename Window>
Window* processWindow(Window*& window, void (*free)()) {
  if (!window) {
    window = new Window;
    qAddPostRoutine(free);
  }
  return window;
}

SnapShotViewController* snapshot = nullptr;
RecordConfig* settings = nullptr;

void freeSnapshot() {
  delete snapshot;
  snapshot = nullptr;
}

void freeSettings() {
  delete settings;
  settings = nullptr;
}

}  // namespace

SnapShotViewController* SnapshotAndSettings::snapshotWindow() { return processWindow(snapshot, freeSnapshot); }

RecordConfig* SnapshotAndSettings::settingsWindow() { return processWindow(settings, freeSettings); }

void SnapshotAndSettings::setButtons(QPushButton* snapshotButton, QPushButton* settingsButton) {
  snapshotButton_ = snapshotButton;
  settingsButton_ = settingsButton;
}

SnapshotAndSettings::~SnapshotAndSettings() {
  // The window outlives the wall: it must not reach this wall's movies any more.
  if (snapshot) snapshot->setMovieSource({});
}

void SnapshotAndSettings::showSnapshot(int slot, bool fromButton) {
  if (fromButton) setButtonImage(snapshotButton_, "snapshot_Clicked.png");
  SnapShotViewController* snap = snapshotWindow();
  // The window outlives the wall; the connection goes with the wall.
  connect(snap, &SnapShotViewController::windowClosing, this, &SnapshotAndSettings::snapshotClosed,
          Qt::UniqueConnection);
  snap->setMovieSource(movieSource_);
  snap->doShowWindow();
  snap->getSnapShot(slot);
}

void SnapshotAndSettings::snapshotClosed() { setButtonImage(snapshotButton_, "SnapShot_regular.png"); }

void SnapshotAndSettings::showSettings() {
  RecordConfig* config = settingsWindow();
  setButtonImage(settingsButton_, "settings_Clicked.png");
  connect(config, &RecordConfig::windowClosing, this, &SnapshotAndSettings::settingsClosed, Qt::UniqueConnection);
  config->doShowWindow();
}

void SnapshotAndSettings::settingsClosed() { setButtonImage(settingsButton_, "settings_regular.png"); }

}  // namespace gw
