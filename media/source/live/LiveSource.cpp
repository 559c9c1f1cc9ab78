#include "media/source/live/LiveSource.h"

#include <QString>
#include <QUrl>

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <optional>

#include "platform/DiagnosticLog.h"
#include "media/source/live/BurstSpacing.h"
#include "media/source/live/LiveExchange.h"
#include "media/source/live/LiveLoop.h"
#include "media/source/live/LiveSession.h"

// Fields by owner (LiveSource): interrupt_ and the exchange's reading side — the worker thread;
// the session pointed to by session_ — the loop's thread only (made, started and deleted by
// posted tasks); the exchange's fields — under its mutex (LiveExchange.h).

namespace gw::live {
namespace {

using SessionHolder = std::shared_ptr<std::unique_ptr<LiveSession>>;

// LIVE555 looks a camera's host name up inside its event loop, which every camera shares: one
// slow or unreachable name server would hold up every camera's pictures for its timeout. The
// movie's worker looks the name up instead (as libavformat does on it) and hands LIVE555 the
// IPv4 address. A name with only IPv6 addresses is left to LIVE555.
struct Resolved {
  std::optional<std::string> url;  // none when the name has no address
  OpenError error;                 // then why
};

Resolved withAddressForName(const std::string& url) {
  const std::size_t from = url.find("://");
  if (from == std::string::npos) return {url, {}};
  const std::size_t authority = from + 3;
  const std::size_t end = std::min(url.find_first_of("/?#", authority), url.size());
  const std::size_t at = url.rfind('@', end);
  const std::size_t host = at != std::string::npos && at >= authority ? at + 1 : authority;
  if (host < end && url[host] == '[') return {url, {}};  // an IPv6 address already
  const std::size_t hostEnd = std::min(url.find(':', host), end);
  const std::string name = url.substr(host, hostEnd - host);
  in_addr numeric{};
  if (name.empty() || ::inet_pton(AF_INET, name.c_str(), &numeric) == 1) return {url, {}};

  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_ADDRCONFIG;
  addrinfo* found = nullptr;
  if (const int error = ::getaddrinfo(name.c_str(), nullptr, &hints, &found); error != 0) {
    const bool unknown = error == EAI_NONAME || error == EAI_NODATA || error == EAI_FAIL;
    return {std::nullopt,
            {unknown ? OpenError::Kind::HostNotFound : OpenError::Kind::Other,
             std::string("cannot find the camera's address: ") + ::gai_strerror(error)}};
  }
  std::string replaced = url;
  for (const addrinfo* a = found; a; a = a->ai_next) {
    char text[INET_ADDRSTRLEN] = {};
    if (a->ai_family != AF_INET ||
        !::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr, text, sizeof text))
      continue;
    replaced.replace(host, hostEnd - host, text);
    break;
  }
  ::freeaddrinfo(found);
  return {replaced, {}};
}

class LiveSource final : public StreamSource {
 public:
  LiveSource(std::shared_ptr<LiveExchange> exchange, SessionHolder session, const AVIOInterruptCB& interrupt)
      : exchange_(std::move(exchange)), session_(std::move(session)), interrupt_(interrupt) {}

  // The session goes on the loop's thread (TEARDOWN, then its sockets close); the worker does
  // not wait for it.
  ~LiveSource() override {
    LiveLoop::shared().post([session = std::move(session_)](UsageEnvironment&) { session->reset(); });
  }
  LiveSource(const LiveSource&) = delete;
  LiveSource& operator=(const LiveSource&) = delete;

  // Until PLAY was answered or the session failed; 0, or a negative AVERROR.
  int waitOpened() {
    std::unique_lock lock(exchange_->mutex);
    for (;;) {
      if (exchange_->opened) return 0;
      if (exchange_->failed || exchange_->ended) return AVERROR(EIO);
      if (!exchange_->waitOnce(lock, interrupt_)) return AVERROR_EXIT;
    }
  }

  const AVCodecParameters* videoParameters() const override { return exchange_->video.get(); }
  AVRational videoTimeBase() const override { return {1, 1000000}; }
  const AVCodecParameters* audioParameters() const override { return exchange_->audio.get(); }

  int read(AVPacket& packet) override {
    std::unique_lock lock(exchange_->mutex);
    const int read = exchange_->pop(lock, packet, interrupt_);
    if (read == 0 && packet.stream_index == kVideo) return spaced(lock, packet);
    return read;
  }

 private:
  // A picture to be shown waits for its turn (BurstSpacing); 0, or AVERROR_EXIT (the packet
  // dropped) when the interrupt callback says stop meanwhile.
  int spaced(std::unique_lock<std::mutex>& lock, AVPacket& packet) {
    if (packet.pts == AV_NOPTS_VALUE || (packet.flags & AV_PKT_FLAG_DISCARD)) return 0;
    const BurstSpacing::Clock::time_point due = spacing_.due(packet.pts);
    for (auto now = BurstSpacing::Clock::now(); now < due; now = BurstSpacing::Clock::now()) {
      if (!exchange_->waitOnce(lock, interrupt_, due - now)) {
        av_packet_unref(&packet);
        return AVERROR_EXIT;
      }
    }
    spacing_.wentOut(packet.pts, BurstSpacing::Clock::now());
    return 0;
  }

  const std::shared_ptr<LiveExchange> exchange_;
  SessionHolder session_;
  const AVIOInterruptCB interrupt_;
  BurstSpacing spacing_;
};

}  // namespace

Opened openLiveSource(const std::string& url, const StreamAccess& access, const AVIOInterruptCB& interrupt) {
  Resolved address = withAddressForName(url);
  Opened result{nullptr, std::move(address.error)};
  int opened = AVERROR(EIO);
  if (address.url) {
    auto exchange = std::make_shared<LiveExchange>();
    auto session = std::make_shared<std::unique_ptr<LiveSession>>();
    LiveLoop::shared().post([session, exchange, address = *address.url, access](UsageEnvironment& env) {
      *session = std::make_unique<LiveSession>(env, address, access, exchange);
      (*session)->start();
    });
    auto source = std::make_unique<LiveSource>(exchange, session, interrupt);
    opened = source->waitOpened();
    if (opened == 0) {
      result.source = std::move(source);
      return result;
    }
    std::lock_guard lock(exchange->mutex);
    result.error = exchange->failed ? exchange->error : OpenError{OpenError::Kind::Other, "the stream ended"};
  }
  if (opened == AVERROR_EXIT) result.error = {OpenError::Kind::Other, "interrupted"};
  // One line per attempt; an interrupted one (stop, pause, deadline) is the worker's to report.
  if (opened != AVERROR_EXIT && result.error.kind() != OpenError::Kind::Unsupported) {
    const QString shown = redactUrl(QUrl(QString::fromStdString(url)).adjusted(QUrl::RemoveUserInfo).toString());
    logf("movie: cannot open %s: %s", qUtf8Printable(shown), result.error.detail().c_str());
  }
  return result;
}

}  // namespace gw::live
