#include "media/source/StreamOpener.h"

#include <QString>
#include <QUrl>

#include <netdb.h>
#include <sys/socket.h>

#include "platform/DiagnosticLog.h"

namespace gw {
namespace {

QString errorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return QString::fromUtf8(text);
}

// libavformat's RTSP demuxer keeps the user information of its address in a buffer of 128
// bytes and cuts what is longer; such credentials would be refused by the camera.
constexpr int kMaxUserInfo = 127;

// A camera serves a picture, perhaps sound, perhaps a metadata track; more than this is not a
// camera, and every track would cost a set-up (and with UDP two sockets).
constexpr const char* kMaxStreams = "16";

// The address libavformat opens: the credentials percent-encoded into its user information
// ("@", ":", "/", "%" and spaces survive: libavformat decodes them again before it answers a
// Basic or Digest challenge). Only RTSP gets them; other schemes open as they stand.
std::string addressWithCredentials(const std::string& url, const StreamAccess& access) {
  if (!access.hasCredentials()) return url;
  QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
  const QString scheme = parsed.scheme().toLower();
  if (!parsed.isValid() || parsed.host().isEmpty() || (scheme != u"rtsp" && scheme != u"rtsps"))
    return url;
  parsed.setUserName(QString::fromStdString(access.userName), QUrl::DecodedMode);
  parsed.setPassword(QString::fromStdString(access.password), QUrl::DecodedMode);
  if (parsed.userInfo(QUrl::FullyEncoded).size() > kMaxUserInfo) {
    logf("movie: %s: the user name and password are too long for the RTSP library (%d bytes "
         "encoded at most); the camera will refuse them",
         qUtf8Printable(redactUrl(QString::fromStdString(url))), kMaxUserInfo);
  }
  return parsed.toString(QUrl::FullyEncoded).toStdString();
}

// libavformat gives the same EIO for a host name without an address as for other faults of a
// connection; a second look-up tells them apart. Worker thread (it may wait for the resolver).
bool hostHasNoAddress(const std::string& url) {
  const QString host = QUrl(QString::fromStdString(url)).host();
  if (host.isEmpty()) return false;
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int error = ::getaddrinfo(host.toUtf8().constData(), nullptr, &hints, &found);
  if (found) ::freeaddrinfo(found);
  return error == EAI_NONAME || error == EAI_NODATA || error == EAI_FAIL;
}

// What the user can make of a failed open.
OpenError::Kind kindFor(int code, const std::string& url) {
  switch (code) {
    case AVERROR_HTTP_UNAUTHORIZED:
    case AVERROR_HTTP_FORBIDDEN: return OpenError::Kind::RefusedCredentials;
    case AVERROR(ECONNREFUSED):
    case AVERROR(ETIMEDOUT):
    case AVERROR(EHOSTUNREACH):
    case AVERROR(ENETUNREACH): return OpenError::Kind::NoAnswer;
    case AVERROR(EIO): return hostHasNoAddress(url) ? OpenError::Kind::HostNotFound : OpenError::Kind::Other;
    case AVERROR_PROTOCOL_NOT_FOUND:
    case AVERROR_DEMUXER_NOT_FOUND: return OpenError::Kind::Unsupported;
    default: return OpenError::Kind::Other;
  }
}

OpenError interrupted() { return {OpenError::Kind::Other, "interrupted"}; }

QString hostAndPort(const QUrl& url) {
  return url.host().toLower() + QLatin1Char(':') + QString::number(url.port(554));
}

// libavformat follows an RTSP redirect to wherever it points and answers the new server's
// challenge with the credentials of the first. While credentials are in play, this guard ends
// the open before the first byte goes to another host: the redirect changes the context's
// address before the new connection is made, and every step of that connection polls the
// interrupt callback. Its state lives as long as the context (the connections keep a copy of
// the callback).
struct RedirectGuard {
  AVIOInterruptCB inner{};
  const AVFormatContext* context = nullptr;
  std::string openedUrl;  // what the context was opened with
  QString authority;      // host and port of that address
  bool refused = false;

  static int check(void* opaque) {
    auto* self = static_cast<RedirectGuard*>(opaque);
    if (!self->refused && self->context->url && self->openedUrl != self->context->url) {
      const QUrl target(QString::fromUtf8(self->context->url));
      if (hostAndPort(target) != self->authority) {
        self->refused = true;
        logf("movie: redirected to %s; not followed with the camera's credentials",
             qUtf8Printable(redactUrl(QString::fromUtf8(self->context->url))));
      }
    }
    if (self->refused) return 1;
    return self->inner.callback(self->inner.opaque);
  }
};

class FfmpegStreamOpener final : public StreamOpener {
 public:
  Opened open(const std::string& url, const StreamAccess& access, const AVIOInterruptCB& interrupt) override {
    Attempt attempt = openWith(url, access, interrupt);
    // libavformat turns to UDP only after 461 Unsupported Transport; some servers (relays
    // among them) answer a SETUP for interleaved RTP with 400 Bad Request instead. Such a
    // camera is asked once more, for RTP over UDP.
    if (!attempt.context && attempt.code == AVERROR_HTTP_BAD_REQUEST &&
        access.transport == StreamAccess::Transport::PreferTcp) {
      logf("movie: %s: 400 Bad Request with RTP over TCP first; asking for RTP over UDP",
           qUtf8Printable(redactUrl(QString::fromStdString(url))));
      StreamAccess udp = access;
      udp.transport = StreamAccess::Transport::Udp;
      attempt = openWith(url, udp, interrupt);
    }
    if (!attempt.context) return {nullptr, std::move(attempt.error)};
    return {formatSource(std::move(attempt.context)), {}};
  }

