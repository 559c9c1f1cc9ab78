// A tile's two streams: which one it shows, the change between them, and what it says of them.
#include "wall/TileConnections.h"

#include "media/Movie.h"
#include "platform/DiagnosticLog.h"
#include "settings/WallSlots.h"
#include "wall/QTPlayerViewSubclass.h"

#include <QUrl>

namespace gw {

namespace {

// The live view's movie options for a slot: the slot's credentials, handed to the camera only
// when it asks for them.
MovieOptions liveOptions(const StreamAddress& address) {
  MovieOptions options;
  if (address.hasCredentials()) {
    options.access.userName = address.userName.toStdString();
    options.access.password = address.password.toStdString();
  }
  return options;
}

size_t at(WallStream stream) { return stream == WallStream::Main ? 0 : 1; }

}  // namespace

WallStream TileConnections::shownStream(int n) const {
  return n >= 1 && n <= kWallSlots ? streams(n).shown : WallStream::Main;
}

std::optional<WallStream> TileConnections::nextStream(int n) const {
  CameraDescriptor* d = n >= 1 && n <= kWallSlots ? tiles_(n) : nullptr;
  if (!d || !d->camera() || !d->camera()->nextMovie()) return std::nullopt;
  return streams(n).trying;
}

WallStream TileConnections::wantedStream(int n) const {
  const Streams& s = streams(n);
  return streamForTile({.hasSub = s.hasSub,
                        .subFailed = s.subFailed,
                        .mainFailed = s.mainFailed,
                        .large = n == fullScreenSlot_ || n == largeSlot_,
                        .wallShowsMain = s.wallShowsMain,
                        .zoomedPastSub = s.zoomWantsMain});
}

std::shared_ptr<Movie> TileConnections::openStream(int n, WallStream stream) {
  const StreamAddress& address = stream == WallStream::Sub ? connectedSub_[size_t(n - 1)] : connectedAddress_[size_t(n - 1)];
  std::shared_ptr<Movie> movie = Movie::movieWithURL(QUrl(address.url), liveOptions(address));
  // Whichever stream the tile shows, its state is what the tile says (the camera list shows it).
  connect(movie.get(), &Movie::stateChanged, this, [this, n, raw = movie.get()] {
    if (CameraDescriptor* now = tiles_(n); now && now->movie().get() == raw) emit tileStateChanged(n);
  });
  return movie;
}

void TileConnections::setWallView(int largeSlot, int fullScreenSlot) {
  const auto large = [](int big, int full, int n) { return n == full || n == big; };
  for (int n = 1; n <= kWallSlots; ++n)
    if (large(largeSlot, fullScreenSlot, n) && !large(largeSlot_, fullScreenSlot_, n))
      streams(n).mainFailed = false;  // asked for anew: the main stream gets another chance
  largeSlot_ = largeSlot;
  fullScreenSlot_ = fullScreenSlot;
  for (int n = 1; n <= kWallSlots; ++n) showWantedStream(n);
}

// Brings a connected tile to the stream it should show, through a change that keeps its picture.
void TileConnections::showWantedStream(int n) {
  CameraDescriptor* d = tiles_(n);
  if (!d || !d->camera() || !d->camera()->isConnectedCam() || !d->movie()) return;
  Streams& s = streams(n);
  QTPlayerViewSubclass* view = d->camera();
  const WallStream want = wantedStream(n);
  const bool waiting = view->nextMovie() != nullptr;
  if (want == (waiting && s.trying ? *s.trying : s.shown)) return;
  if (waiting) {
    view->cancelChange();  // back before the other stream came: the tile never left this one
    s.trying.reset();
    ++s.change;
    if (want == s.shown) {
      describe(n);
      emit tileStreamChanged(n);
      return;
    }
  }
  std::shared_ptr<Movie> movie = openStream(n, want);
  if (!movie) return;
  s.trying = want;
  ++s.change;
  logf("tile %d: changing to its %s stream", n, want == WallStream::Main ? "main" : "sub");
  view->changeMovie(movie);  // with no picture to keep, it is shown at once (movieChanged)
  describe(n);
  emit tileStreamChanged(n);
}

void TileConnections::wire(int n) {
  if (wired_[size_t(n - 1)]) return;
  CameraDescriptor* d = tiles_(n);
  if (!d || !d->camera()) return;
  wired_[size_t(n - 1)] = true;  // a tile lives as long as the wall
  connect(d->camera(), &MovieView::movieChanged, this, [this, n] { movieChanged(n); });
  connect(d->camera(), &MovieView::zoomChanged, this, [this, n] { zoomChanged(n); });
  // Handled once the view and the failed movie are done with their signal.
  connect(d->camera(), &MovieView::changeFailed, this, [this, n](const QString& why) {
    const std::uint64_t change = streams(n).change;
    QMetaObject::invokeMethod(
        this, [this, n, change, why] { if (streams(n).change == change) changeFailed(n, why); }, Qt::QueuedConnection);
  });
}

void TileConnections::movieChanged(int n) {
  CameraDescriptor* d = tiles_(n);
  Streams& s = streams(n);
  if (!d || !d->camera() || !s.trying) return;
  s.shown = *s.trying;  // shown at once, it stays on trial until its first picture
  d->setMovie(d->camera()->movie());  // the stream it left closes here
  logf("tile %d: shows its %s stream", n, s.shown == WallStream::Main ? "main" : "sub");
  follow(n);
  describe(n);
  emit tileStreamChanged(n);
  emit tileStateChanged(n);
}

void TileConnections::changeFailed(int n, const QString& why) {
  CameraDescriptor* d = tiles_(n);
  Streams& s = streams(n);
  if (!d || !d->camera() || !d->camera()->isConnectedCam() || !s.trying) return;
  const WallStream failed = *s.trying;
  s.trying.reset();
  ++s.change;
  const QString name = d->cameraName();
  if (failed == WallStream::Sub) {
    s.subFailed = true;
    s.note = tr("The sub stream failed (%1): the main stream is shown").arg(why);
    logf("tile %d: its sub stream failed (%s); the main stream takes its place", n, qUtf8Printable(why));
    tellOnce(n, QStringLiteral("sub failed ") + connectedSub_[size_t(n - 1)].url,
             tr("The sub stream of camera %1 (%2) cannot be played: its tile shows the main stream.").arg(n).arg(name),
             tr("%1. Check the sub stream address in the camera's settings; until then the tile decodes the "
                "full picture.")
                 .arg(why));
  } else {
    s.mainFailed = true;
    s.note = tr("The main stream failed (%1): the sub stream is shown").arg(why);
    logf("tile %d: its main stream failed (%s); it stays on the sub stream", n, qUtf8Printable(why));
  }
  showWantedStream(n);
  describe(n);
  emit tileStreamChanged(n);
}

// A zoom past the sub stream's pixels asks for the main stream; back within them, the sub one.
void TileConnections::zoomChanged(int n) {
  CameraDescriptor* d = tiles_(n);
  if (!d || !d->camera()) return;
  Streams& s = streams(n);
  QTPlayerViewSubclass* view = d->camera();
  const bool wants = view->movie() && zoomNeedsMain(view->zoomFactor(), view->pictureRect().size() * view->devicePixelRatioF(),
                                                    s.size[at(WallStream::Sub)], s.zoomWantsMain);
  if (wants == s.zoomWantsMain) return;
  s.zoomWantsMain = wants;
  if (!view->movie()) return;  // disconnecting: no stream to change to
  if (wants) s.mainFailed = false;  // asked for anew: the main stream gets another chance
  logf("tile %d: zoomed to %.1fx, %s", n, view->zoomFactor(),
       wants ? "past the sub stream's pixels" : "within the sub stream's pixels");
  showWantedStream(n);
}

// Follows the shown movie until its picture's size and its sound are known.
void TileConnections::follow(int n) {
  CameraDescriptor* d = tiles_(n);
  Streams& s = streams(n);
  disconnect(s.followed);
  if (!d || !d->movie()) return;
  s.followed = connect(d->movie().get(), &Movie::stateChanged, this, [this, n](MovieState state) {
    if (state == MovieState::Playing) learnShownStream(n);
  });
  if (d->movie()->state() == MovieState::Playing) learnShownStream(n);
}

void TileConnections::learnShownStream(int n) {
  CameraDescriptor* d = tiles_(n);
  Streams& s = streams(n);
  if (!d || !d->movie()) return;
  const size_t i = at(s.shown);
  const QSize size = d->movie()->pictureSize();
  const std::optional<bool> sound = d->movie()->hasSound();
  if (size == s.size[i] && sound == s.sound[i]) return;
  s.size[i] = size;
  s.sound[i] = sound;
  const QSize main = s.size[0];
  const QSize sub = s.size[1];
  if (shapesDiffer(main, sub))
    tellOnce(n, QStringLiteral("shapes ") + connectedSub_[size_t(n - 1)].url,
             tr("The two streams of camera %1 (%2) have different shapes.").arg(n).arg(d->cameraName()),
             tr("Its main stream is %1 \u00D7 %2, its sub stream %3 \u00D7 %4: the tile shows each whole, with black "
                "bars where it does not fill the tile, never stretched.")
                 .arg(main.width())
                 .arg(main.height())
                 .arg(sub.width())
                 .arg(sub.height()));
  describe(n);
  emit tileStreamChanged(n);
}

void TileConnections::describe(int n) {
  CameraDescriptor* d = tiles_(n);
  if (!d || !d->camera()) return;
  QTPlayerViewSubclass* view = d->camera();
  const Streams& s = streams(n);
  QString text;
  QString sound;
  if (view->isConnectedCam()) {
    text = streamDescription(s.shown, s.size[at(s.shown)]);
    if (view->nextMovie() && s.trying)
      text += tr("; changing to the %1 stream").arg(*s.trying == WallStream::Main ? tr("main") : tr("sub"));
    if (!s.note.isEmpty()) text += QStringLiteral(". ") + s.note;
    if (shapesDiffer(s.size[0], s.size[1])) text += tr(". Its two streams differ in shape: black bars, not a stretched picture");
    // Sound comes from the stream shown; a camera whose sub stream is silent is heard in full screen.
    if (s.shown == WallStream::Sub && s.sound[1] == false)
      sound = s.sound[0] == true ? tr("Sound in full screen only: the sub stream has none")
                                 : tr("No sound: the sub stream has none");
  }
  view->setStreamText(text);
  view->setSoundNote(sound);
  showTileToolTip(n, *d);
}

void TileConnections::tellOnce(int n, const QString& key, const QString& text, const QString& detail) {
  QSet<QString>& told = told_[size_t(n - 1)];
  if (told.contains(key)) return;
  told.insert(key);
  emit streamTrouble(n, text, detail);
}

}  // namespace gw
