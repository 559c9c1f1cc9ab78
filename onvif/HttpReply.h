#pragma once
// An HTTP/1.x reply read from a byte stream as it arrives, bounded in every dimension the peer
// controls: the head (status line and header lines) at most 16 KiB with at most 64 header
// lines, the body at most the reader's cap (by Content-Length, chunked, or up to the
// connection's close), and the chunked framing around it at most 64 KiB more. The moment a
// bound is passed the reader says so, so that the connection can be ended there and then.
// Interim 1xx replies are skipped. Free of Qt and sockets.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gw::onvif {

struct HttpReply {
  int status = 0;  // 100 … 999; 0 until the head has been read
  std::vector<std::pair<std::string, std::string>> headers;  // in order, values trimmed
  std::string body;

  // The first header of that name (case-insensitive), or null.
  const std::string* header(std::string_view name) const;
  // Every header of that name.
  std::vector<std::string> headersNamed(std::string_view name) const;
};

class HttpReplyReader {
 public:
  static constexpr std::size_t kMaxHead = 16 * 1024;
  static constexpr std::size_t kMaxHeaderLines = 64;
  static constexpr std::size_t kMaxFraming = 64 * 1024;  // chunk-size lines, their ends, trailers

  enum class Result {
    NeedMore,   // nothing wrong; the reply goes on
    Done,       // the whole reply has been read
    TooLarge,   // a bound was passed: stop reading
    Malformed,  // not an HTTP reply
  };

  explicit HttpReplyReader(std::size_t maxBody) : maxBody_(maxBody) {}

  // Takes the next bytes of the connection. Once the result is other than NeedMore it stays
  // so, and further bytes are ignored.
  Result append(std::string_view bytes);
  // The peer closed the connection: a body that runs to the close is whole then; anything
  // else still open is cut short (Malformed).
  Result closed();
  Result result() const { return result_; }
  // The reply so far: the status and headers once the head has been read.
  const HttpReply& reply() const { return reply_; }

 private:
  enum class Body { Head, Length, UntilClose, ChunkSize, ChunkData, ChunkEnd, Trailers };
  Result step();  // reads what `pending_` holds as far as it goes
  Result startBody();
  Result finish(Result r) { return result_ = r; }
  bool line(std::string_view& out);  // the next CRLF- (or LF-) ended line of pending_, taken

  std::size_t maxBody_;
  Result result_ = Result::NeedMore;
  Body state_ = Body::Head;
  HttpReply reply_;
  std::string pending_;  // received, not consumed yet (pending_ from offset_ on)
  std::size_t offset_ = 0;
  std::size_t headBytes_ = 0;
  std::size_t framing_ = 0;
  std::size_t remaining_ = 0;  // of the Content-Length body, or of the current chunk
};

}  // namespace gw::onvif
