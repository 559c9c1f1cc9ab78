// HTTP/1.1 connections served from the main loop: request heads are read and handed to a
// handler one at a time; answers are queued and written without blocking. Used by the
// cameras' HTTP side and by the control port. Every member runs on the main thread.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "glib_handles.h"
#include "request_head.h"

namespace gw::camsim {

class HttpConnection {
 public:
  using RequestHandler = std::function<void(HttpConnection&, const HttpRequest&)>;

  // `received`: bytes already read from the socket (the start of the first request).
  HttpConnection(GObjectPtr<GSocket> socket, std::string received, RequestHandler handler,
                 std::function<void()> onClosed);
  ~HttpConnection();
  HttpConnection(const HttpConnection&) = delete;
  HttpConnection& operator=(const HttpConnection&) = delete;

  // Handles what was already received and starts watching the socket.
  void start();

  // A complete answer with a Content-Length. The connection then reads the next request if
  // the client keeps it alive, or closes once the answer is written.
  void respond(int status, std::string_view contentType, std::string_view body,
               const std::vector<std::string>& extraHeaders = {});
  // An answer whose body goes on until the connection closes: no further request is read.
  void beginStream(int status, std::string_view contentType);
  // Writes body bytes of a stream.
  void send(std::string_view bytes);
  // Writes what is queued, then closes.
  void closeWhenWritten();
  // Closes now; the owner is told through onClosed (once).
  void close();

  bool closed() const { return state_ == State::Closed; }
  bool streaming() const { return state_ == State::Streaming; }
  // Body bytes sent so far in a stream.
  std::size_t streamedBytes() const { return streamed_; }

 private:
  enum class State { Reading, Answering, Streaming, Closing, Closed };

  bool onReadable(GIOCondition condition);
  bool onWritable();
  void processReceived();
  void processRequests();
  void queue(std::string_view bytes);
  void flush();

  GObjectPtr<GSocket> socket_;
  std::string received_;
  std::string pending_;  // queued output not yet accepted by the socket
  RequestHandler handler_;
  std::function<void()> onClosed_;
  State state_ = State::Reading;
  bool keepAlive_ = false;
  bool inProcess_ = false;
  std::size_t streamed_ = 0;
  SourceHandle readWatch_;
  SourceHandle writeWatch_;
};

// The open connections of one endpoint. Closed connections are freed from an idle callback,
// never inside their own socket callbacks.
class HttpConnectionSet {
 public:
  HttpConnection& add(GObjectPtr<GSocket> socket, std::string received,
                      HttpConnection::RequestHandler handler);
  void closeAll();
  std::size_t openCount() const;
  void forEachOpen(const std::function<void(HttpConnection&)>& f);

 private:
  void reap();

  std::vector<std::unique_ptr<HttpConnection>> connections_;
  SourceHandle reaper_;
};

const char* httpReason(int status);

}  // namespace gw::camsim
