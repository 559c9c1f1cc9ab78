#include "wall/WallRecording.h"

#include "media/Movie.h"
#include "media/PacketFeed.h"
#include "platform/DiagnosticLog.h"
#include "settings/CameraStore.h"
#include "settings/Common.h"
#include "settings/MotionSettings.h"
#include "settings/StreamAddress.h"
#include "settings/Utils.h"
#include "settings/WallSlots.h"
#include "wall/QTPlayerViewSubclass.h"

#include <QDesktopServices>
#include <QTimer>
#include <QNetworkAccessManager>
#include <QUrl>

namespace gw {

WallRecording::WallRecording(SlotTiles tiles, RecorderLauncher& launcher, FreeSpaceSource& freeSpace)
    : tiles_(std::move(tiles)), launcher_(launcher), freeSpace_(freeSpace), sources_(tiles_, *this) {
  connect(&sources_, &MotionSources::sourceShown, this, &WallRecording::showMotionSource);
  connect(&CameraStore::events(), &CameraStoreEvents::slotWritten, this, [this](int n) { sources_.cameraSettingsWritten(n); });
}

WallRecording::~WallRecording() = default;

void WallRecording::makeRecorder(int n, CameraDescriptor* d) {
  auto recorder = std::make_unique<Recorder>(n, *scheduler_, launcher_, freeSpace_);
  connect(recorder.get(), &Recorder::recordingStarted, this, [this, n] {
    showRecordingState(n);
    emit recordingStarted(n);
  });
  recorder->setFeedSource([this, n] { return recordingFeed(n); });
  connect(recorder.get(), &Recorder::recordingStopped, this, [this, n] {
    recordingMovies_[size_t(n - 1)].reset();  // a connection made for the recording goes with it
    showRecordingState(n);
    emit recordingStopped(n);
  });
  connect(recorder.get(), &Recorder::failureChanged, this, [this, n] { showRecordingState(n); });
  d->setRecorder(std::move(recorder));
}

void WallRecording::showRecordingState(int n) {
  CameraDescriptor* d = tiles_(n);
  if (!d || !d->camera() || !d->recorder()) return;
  const Recorder& r = *d->recorder();
  QTPlayerViewSubclass* view = d->camera();
  const QString failure = r.failure() != Recorder::Failure::None ? r.failureReason() : QString();
  view->setIsRecordingCam(r.isRecording());
  view->setRecordingFailure(failure);
  showTileToolTip(n, *d);
  d->refreshHolder();
  emit recordingStateShown(n);
  tellRecordingFailure(n);
}

// One message per kind of failure, not one per camera or per retry: nine cameras on a full
// disk say it once. A kind is told again only after every recorder has got over it.
void WallRecording::tellRecordingFailure(int n) {
  std::set<int> active;
  for (int slot = 1; slot <= kWallSlots; ++slot)
    if (CameraDescriptor* d = tiles_(slot); d && d->recorder() && d->recorder()->failure() != Recorder::Failure::None)
      active.insert(int(d->recorder()->failure()));
  std::erase_if(toldFailures_, [&](int kind) { return !active.count(kind); });
  CameraDescriptor* d = tiles_(n);
  const Recorder::Failure kind = d->recorder()->failure();
  if (kind == Recorder::Failure::None || toldFailures_.count(int(kind))) return;
  toldFailures_.insert(int(kind));
  QString text;
  switch (kind) {
    case Recorder::Failure::Folder: text = tr("Recordings cannot be written into the recording folder."); break;
    case Recorder::Failure::DiskFull: text = tr("The disk of the recording folder is full: recording has stopped."); break;
    case Recorder::Failure::Program: text = tr("The recorder program (ffmpeg) cannot be started."); break;
    case Recorder::Failure::LowSpace:
      text = tr("Recording has paused: the disk of the recording folder has less free space than the reserved space.");
      break;
    default: text = tr("Camera %1 (%2) cannot be recorded.").arg(n).arg(d->cameraName()); break;
  }
  ++alertsShown_;
  if (alert_) alert_->close();
  auto* box = new QMessageBox(QMessageBox::Warning, tr("Recording failed"), text, QMessageBox::Ok, dialogParent_.data());
  // Retrying mends the other failures; a camera without picture records only in another format.
  box->setInformativeText(d->recorder()->pictureMissing()
                              ? d->recorder()->failureReason()
                              : d->recorder()->failureReason() + QLatin1Char('\n') +
                                    tr("Gridwatch keeps trying and says when it records again on the camera's tile."));
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::NonModal);
  box->setAccessibleName(tr("Recording failed"));
  alert_ = box;
  box->show();  // not modal: the wall goes on
  emit recordingFailureTold(n, text + QLatin1Char(' ') + d->recorder()->failureReason());
}

