/*
 * Serves HTTP/1.1 on non-blocking sockets from the main loop. Received bytes collect until a whole
 * request is there, the handler is called, and its answer either returns the connection to
 * reading, starts an open-ended stream or leads to closing. Output that the socket does not take
 * at once waits in a buffer, and a write watch sends the rest. The connection set owns the
 * connections and deletes closed ones later from an idle callback, so a connection may close
 * itself in the middle of its own methods.
 */
#include "http_connection.h"

#include <algorithm>

namespace gw::camsim {

namespace {

// A client that does not read its stream is cut off rather than buffered without end.
constexpr std::size_t kMaxPendingOutput = 1 << 20;

std::string statusLine(int status) {
  return "HTTP/1.1 " + std::to_string(status) + " " + httpReason(status) + "\r\n";
}

}  // namespace

const char* httpReason(int status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Payload Too Large";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    // Keeps the status line well formed for other codes: 418 becomes "HTTP/1.1 418 Status".
    default: return "Status";
  }
}

HttpConnection::HttpConnection(GObjectPtr<GSocket> socket, std::string received,
                               RequestHandler handler, std::function<void()> onClosed)
    : socket_(std::move(socket)),
      received_(std::move(received)),
      handler_(std::move(handler)),
      onClosed_(std::move(onClosed)) {
  // A blocking send to a slow client would stall the main loop and every other connection with it.
  g_socket_set_blocking(socket_.get(), FALSE);
}

HttpConnection::~HttpConnection() {
  // The watches hold a raw this, so they go before the socket. onClosed_ is not called from here.
  readWatch_.reset();
  writeWatch_.reset();
  if (socket_) g_socket_close(socket_.get(), nullptr);
}

void HttpConnection::start() {
  // The watch is set before the first bytes are processed, because the handler may close the
  // connection at once and close() must find the watch to remove it.
  readWatch_ = watchSocket(socket_.get(), GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR),
                           [this](GIOCondition c) { return onReadable(c); });
  processReceived();
}

bool HttpConnection::onReadable(GIOCondition) {
  char buffer[4096];
  const gssize n = g_socket_receive(socket_.get(), buffer, sizeof buffer, nullptr, nullptr);
  if (n <= 0) {
    // End of the stream or an error (a would-block read does not come here: the source only
    // fires when something is there).
    close();
    return false;
  }
  // While streaming or closing, input is read and thrown away; left unread, it would make the
  // watch fire again and again.
  if (state_ == State::Reading) {
    received_.append(buffer, static_cast<std::size_t>(n));
    processReceived();
  } else if (state_ == State::Answering && received_.size() < kMaxRequestHead) {
    received_.append(buffer, static_cast<std::size_t>(n));  // a pipelined next request
  }
  return !closed();
}

// Answering a request leads back here. Without the guard, a batch of pipelined requests answered
// inside the handler would recurse once per request; an answer given later, from outside, starts
// the loop itself.
void HttpConnection::processReceived() {
  if (inProcess_) return;  // an answer given from inside the handler: the loop below goes on
  inProcess_ = true;
  processRequests();
  inProcess_ = false;
}

void HttpConnection::processRequests() {
  while (state_ == State::Reading) {
    const std::size_t headLength = requestHeadLength(received_);
    if (headLength == 0) {
      if (received_.size() >= kMaxRequestHead) {
        // Must be set before respond, which otherwise would announce keep-alive and go back to
        // reading.
        keepAlive_ = false;
        respond(413, "text/plain", "request head too long\n");
        closeWhenWritten();
      }
      return;
    }
    auto request = parseRequestHead(std::string_view(received_).substr(0, headLength));
    const auto bodyLength = request ? request->contentLength() : std::nullopt;
    if (!request || !bodyLength || *bodyLength > kMaxRequestHead) {
      received_.clear();
      keepAlive_ = false;
      respond(400, "text/plain", "bad request\n");
      closeWhenWritten();
      return;
    }
    // Nothing is erased yet, so the head is parsed again when more arrives. With a head of 80
    // bytes and a body of 20, 90 bytes wait, while 130 leave 30 for the next request.
    if (received_.size() < headLength + *bodyLength) return;  // the body is still coming
    received_.erase(0, headLength + *bodyLength);            // bodies are not used
    keepAlive_ = request->keepAlive();
    // Set before the call, because a handler that answers directly moves the state on, and setting
    // it afterwards would overwrite that.
    state_ = State::Answering;
    handler_(*this, *request);
    // A handler that neither answered nor closed leaves the client waiting on purpose.
  }
}

