/*
 * Accepts connections on one TCP port, reads from each just enough to recognise its protocol, and
 * gives the socket away together with the bytes already read. Work is driven by main loop
 * callbacks: the accept watch adds a Pending entry, whose read watch and timeout both lead to
 * finish. That is the single way out of the list, ending in a handoff or a close. A handler must
 * begin with the bytes it is given, since they can no longer be read from the socket.
 */
#include "port_listener.h"

#include <cstring>

#include "request_head.h"

namespace gw::camsim {

namespace {

// A client that connects and says nothing is let go after this long.
constexpr guint kFirstLineTimeoutMs = 10000;

}  // namespace

// On failure the result is null and both *error and *message are set; on success *message is left
// untouched. Neither pointer may be null.
std::unique_ptr<PortListener> PortListener::open(const std::string& host, int port, Handoff rtsp,
                                                 Handoff http, OpenError* error,
                                                 std::string* message) {
  *error = OpenError::Other;
  // Accepts IPv4 and IPv6 addresses in numeric form only; a name such as "localhost" is not
  // resolved and fails here.
  GObjectPtr<GInetAddress> address(g_inet_address_new_from_string(host.c_str()));
  if (!address) {
    *message = "not a numeric address: " + host;
    return nullptr;
  }
  GError* gerror = nullptr;
  GObjectPtr<GSocket> socket(g_socket_new(g_inet_address_get_family(address.get()),
                                          G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, &gerror));
  if (!socket) {
    *message = gerror->message;
    g_error_free(gerror);
    return nullptr;
  }
  GObjectPtr<GSocketAddress> where(
      g_inet_socket_address_new(address.get(), static_cast<guint16>(port)));
  // TRUE allows the address to be reused, so a restart is not held up by old connections of the
  // same port still in TIME_WAIT.
  if (!g_socket_bind(socket.get(), where.get(), TRUE, &gerror) ||
      !g_socket_listen(socket.get(), &gerror)) {
    if (g_error_matches(gerror, G_IO_ERROR, G_IO_ERROR_ADDRESS_IN_USE))
      *error = OpenError::AddressInUse;
    *message = gerror->message;
    g_error_free(gerror);
    return nullptr;
  }
  // Keeps accept from stalling the main loop when the waiting client has already gone.
  g_socket_set_blocking(socket.get(), FALSE);

  std::unique_ptr<PortListener> listener(new PortListener());
  listener->socket_ = std::move(socket);
  listener->rtsp_ = std::move(rtsp);
  listener->http_ = std::move(http);
  // With port 0 the system has chosen the port, so the real number is read back from the socket.
  GObjectPtr<GSocketAddress> local(g_socket_get_local_address(listener->socket_.get(), nullptr));
  listener->port_ = local ? g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(local.get())) : port;
  // The watch keeps a plain pointer. It stays valid when the unique_ptr is moved, and the
  // destructor drops the watch before anything else.
  PortListener* self = listener.get();
  listener->acceptWatch_ = watchSocket(listener->socket_.get(), G_IO_IN,
                                       [self](GIOCondition) { return self->onIncoming(); });
  *error = OpenError::None;
  return listener;
}

// Accepting stops first so that no entry can be added while the pending ones, whose callbacks
// point to this object, are dropped.
PortListener::~PortListener() {
  acceptWatch_.reset();
  dropPending();
  if (socket_) g_socket_close(socket_.get(), nullptr);
}

bool PortListener::onIncoming() {
  GObjectPtr<GSocket> client(g_socket_accept(socket_.get(), nullptr, nullptr));
  if (!client) return true;  // the peer went away before we got to it
  g_socket_set_blocking(client.get(), FALSE);
  // The callbacks below hold an iterator to this entry, which works because a std::list keeps
  // iterators valid while other entries come and go.
  pending_.push_back(Pending{std::move(client), {}, {}, {}});
  auto it = std::prev(pending_.end());
  it->readWatch = watchSocket(it->socket.get(), GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR),
                              [this, it](GIOCondition) { return onPendingReadable(it); });
  // Arriving data does not extend this time, so a client sending one byte a second is also cut off
  // after 10 seconds.
  it->timeout = addTimeout(kFirstLineTimeoutMs, [this, it] {
    finish(it, false);
    return false;
  });
  return true;
}

bool PortListener::onPendingReadable(std::list<Pending>::iterator it) {
  char buffer[2048];
  const gssize n = g_socket_receive(it->socket.get(), buffer, sizeof buffer, nullptr, nullptr);
  // Zero means the peer closed, a negative value a failed read. The entry is gone after finish, so
  // it must not be touched again.
  if (n <= 0) {
    finish(it, false);
    return false;
  }
  // The classifier stops asking for more at kMaxRequestHead, so this stays below 8192 + 2048
  // bytes.
  it->received.append(buffer, static_cast<std::size_t>(n));
  if (classifyRequestStart(it->received) == RequestProtocol::NeedMore) return true;
  finish(it, true);
  return false;
}

// The entry is moved out and erased before a handler runs, so a handler that calls dropPending or
// pendingCount does not meet it. Both watches go first, leaving the new owner as the only reader
// of the socket.
void PortListener::finish(std::list<Pending>::iterator it, bool hand) {
  Pending pending = std::move(*it);
  pending_.erase(it);
  pending.readWatch.reset();
  pending.timeout.reset();
  if (hand) {
    const RequestProtocol protocol = classifyRequestStart(pending.received);
    // The RTSP server takes the bytes as a C string: a NUL cannot be part of a request.
    const bool text = std::memchr(pending.received.data(), 0, pending.received.size()) == nullptr;
    if (protocol == RequestProtocol::Rtsp && rtsp_ && text) {
      rtsp_(std::move(pending.socket), std::move(pending.received));
      return;
    }
    // HTTP bytes are passed on even with a NUL among them. Unknown protocols and those without a
    // handler fall through to the close below.
    if (protocol == RequestProtocol::Http && http_) {
      http_(std::move(pending.socket), std::move(pending.received));
      return;
    }
  }
  g_socket_close(pending.socket.get(), nullptr);
}

void PortListener::dropPending() {
  while (!pending_.empty()) finish(pending_.begin(), false);
}

}  // namespace gw::camsim