std::shared_ptr<Movie> WallRecording::mainStreamMovie(int n, bool makeOne) {
  CameraDescriptor* d = tiles_(n);
  if (!d || n < 1 || n > kWallSlots) return nullptr;
  const StreamAddress main = streamAddressForCamIndex(n);
  const QUrl url(main.url);
  if (url.isEmpty()) return nullptr;
  const auto plays = [&](const std::shared_ptr<Movie>& m) {
    return m && m->url() == url && m->state() != Movie::State::Stopped;
  };
  // One connection serves the tile, the recording and the snapshot.
  if (plays(d->movie())) return d->movie();
  if (const std::shared_ptr<Movie>& held = recordingMovies_[size_t(n - 1)]; plays(held)) return held;
  if (!makeOne) return nullptr;
  MovieOptions options;
  if (main.hasCredentials()) {
    options.access.userName = main.userName.toStdString();
    options.access.password = main.password.toStdString();
  }
  return Movie::movieWithURL(url, options);
}

std::shared_ptr<PacketFeed> WallRecording::recordingFeed(int n) {
  CameraDescriptor* d = tiles_(n);
  if (!d || n < 1 || n > kWallSlots) return nullptr;
  std::shared_ptr<Movie>& held = recordingMovies_[size_t(n - 1)];
  std::shared_ptr<Movie> movie = mainStreamMovie(n, true);
  // Received for the recording alone: no tile shows this camera's main stream.
  if (movie && movie != d->movie() && movie != held) logf("camera position:%d is received for its recording", n);
  held = std::move(movie);
  return held ? held->packetFeed() : nullptr;
}

void WallRecording::keepSecondsBeforeAlarm(int n) {
  CameraDescriptor* d = tiles_(n);
  if (!d || !d->camera() || !d->movie()) return;
  const bool armed = d->camera()->isAlarmCam();
  const bool main = d->movie()->url() == QUrl(streamAddressForCamIndex(n).url);
  const int seconds = armed && main ? Common::getPreAlarmSeconds() : 0;
  d->movie()->packetFeed()->setPreRoll(std::chrono::seconds(seconds), kPreAlarmBytes);
}

void WallRecording::tileMovieChanged(int n) {
  sources_.tileMovieChanged(n);
  keepSecondsBeforeAlarm(n);
  CameraDescriptor* d = tiles_(n);
  if (!d || !d->recorder() || !d->recorder()->isRecording() || n < 1 || n > kWallSlots) return;
  // The movie the recording takes its packets from stopped, or the tile's movie is now the
  // main stream: the recording goes on in the next file from the right one, without a gap.
  const std::shared_ptr<Movie>& held = recordingMovies_[size_t(n - 1)];
  const bool heldStopped = !held || held->state() == Movie::State::Stopped;
  if (heldStopped) d->recorder()->feedChanged();
}

RecordingFileObserver* WallRecording::observer(int n) const {
  CameraDescriptor* d = tiles_(n);
  return d && d->recorder() ? d->recorder()->observer() : nullptr;
}