void HttpConnection::respond(int status, std::string_view contentType, std::string_view body,
                             const std::vector<std::string>& extraHeaders) {
  if (closed()) return;
  std::string head = statusLine(status);
  head += "Content-Type: " + std::string(contentType) + "\r\n";
  // The length counts bytes and tells a keep-alive client where this answer ends.
  head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  for (const auto& h : extraHeaders) head += h + "\r\n";
  head += keepAlive_ ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
  queue(head);
  queue(body);
  if (!keepAlive_) {
    closeWhenWritten();
    return;
  }
  state_ = State::Reading;
  processReceived();
}

// No length is announced, so the stream ends when the connection closes. Input received so far is
// dropped, and no further request is read.
void HttpConnection::beginStream(int status, std::string_view contentType) {
  if (closed()) return;
  std::string head = statusLine(status);
  head += "Content-Type: " + std::string(contentType) + "\r\n";
  head += "Cache-Control: no-cache\r\nConnection: close\r\n\r\n";
  state_ = State::Streaming;
  received_.clear();
  queue(head);
}

void HttpConnection::send(std::string_view bytes) {
  if (state_ != State::Streaming) return;
  // Counts body bytes handed over, including those still waiting in the buffer; the head is not
  // included.
  streamed_ += bytes.size();
  queue(bytes);
}

// Closes at once if nothing is waiting; otherwise the Closing state makes flush close after the
// last byte has been sent.
void HttpConnection::closeWhenWritten() {
  if (closed()) return;
  state_ = State::Closing;
  if (pending_.empty()) close();
}

void HttpConnection::close() {
  if (closed()) return;
  // Changing the state first makes a nested call return early, so onClosed_ runs once. That
  // callback must not delete the connection, as callers up the stack still use its members.
  state_ = State::Closed;
  readWatch_.reset();
  writeWatch_.reset();
  g_socket_close(socket_.get(), nullptr);
  if (onClosed_) onClosed_();
}

void HttpConnection::queue(std::string_view bytes) {
  if (closed() || bytes.empty()) return;
  pending_.append(bytes);
  // The limit is 1,048,576 bytes and is checked before sending, so a single larger block also
  // closes the connection.
  if (pending_.size() > kMaxPendingOutput) {
    close();
    return;
  }
  flush();
}

void HttpConnection::flush() {
  while (!pending_.empty()) {
    GError* error = nullptr;
    const gssize n = g_socket_send(socket_.get(), pending_.data(), pending_.size(), nullptr, &error);
    // A full socket buffer is not a failure: the rest stays in pending_ and a write watch is set
    // unless one is already there. Any other error closes the connection.
    if (n < 0) {
      const bool wouldBlock = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK);
      g_error_free(error);
      if (!wouldBlock) {
        close();
        return;
      }
      if (!writeWatch_)
        writeWatch_ = watchSocket(socket_.get(), G_IO_OUT, [this](GIOCondition) { return onWritable(); });
      return;
    }
    pending_.erase(0, static_cast<std::size_t>(n));
  }
  // An idle socket is nearly always writable, so a watch left in place would fire without pause.
  writeWatch_.reset();
  if (state_ == State::Closing) close();
}

bool HttpConnection::onWritable() {
  // GLib keeps a source alive while it dispatches, so flush may destroy this very watch.
  flush();
  return !closed() && !pending_.empty();
}

HttpConnection& HttpConnectionSet::add(GObjectPtr<GSocket> socket, std::string received,
                                       HttpConnection::RequestHandler handler) {
  auto connection = std::make_unique<HttpConnection>(
      std::move(socket), std::move(received), std::move(handler), [this] {
        // Several connections closing in the same round share one idle callback. It captures the
        // set, which therefore must stay at its address.
        if (!reaper_) reaper_ = addIdle([this] {
          reap();
          return false;
        });
      });
  HttpConnection& ref = *connection;
  // Stored before it starts, since start may run the handler and even close the connection. The
  // returned reference stays valid until the idle callback runs, though the connection may already
  // be closed.
  connections_.push_back(std::move(connection));
  ref.start();
  return ref;
}

void HttpConnectionSet::closeAll() {
  // Closing leaves the vector unchanged, so the loop's iterators hold; the objects go later in
  // reap.
  for (auto& c : connections_) c->close();
}

std::size_t HttpConnectionSet::openCount() const {
  return static_cast<std::size_t>(std::count_if(connections_.begin(), connections_.end(),
                                                [](const auto& c) { return !c->closed(); }));
}

void HttpConnectionSet::forEachOpen(const std::function<void(HttpConnection&)>& f) {
  // f may close connections; the vector itself only changes in reap().
  for (std::size_t i = 0; i < connections_.size(); ++i)
    if (!connections_[i]->closed()) f(*connections_[i]);
}

void HttpConnectionSet::reap() {
  // Clearing the handle lets the next connection that closes schedule a new round.
  reaper_.reset();  // safe from its own callback: GLib holds the source while dispatching
  std::erase_if(connections_, [](const auto& c) { return c->closed(); });
}

}  // namespace gw::camsim

