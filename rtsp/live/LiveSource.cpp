#include "rtsp/live/LiveSource.h"

#include <QString>
#include <QUrl>

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <chrono>
#include <optional>

#include "platform/DiagnosticLog.h"
#include "rtsp/live/LiveExchange.h"
#include "rtsp/live/LiveLoop.h"
#include "rtsp/live/LiveSession.h"

// Fields by owner (LiveSource): interrupt_ and the exchange's reading side — the worker thread;
// the session pointed to by session_ — the loop's thread only (made, started and deleted by
// posted tasks); the exchange's fields — under its mutex (LiveExchange.h).

namespace gw::rtsp {
namespace {

// How long a wait sleeps between two looks at the interrupt callback (a stop, a pause, a
// deadline); a packet arriving ends the wait at once.
constexpr auto kInterruptPoll = std::chrono::milliseconds(10);

using SessionHolder = std::shared_ptr<std::unique_ptr<LiveSession>>;

// LIVE555 looks a camera's host name up inside its event loop, which every camera shares: one
// slow or unreachable name server would hold up every camera's pictures for its timeout. The
// movie's worker looks the name up instead (as libavformat does on it) and hands LIVE555 the
// IPv4 address. A name with only IPv6 addresses is left to LIVE555. Null when the name has no
// address (`failure` says why; `notFound` when the name is unknown).
std::optional<std::string> withAddressForName(const std::string& url, std::string& failure, bool& notFound) {
  const std::size_t from = url.find("://");
  if (from == std::string::npos) return url;
  const std::size_t authority = from + 3;
  const std::size_t end = std::min(url.find_first_of("/?#", authority), url.size());
  const std::size_t at = url.rfind('@', end);
  const std::size_t host = at != std::string::npos && at >= authority ? at + 1 : authority;
  if (host < end && url[host] == '[') return url;  // an IPv6 address already
  const std::size_t hostEnd = std::min(url.find(':', host), end);
  const std::string name = url.substr(host, hostEnd - host);
  in_addr numeric{};
  if (name.empty() || ::inet_pton(AF_INET, name.c_str(), &numeric) == 1) return url;

  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_ADDRCONFIG;
  addrinfo* found = nullptr;
  if (const int error = ::getaddrinfo(name.c_str(), nullptr, &hints, &found); error != 0) {
    failure = std::string("cannot find the camera's address: ") + ::gai_strerror(error);
    notFound = error == EAI_NONAME || error == EAI_NODATA || error == EAI_FAIL;
    return std::nullopt;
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
  return replaced;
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
      if (!waitOnce(lock)) return AVERROR_EXIT;
    }
  }

  const AVCodecParameters* videoParameters() const override { return exchange_->video.get(); }
  AVRational videoTimeBase() const override { return {1, 1000000}; }
  const AVCodecParameters* audioParameters() const override { return exchange_->audio.get(); }

  int read(AVPacket& packet) override {
    std::unique_lock lock(exchange_->mutex);
    for (;;) {
      if (!exchange_->queue.empty()) {
        ff::PacketPtr next = std::move(exchange_->queue.front());
        exchange_->queue.pop_front();
        exchange_->queuedBytes -= std::size_t(next->size);
        av_packet_move_ref(&packet, next.get());
        return 0;
      }
      if (exchange_->failed || exchange_->ended) return exchange_->failed ? AVERROR(EIO) : AVERROR_EOF;
      if (!waitOnce(lock)) return AVERROR_EXIT;
    }
  }

 private:
  // Waits for news from the loop for at most one poll. False when the interrupt callback says
  // stop.
  bool waitOnce(std::unique_lock<std::mutex>& lock) {
    lock.unlock();
    const bool stop = interrupt_.callback(interrupt_.opaque) != 0;
    lock.lock();
    if (stop) return false;
    exchange_->wake.wait_for(lock, kInterruptPoll);
    return true;
  }

  const std::shared_ptr<LiveExchange> exchange_;
  SessionHolder session_;
  const AVIOInterruptCB interrupt_;
};

class LiveOpener final : public StreamOpener {
 public:
  ff::FormatContextPtr open(const std::string& url, const StreamAccess& access, const AVIOInterruptCB& interrupt,
                            OpenFailure& failure) override {
    return StreamOpener::ffmpeg()->open(url, access, interrupt, failure);
  }

  std::unique_ptr<StreamSource> openSource(const std::string& url, const StreamAccess& access,
                                           const AVIOInterruptCB& interrupt, OpenFailure& failure) override {
    failure = OpenFailure::Other;
    if (QUrl(QString::fromStdString(url)).scheme().compare(u"rtsp", Qt::CaseInsensitive) == 0) {
      LiveOpen opened = openLiveSource(url, access, interrupt);
      failure = opened.refused      ? OpenFailure::Refused
                : opened.unanswered ? OpenFailure::NoAnswer
                : opened.notFound   ? OpenFailure::NotFound
                                    : OpenFailure::Other;
      if (opened.source) return std::move(opened.source);
      // A camera that refused, failed or did not answer in time is not asked twice; only a
      // stream that cannot be depacketized here goes to libavformat.
      if (!opened.unsupported || interrupt.callback(interrupt.opaque)) return nullptr;
    }
    return StreamOpener::ffmpeg()->openSource(url, access, interrupt, failure);
  }
};

}  // namespace

LiveOpen openLiveSource(const std::string& url, const StreamAccess& access, const AVIOInterruptCB& interrupt) {
  LiveOpen result;
  std::optional<std::string> address = withAddressForName(url, result.failure, result.notFound);
  int opened = AVERROR(EIO);
  if (address) {
    auto exchange = std::make_shared<LiveExchange>();
    auto session = std::make_shared<std::unique_ptr<LiveSession>>();
    LiveLoop::shared().post([session, exchange, address = *address, access](UsageEnvironment& env) {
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
    result.refused = exchange->refused;
    result.unanswered = exchange->unanswered;
    result.unsupported = exchange->unsupported;
    result.failure = exchange->failure;
  }
  // One line per attempt; an interrupted one (stop, pause, deadline) is the worker's to report.
  if (opened != AVERROR_EXIT && !result.unsupported) {
    const QString shown = redactUrl(QUrl(QString::fromStdString(url)).adjusted(QUrl::RemoveUserInfo).toString());
    logf("movie: cannot open %s: %s", qUtf8Printable(shown),
         result.failure.empty() ? "the stream ended" : result.failure.c_str());
  }
  return result;
}

std::shared_ptr<StreamOpener> liveOpener() {
  static const auto opener = std::make_shared<LiveOpener>();
  return opener;
}

}  // namespace gw::rtsp