void WallRecording::startRecording(int n) {
  CameraDescriptor* d = tiles_(n);
  if (!d || !d->movie() || !d->camera() || !d->recorder()) return;
  d->recorder()->start();
}

void WallRecording::stopRecording(int n) {
  if (CameraDescriptor* d = tiles_(n); d && d->recorder()) d->recorder()->stop();
}

void WallRecording::startAlarmRecording(int n) {
  CameraDescriptor* d = tiles_(n);
  if (!d || !d->movie() || !d->camera() || !d->recorder()) return;
  d->recorder()->startAlarm();  // already recording: it goes on
  emit alarmRecordingStarted(n);
}

// At the program's end the recorders are asked to end and given a moment to write the rest of
// their files: a process killed outright would lose the last seconds of every recording.
void WallRecording::finishAll() {
  for (int n = 1; n <= kWallSlots; ++n) stopRecording(n);
  for (int n = 1; n <= kWallSlots; ++n)
    if (CameraDescriptor* d = tiles_(n); d && d->recorder()) d->recorder()->finish(3000);
}

WallRecording::MotionChoice WallRecording::motionSourceFor(int n) {
  switch (motionSourceChoiceForCamIndex(n)) {
    case MotionSourceChoice::Stream: return {MotionSource::Stream, false};
    case MotionSourceChoice::Onvif: return {MotionSource::Onvif, false};
    case MotionSourceChoice::Picture: return {MotionSource::Picture, false};
    case MotionSourceChoice::Automatic: break;
  }
  if (!Common::getOnvifURLForCamIndex(n).trimmed().isEmpty()) return {MotionSource::Onvif, true};
  // The maker's cameras play their default stream and serve the motion stream beside it.
  if (Common::getStreamURLForCamIndex(n).trimmed().isEmpty()) return {MotionSource::Stream, true};
  return {MotionSource::Picture, true};
}

MotionSource WallRecording::motionSource(int n) const {
  return n >= 1 && n <= kWallSlots ? (sources_.isOn(n) ? sources_.source(n) : alarmSource_[size_t(n - 1)].source) : MotionSource::Stream;
}

QString WallRecording::noMotionSource(int n) const { return sources_.noSourceReason(n); }

bool WallRecording::enableAlarm(int n) {
  CameraDescriptor* d = tiles_(n);
  if (!d || !d->camera()) return false;
  d->camera()->setIsAlarmCam(true);
  keepSecondsBeforeAlarm(n);
  alarmTroubleChanged(n, {});  // a new switch-on is told its trouble afresh
  emit recordingStateShown(n);
  const MotionChoice choice = motionSourceFor(n);
  alarmSource_[size_t(n - 1)] = choice;
  if (choice.source != MotionSource::Stream) {
    if (d->mdClient()) d->mdClient()->close();
    sources_.start(n, choice.source, choice.automatic);
    showMotionSource(n);
    return true;
  }
  sources_.stop(n);
  if (!d->mdClient()) {
    if (!network_) network_ = new QNetworkAccessManager(this);
    d->setMdClient(std::make_shared<MotionDetectionClient>(network_, scheduler_));
  }
  std::shared_ptr<MotionDetectionClient> client = d->mdClient();
  client->setIndex(n);
  client->setController(this);
  if (Common::getURLForCamIndex(n).trimmed().isEmpty() || Common::getPortForCamIndex(n).trimmed().isEmpty()) {
    alarmTroubleChanged(n, tr("No HTTP port is set for this camera, so its motion events cannot be received. "
                              "Set it in the camera manager's Stored Cameras page."));
    showMotionSource(n);
    return true;
  }
  // The address carries the password: the stream opens once the keyring has answered for it.
  Common::whenPasswordKnown(n, client.get(), [n, d, raw = client.get()] {
    if (!d->camera() || !d->camera()->isAlarmCam() || d->mdClient().get() != raw) return;  // switched off meanwhile
    raw->setHostName(Utils::getHttpFormat(Common::getURLForCamIndex(n), Common::getPortForCamIndex(n),
                                          Common::getUserNameForCamIndex(n), Common::getPasswordForCamIndex(n)));
    raw->ConnectToServer();
  });
  showMotionSource(n);
  return true;
}

