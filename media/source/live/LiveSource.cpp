#include "media/source/live/LiveSource.h"

#include <QString>
#include <QUrl>

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>

#include "platform/DiagnosticLog.h"
#include "media/source/live/BurstSpacing.h"
#include "media/source/live/CameraLoop.h"
#include "media/source/live/LiveExchange.h"
#include "media/source/live/LiveSession.h"

// Threads: a source, its camera's LIVE555 loop (CameraLoop), the session and the exchange are
// all the movie's worker's: the worker runs the loop whenever it waits for the camera.

namespace gw::live {
namespace {

// The camera's host name is looked up before its LIVE555 loop runs (as libavformat does on the
// worker), so that a name without an address is told as such, and LIVE555 gets the IPv4
// address. (While every camera shared one loop, LIVE555's own lookup there held up every
// camera for a slow name server's timeout.) A name with only IPv6 addresses is left to LIVE555.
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

// How long a wait for the camera lasts before the interrupt callback (a stop, a pause, a
// deadline) is asked again; whatever the camera sends ends it at once. Just over the 20 ms
// between two sound frames, so that a camera's sound keeps a worker from waking in between
// (at 10 ms half of its wake-ups were these); a stop is still seen 4 times sooner than
// libavformat's 100 ms.
constexpr unsigned kInterruptPollUs = 25000;
// A worker with packets waiting still looks at the connection this often, so that one which
// falls behind its camera drops old pictures from the queue instead of leaving them in the
// connection.
constexpr auto kLookWhileBusy = std::chrono::milliseconds(10);

class LiveSource final : public StreamSource {
 public:
  LiveSource(std::unique_ptr<CameraLoop> loop, std::shared_ptr<LiveExchange> exchange, const AVIOInterruptCB& interrupt)
      : loop_(std::move(loop)), exchange_(std::move(exchange)), interrupt_(interrupt) {}

  // TEARDOWN goes out as the session ends (LIVE555 does not wait for its answer), then the
  // camera's sockets close.
  ~LiveSource() override {
    session_.reset();
    loop_.reset();
  }
  LiveSource(const LiveSource&) = delete;
  LiveSource& operator=(const LiveSource&) = delete;

  void start(std::unique_ptr<LiveSession> session) {
    session_ = std::move(session);
    session_->start();
  }

  // Until PLAY was answered or the session failed; 0, or a negative AVERROR.
  int waitOpened() {
    for (;;) {
      {
        std::lock_guard lock(exchange_->mutex);
        if (exchange_->opened) return 0;
        if (exchange_->failed || exchange_->ended) return AVERROR(EIO);
      }
      if (interrupt_.callback(interrupt_.opaque) != 0) return AVERROR_EXIT;
      loop_->step(kInterruptPollUs);
    }
  }

  const AVCodecParameters* videoParameters() const override { return exchange_->video.get(); }
  AVRational videoTimeBase() const override { return {1, 1000000}; }
  const AVCodecParameters* audioParameters() const override { return exchange_->audio.get(); }
  OpenError endError() const override {
    std::lock_guard lock(exchange_->mutex);
    return exchange_->failed ? exchange_->error : OpenError{};
  }

  int read(AVPacket& packet) override {
    for (;;) {
      bool queued = false;
      {
        std::unique_lock lock(exchange_->mutex);
        queued = !exchange_->queued().empty();
        if ((queued && Clock::now() - lastLook_ < kLookWhileBusy) || (!queued && (exchange_->failed || exchange_->ended))) {
          const int read = exchange_->pop(lock, packet, interrupt_);
          if (read != 0 || packet.stream_index != kVideo) return read;
          break;
        }
      }
      if (!queued && interrupt_.callback(interrupt_.opaque) != 0) return AVERROR_EXIT;
      // With packets waiting, only a look at what arrived (LIVE555 reads a wait of 0 as none).
      loop_->step(queued ? 1 : kInterruptPollUs);
      lastLook_ = Clock::now();
    }
    return spaced(packet);
  }

 private:
  using Clock = BurstSpacing::Clock;

  // A picture to be shown waits for its turn (BurstSpacing); 0, or AVERROR_EXIT (the packet
  // dropped) when the interrupt callback says stop meanwhile. The camera's loop runs while it
  // waits: the camera's packets keep being read, its timers kept.
  int spaced(AVPacket& packet) {
    if (packet.pts == AV_NOPTS_VALUE || (packet.flags & AV_PKT_FLAG_DISCARD)) return 0;
    const Clock::time_point due = spacing_.due(packet.pts);
    for (auto now = Clock::now(); now < due; now = Clock::now()) {
      if (interrupt_.callback(interrupt_.opaque) != 0) {
        av_packet_unref(&packet);
        return AVERROR_EXIT;
      }
      const auto left = std::chrono::duration_cast<std::chrono::microseconds>(due - now).count();
      loop_->step(unsigned(std::clamp<std::int64_t>(left, 1, kInterruptPollUs)));
      lastLook_ = Clock::now();
    }
    spacing_.wentOut(packet.pts, Clock::now());
    return 0;
  }

  std::unique_ptr<CameraLoop> loop_;
  const std::shared_ptr<LiveExchange> exchange_;
  std::unique_ptr<LiveSession> session_;  // before loop_ goes
  const AVIOInterruptCB interrupt_;
  Clock::time_point lastLook_{};
  BurstSpacing spacing_;
};

}  // namespace

Opened openLiveSource(const std::string& url, const StreamAccess& access, const AVIOInterruptCB& interrupt) {
  Resolved address = withAddressForName(url);
  Opened result{nullptr, std::move(address.error)};
  int opened = AVERROR(EIO);
  if (address.url) {
    auto exchange = std::make_shared<LiveExchange>();
    auto loop = std::make_unique<CameraLoop>();
    auto session = std::make_unique<LiveSession>(loop->env(), *address.url, access, exchange);
    auto source = std::make_unique<LiveSource>(std::move(loop), exchange, interrupt);
    source->start(std::move(session));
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
