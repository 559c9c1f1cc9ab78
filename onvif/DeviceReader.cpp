/*
 * Reads a camera through a chain of SOAP calls, each started by the handler of the one before:
 * clock, information, capabilities, profiles, then one stream address per profile. Replies pass
 * through call(), which sorts out refusals, faults and unreadable answers, so that a handler sees
 * only a parsed reply or an empty one. Results gather in reading_, emitted whole at the end. done_
 * marks the end, good or bad, and makes later replies fall away.
 */
#include "onvif/DeviceReader.h"

#include <QDateTime>

namespace gw::onvif {

namespace {

// Ends with a slash because each action is made by appending the call's name to it.
const QString kDeviceNs = QStringLiteral("http://www.onvif.org/ver10/device/wsdl/");
const QString kMediaNs = QStringLiteral("http://www.onvif.org/ver10/media/wsdl/");

// Camera text in a message: short and on one line.
QString shortText(QString text) {
  text = text.simplified();
  if (text.size() > 120) text = text.left(120) + QStringLiteral("…");
  return text;
}

}  // namespace

// mediaService_ starts as the device service, so the media calls still have an address when
// GetCapabilities yields none that is usable.
DeviceReader::DeviceReader(const QUrl& deviceService, const Credentials& credentials, QObject* parent)
    : QObject(parent), caller_(new SoapCaller(credentials, this)), deviceService_(deviceService),
      mediaService_(deviceService) {
  reading_.deviceService = deviceService;
}

// done_ is set before the abort, so a reply callback that runs during it returns at once and emits
// nothing from a half-destroyed object.
DeviceReader::~DeviceReader() {
  done_ = true;
  caller_->abortAll();
}

void DeviceReader::start() {
  const QString host = deviceService_.host();
  if (!deviceService_.isValid() || host.isEmpty() ||
      (deviceService_.scheme() != QLatin1String("http") && deviceService_.scheme() != QLatin1String("https"))) {
    // Emitted before start() returns, so the signals must be connected before start() is called.
    fail(tr("The camera's ONVIF address is not an http address."));
    return;
  }
  call(deviceService_, kDeviceNs + QStringLiteral("GetSystemDateAndTime"), getSystemDateAndTimeBody(), false,
       QStringLiteral("GetSystemDateAndTime"), [this](const SoapReply& r) {
         if (r.systemTimeUtc) {
           // Camera minus ours: a camera at 10:00:05 when we have 10:00:00 gives +5000. It is set
           // before readInformation(), the first call sent with credentials.
           reading_.clockOffsetMs = QDateTime::currentDateTimeUtc().msecsTo(*r.systemTimeUtc);
           caller_->setClockOffsetMs(reading_.clockOffsetMs);
         }
         readInformation();
       });
}

void DeviceReader::readInformation() {
  call(deviceService_, kDeviceNs + QStringLiteral("GetDeviceInformation"), getDeviceInformationBody(), true,
       QStringLiteral("GetDeviceInformation"), [this](const SoapReply& r) {
         if (r.information) reading_.information = *r.information;
         readCapabilities();
       });
}

void DeviceReader::readCapabilities() {
  call(deviceService_, kDeviceNs + QStringLiteral("GetCapabilities"), getCapabilitiesBody(), true,
       QStringLiteral("GetCapabilities"), [this](const SoapReply& r) {
         // The media service on the device's own host; an address elsewhere is not followed, so
         // that the credentials go to the camera the user chose and nowhere else.
         const QUrl media(r.mediaXAddr);
         // Port and path may differ from the device service's. An empty reply gives an invalid URL
         // and leaves mediaService_ as it was.
         if (media.isValid() && media.host() == deviceService_.host() && media.scheme() == deviceService_.scheme())
           mediaService_ = media;
         readProfiles();
       });
}

void DeviceReader::readProfiles() {
  call(mediaService_, kMediaNs + QStringLiteral("GetProfiles"), getProfilesBody(), true,
       QStringLiteral("GetProfiles"), [this](const SoapReply& r) {
         reading_.profiles = r.profiles.value_or(QList<MediaProfile>());
         if (reading_.profiles.isEmpty()) {
           fail(tr("The camera reports no media profiles."));
           return;
         }
         readStreamUri(0);
       });
}

// Each reply starts the next index, so one request runs at a time. With two profiles this runs for
// 0, 1 and 2, and the run for 2 emits the result.
void DeviceReader::readStreamUri(int index) {
  if (index >= reading_.profiles.size()) {
    done_ = true;
    emit finished(reading_);
    return;
  }
  call(mediaService_, kMediaNs + QStringLiteral("GetStreamUri"), getStreamUriBody(reading_.profiles[index].token),
       true, QStringLiteral("GetStreamUri"), [this, index](const SoapReply& r) {
         const QUrl uri(r.streamUri, QUrl::StrictMode);
         // A profile without a usable address does not end the reading; it stays in the list and
         // the next one is asked.
         if (uri.isValid() && uri.scheme() == QLatin1String("rtsp") && !uri.host().isEmpty())
           reading_.profiles[index].streamUri = r.streamUri;
         readStreamUri(index + 1);
       });
}

void DeviceReader::call(const QUrl& service, const QString& action, const QString& body, bool authenticated,
                        const QString& what, Handler handler) {
  if (done_) return;
  caller_->post(service, action, body, authenticated, [this, what, handler](const SoapCaller::Answer& answer) {
    if (done_) return;
    lastBytesRead_ = answer.bytesRead;
    // Parsed before the transport's outcome is looked at, because a SOAP fault commonly comes with
    // an HTTP error status and its reason says more than that status.
    const std::optional<SoapReply> parsed = parseSoapReply(answer.data);
    const bool answered = answer.answered();
    // The clock is read without credentials; a camera that wants them even for that is read
    // on with our own clock (the digest then needs the clocks to agree within minutes).
    if (what == QLatin1String("GetSystemDateAndTime") && answered && !(parsed && parsed->systemTimeUtc)) {
      handler(SoapReply{});
      return;
    }
    // Stands before the general fault branch so that a credentials refusal of GetCapabilities ends
    // the reading too, instead of being passed over as an optional call.
    if (answer.refused() || (parsed && parsed->fault && parsed->fault->isNotAuthorized())) {
      fail(tr("The camera refused the user name or password."));
      return;
    }
    if (parsed && parsed->fault) {
      // Optional calls may be refused without ending the reading.
      if (what == QLatin1String("GetCapabilities")) {
        handler(SoapReply{});
        return;
      }
      fail(tr("The camera answered %1 with an error: %2").arg(what, shortText(parsed->fault->reason)));
      return;
    }
    if (!parsed) {
      if (!answered) {
        fail(tr("The camera at %1 did not answer its ONVIF service (%2).")
                 .arg(deviceService_.host(), shortText(answer.errorString)));
        return;
      }
      if (what == QLatin1String("GetCapabilities")) {
        handler(SoapReply{});
        return;
      }
      fail(tr("The camera's answer to %1 could not be read.").arg(what));
      return;
    }
    handler(*parsed);
  });
}

void DeviceReader::fail(const QString& message) {
  if (done_) return;
  // Set before the signal, so a slot that runs at once already finds the reading ended.
  done_ = true;
  emit failed(message);
}

}  // namespace gw::onvif
