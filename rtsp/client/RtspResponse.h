#pragma once
// RTSP answers read from a byte stream, bounded in every dimension a camera controls: the head
// (status line and header lines) is at most 16 KiB with at most 64 header lines, a body at most
// 64 KiB. RTP or RTCP data interleaved on the connection ("$", channel, 16-bit length) is
// skipped. Free of Qt and sockets.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gw::rtsp {

struct RtspResponse {
  int status = 0;      // 100 … 999
  std::string reason;  // the rest of the status line
  std::vector<std::pair<std::string, std::string>> headers;  // in order, values trimmed
  std::string body;
  std::string text;  // the whole answer as received, head and body

  // The first header of that name (case-insensitive), or null.
  const std::string* header(std::string_view name) const;
  // Every header of that name.
  std::vector<std::string> headers_named(std::string_view name) const;
};

class RtspResponseReader {
 public:
  static constexpr std::size_t kMaxHead = 16 * 1024;
  static constexpr std::size_t kMaxHeaderLines = 64;
  static constexpr std::size_t kMaxBody = 64 * 1024;

  enum class Result { NeedMore, Response, Error };

  void append(std::string_view bytes) { buffer_.append(bytes); }
  // The next complete answer; Error when the stream cannot be read on (error() says why), and
  // from then on always Error.
  Result next(RtspResponse& out);
  const std::string& error() const { return error_; }
  // Bytes received and not consumed yet.
  const std::string& pending() const { return buffer_; }
  void clear() { buffer_.clear(); }

 private:
  Result fail(std::string why);

  std::string buffer_;
  std::string error_;
};

// `s` without the blanks, tabs and carriage return around it.
std::string_view trimmed(std::string_view s);

// Parses a head without its blank line: status line and header lines. nullopt (with `why`)
// when it is not an RTSP answer.
std::optional<RtspResponse> parseResponseHead(std::string_view head, std::string& why);

}  // namespace gw::rtsp
