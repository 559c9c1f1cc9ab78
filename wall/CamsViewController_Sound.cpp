// Mute and volume of the slots' movies.
#include "wall/CamsViewController.h"

#include "media/Movie.h"
#include "ui_CamViewScreen.h"

#include <cmath>

namespace gw {

namespace {
// The slider runs from 0 to 100; movies take a volume from 0.0 to 1.0.
float sliderToVolume(int value) { return float(value) / 100.0f; }
int volumeToSlider(float volume) { return int(std::lround(volume * 100.0f)); }
}  // namespace

void CamsViewController::mute() {
  isMute_ = !isMute_;
  if (ui_) ui_->muteMenu->setChecked(isMute_);
  for (auto& d : cameras_)
    if (d && d->movie()) d->movie()->setMuted(isMute_);
}

void CamsViewController::setVolume() {
  CameraDescriptor* d = selectedDescriptor();
  if (d && d->movie() && ui_) d->movie()->setVolume(sliderToVolume(ui_->volumeSlider->value()));
}

void CamsViewController::onSetVolume(float v) {
  CameraDescriptor* d = selectedDescriptor();
  if (d && d->movie()) d->movie()->setVolume(v);
}

void CamsViewController::setVolumeToControl() {
  CameraDescriptor* d = selectedDescriptor();
  if (d && d->movie() && ui_) {
    const QSignalBlocker quiet(ui_->volumeSlider);  // showing the value is not a change
    ui_->volumeSlider->setValue(volumeToSlider(d->movie()->volume()));
  }
}

}  // namespace gw