 private:
  // One attempt: the context, or why there is none; `code` is libavformat's error when the
  // open itself failed, else 0.
  struct Attempt {
    ff::FormatContextPtr context;
    int code = 0;
    OpenError error;
  };

  static Attempt openWith(const std::string& url, const StreamAccess& access, const AVIOInterruptCB& interrupt) {
    ff::FormatContextPtr context(avformat_alloc_context());
    if (!context) return {nullptr, 0, {OpenError::Kind::Other, "no memory for a format context"}};
    const std::string address = addressWithCredentials(url, access);
    context->interrupt_callback = interrupt;
    if (address != url) {
      auto guard = std::make_shared<RedirectGuard>();
      guard->inner = interrupt;
      guard->context = context.get();
      guard->openedUrl = address;
      guard->authority = hostAndPort(QUrl(QString::fromStdString(url)));
      context->interrupt_callback = AVIOInterruptCB{&RedirectGuard::check, guard.get()};
      context.get_deleter().keep = guard;
    }
    const QString shown = redactUrl(QString::fromStdString(url));

    ff::Dictionary options;
    setTransport(options, access.transport);
    // The probe stops as soon as every stream has its parameters (one decoded picture and one
    // audio frame); these bounds only matter for a stream that never shows them. They leave
    // room for an MPEG-4 key frame and an AMR frame, which arrive within the first second.
    options.set("probesize", "262144");
    options.set("analyzeduration", "1000000");
    // Nothing here uses the frame rate the probe would otherwise estimate from 20 pictures.
    options.set("fpsprobesize", "0");
    options.set("max_streams", kMaxStreams);
    // "nobuffer" is not set on purpose: it drops the packets read while probing, the first
    // key frame among them, and the picture would then wait for the next key frame.

    AVFormatContext* raw = context.release();
    const int opened = avformat_open_input(&raw, address.c_str(), nullptr, options.slot());
    // avformat_open_input frees the context on failure and sets raw to null; the deleter that
    // keeps the guard goes with `context`, so the guard stays valid until here.
    // An interrupted open (stop, pause or deadline) is the worker's to report, not a fault of
    // the camera; some demuxers report it as damaged data rather than as AVERROR_EXIT, so ask
    // the callback.
    if (opened < 0 && (opened == AVERROR_EXIT || interrupt.callback(interrupt.opaque)))
      return {nullptr, 0, interrupted()};
    if (opened < 0) {
      const QString why = errorText(opened);
      logf("movie: cannot open %s: %s", qUtf8Printable(shown), qUtf8Printable(why));
      return {nullptr, opened, {kindFor(opened, url), why.toStdString()}};
    }
    context.reset(raw);
    const int probed = avformat_find_stream_info(context.get(), nullptr);
    if (probed < 0 && (probed == AVERROR_EXIT || interrupt.callback(interrupt.opaque)))
      return {nullptr, 0, interrupted()};
    if (probed < 0) {
      const QString why = errorText(probed);
      logf("movie: no stream information from %s: %s", qUtf8Printable(shown), qUtf8Printable(why));
      return {nullptr, 0, {OpenError::Kind::Other, "no stream information: " + why.toStdString()}};
    }
    return {std::move(context), 0, {}};
  }

  static void setTransport(ff::Dictionary& options, StreamAccess::Transport transport) {
    switch (transport) {
      case StreamAccess::Transport::PreferTcp:
        // Interleaved RTP on the RTSP connection first: one TCP stream, nothing lost or
        // reordered on the way, no firewall hole. A camera that refuses it (461 Unsupported
        // Transport) is asked for RTP over UDP on the same connection.
        options.set("rtsp_transport", "tcp+udp");
        options.set("rtsp_flags", "prefer_tcp");
        break;
      case StreamAccess::Transport::Tcp: options.set("rtsp_transport", "tcp"); break;
      case StreamAccess::Transport::Udp: options.set("rtsp_transport", "udp"); break;
    }
  }
};

}  // namespace

std::shared_ptr<StreamOpener> StreamOpener::ffmpeg() {
  static const auto opener = std::make_shared<FfmpegStreamOpener>();
  return opener;
}

}  // namespace gw
