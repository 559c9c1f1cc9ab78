#pragma once
// Reads a camera through its ONVIF device service: its clock (to date the password digest by
// the camera's time), its maker and model, its media profiles and the RTSP address of each.
// Asynchronous on the thread that owns it (the main thread in the program): every call is an
// HttpExchange, driven by its socket's signals on that thread, which never waits.
// A camera that demands HTTP Digest on top of (or instead of) the UsernameToken gets it, once
// per request. Each reply is bounded in size and time, on the wire (SoapCaller, HttpExchange); a
// failure is reported once, as a sentence the user can act on, and never carries the password.
#include "onvif/SoapCaller.h"
#include "onvif/SoapMessages.h"

#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>

namespace gw::onvif {

struct CameraReading {
  QUrl deviceService;
  DeviceInformation information;
  QList<MediaProfile> profiles;  // each with its stream address (when the camera gave one)
  qint64 clockOffsetMs = 0;      // the camera's clock minus ours
};

class DeviceReader : public QObject {
  Q_OBJECT
 public:
  static constexpr qsizetype kMaxReplyBytes = SoapCaller::kMaxReplyBytes;
  static constexpr int kTimeoutMs = SoapCaller::kTimeoutMs;

  DeviceReader(const QUrl& deviceService, const Credentials& credentials, QObject* parent = nullptr);
  ~DeviceReader() override;

  // Starts the calls; finished or failed follows, once.
  void start();
  // Bytes taken from the connection(s) of the last call that ended.
  qint64 lastBytesRead() const { return lastBytesRead_; }

 signals:
  void finished(const gw::onvif::CameraReading& reading);
  void failed(const QString& message);

 private:
  using Handler = std::function<void(const SoapReply&)>;
  void call(const QUrl& service, const QString& action, const QString& body, bool authenticated,
            const QString& what, Handler handler);
  void readInformation();
  void readCapabilities();
  void readProfiles();
  void readStreamUri(int index);
  void fail(const QString& message);

  SoapCaller* caller_;
  QUrl deviceService_;
  QUrl mediaService_;
  CameraReading reading_;
  qint64 lastBytesRead_ = 0;
  bool done_ = false;
};

}  // namespace gw::onvif