bool WallRecording::disableAlarm(int n) {
  CameraDescriptor* d = tiles_(n);
  if (!d) return false;
  if (d->camera()) d->camera()->setIsAlarmCam(false);
  keepSecondsBeforeAlarm(n);
  if (d->mdClient()) d->mdClient()->close();
  sources_.stop(n);
  alarmTroubleChanged(n, {});
  emit recordingStateShown(n);
  showMotionSource(n);
  return true;
}

void WallRecording::alarmStreamRefused(int n, int status) {
  CameraDescriptor* d = tiles_(n);
  if (!d || !d->camera() || !d->camera()->isAlarmCam() || !alarmSource_[size_t(n - 1)].automatic ||
      sources_.isOn(n))
    return;
  logf("camera position:%d serves no motion stream (status %d): motion is looked for in the picture.", n, status);
  // Not from inside the client's own callback: it closes the connection it is reading.
  QPointer<WallRecording> self(this);
  QTimer::singleShot(0, this, [self, n] {
    if (!self) return;
    CameraDescriptor* d = self->tiles_(n);
    if (!d || !d->camera() || !d->camera()->isAlarmCam() || self->sources_.isOn(n)) return;
    if (d->mdClient()) d->mdClient()->close();
    self->sources_.start(n, MotionSource::Picture, true);
    self->alarmTroubleChanged(n, {});  // the stream's refusal is no trouble of the picture's
    self->showMotionSource(n);
  });
}

// The tile and its accessible description say which source the alarm takes motion from, or
// that it has none and why; the control panel reads them off the tile.
void WallRecording::showMotionSource(int n) {
  CameraDescriptor* d = tiles_(n);
  if (!d || !d->camera()) return;
  const bool on = d->camera()->isAlarmCam();
  d->camera()->setMotionSource(on ? MotionAlarm::sourceName(motionSource(n)) : QString(),
                               on ? noMotionSource(n) : QString());
  showTileToolTip(n, *d);
  emit motionSourceShown(n);
}

void WallRecording::alarmTroubleChanged(int n, const QString& sentence) {
  CameraDescriptor* d = tiles_(n);
  if (!d || !d->camera()) return;
  QTPlayerViewSubclass* view = d->camera();
  // Only the motion stream's client tells trouble; a slot on another source has none of it.
  if (!sentence.isEmpty() && sources_.isOn(n)) return;
  if (view->alarmTrouble() == sentence) return;
  view->setAlarmTrouble(sentence);
  showTileToolTip(n, *d);
  view->update();
  emit recordingStateShown(n);
}

// The client says so once per loss (until a stream stays up again): a camera that reboots
// every minute does not bury the user in messages.
void WallRecording::alarmStreamLost(int n) {
  const QString product = Common::getProductName().value_or(QString());
  auto* box = new QMessageBox(QMessageBox::Warning, product, tr("Motion alarm of camera %1 interrupted").arg(n),
                              QMessageBox::Ok, dialogParent_.data());
  box->setTextFormat(Qt::PlainText);  // the camera's name is the user's text, not markup
  box->setInformativeText(tr("The camera \u201c%1\u201d stopped sending its motion events. %2 reconnects by "
                             "itself; until then, motion on this camera starts no recording.")
                              .arg(Common::getNameCamForIndex(n), product));
  box->setAccessibleName(tr("Motion alarm interrupted"));
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::NonModal);
  box->show();
}

void WallRecording::openRecordingFolder() {
  if (QDesktopServices::openUrl(QUrl::fromLocalFile(Common::getDirectoryPath())))
    logLine(QStringLiteral("Opened successfully."));
  else
    logLine(QStringLiteral("Failed to open URL."));
}

}  // namespace gw
