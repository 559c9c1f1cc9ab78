/*
 * Cuts a byte stream into RTSP answers. Bytes go in through append(), and next() is then called
 * until it returns NeedMore, since one read may hold several answers or a fraction of one. next()
 * drops blank lines and interleaved frames, finds the end of the head, lets parseResponseHead()
 * split it into status and headers, and waits for the body that Content-Length announces. An
 * answer leaves the buffer only when complete, and the first error is final for that reader.
 */
#include "rtsp/client/RtspResponse.h"

#include <algorithm>
#include <cctype>

namespace gw::rtsp {

namespace {

// The casts matter: std::tolower is undefined for a negative char, which a byte above 0x7F can be.
bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Where the head ends (the index just past the blank line) and how long the head is without it.
std::optional<std::pair<std::size_t, std::size_t>> headEnd(std::string_view b) {
  // Accepts bare LF as well as CRLF. For "A\r\n\r\n" the newline at index 2 matches and gives {5,
  // 3}: the body starts at 5 and the head "A\r\n" keeps its last line break.
  for (std::size_t i = 0; i < b.size(); ++i) {
    if (b[i] != '\n') continue;
    if (i + 1 < b.size() && b[i + 1] == '\n') return std::pair{i + 2, i + 1};
    if (i + 2 < b.size() && b[i + 1] == '\r' && b[i + 2] == '\n') return std::pair{i + 3, i + 1};
  }
  return std::nullopt;
}

}  // namespace

// The result is a view into the caller's characters and lives no longer than they do. Lines are
// split at '\n', so the '\r' of a CRLF is removed here.
std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The pointer refers into headers and is valid while that vector is unchanged.
const std::string* RtspResponse::header(std::string_view name) const {
  for (const auto& [n, v] : headers)
    if (sameName(n, name)) return &v;
  return nullptr;
}

// Repeated headers are kept apart, which lets a 401 offer several WWW-Authenticate challenges.
std::vector<std::string> RtspResponse::headers_named(std::string_view name) const {
  std::vector<std::string> out;
  for (const auto& [n, v] : headers)
    if (sameName(n, name)) out.push_back(v);
  return out;
}

std::optional<RtspResponse> parseResponseHead(std::string_view head, std::string& why) {
  RtspResponse r;
  std::size_t lineEnd = head.find('\n');
  // Twelve characters is the shortest line accepted: "RTSP/1.0 200", with no reason phrase.
  const std::string_view status = trimmed(head.substr(0, lineEnd));
  // "RTSP/1.0 200 OK"
  if (!status.starts_with("RTSP/") || status.size() < 12) {
    why = "the answer does not begin with an RTSP status line";
    return std::nullopt;
  }
  // The length test comes first so the three digit positions exist. The code must end at a space
  // or the end of the line and not start with 0: "2000" and "099" are both refused.
  const std::size_t space = status.find(' ');
  if (space == std::string_view::npos || space + 4 > status.size() || !std::isdigit((unsigned char)status[space + 1]) ||
      !std::isdigit((unsigned char)status[space + 2]) || !std::isdigit((unsigned char)status[space + 3]) ||
      (space + 4 < status.size() && status[space + 4] != ' ') || status[space + 1] == '0') {
    why = "the answer's status line has no status code";
    return std::nullopt;
  }
  r.status = (status[space + 1] - '0') * 100 + (status[space + 2] - '0') * 10 + (status[space + 3] - '0');
  r.reason = std::string(trimmed(status.substr(std::min(status.size(), space + 4))));

  // The head normally ends in a newline, so the walk stops when nothing follows the last one.
  while (lineEnd != std::string_view::npos && lineEnd + 1 < head.size()) {
    const std::size_t from = lineEnd + 1;
    lineEnd = head.find('\n', from);
    const std::string_view line = head.substr(from, lineEnd == std::string_view::npos ? head.npos : lineEnd - from);
    if (trimmed(line).empty()) continue;
    // Folding is handled before the header count, so a continuation line does not use up one of
    // the 64. The line is not empty here, which makes front() valid.
    if ((line.front() == ' ' || line.front() == '\t') && !r.headers.empty()) {
      r.headers.back().second += " ";
      r.headers.back().second += trimmed(line);  // a folded line goes on the header before it
      continue;
    }
    if (r.headers.size() >= RtspResponseReader::kMaxHeaderLines) {
      why = "the answer has more than 64 header lines";
      return std::nullopt;
    }
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;  // not a header: passed over
    r.headers.emplace_back(std::string(trimmed(line.substr(0, colon))), std::string(trimmed(line.substr(colon + 1))));
  }
  return r;
}

// The first reason is kept and makes next() return Error from then on. clear() empties just the
// buffer; reading a new stream takes a new reader.
RtspResponseReader::Result RtspResponseReader::fail(std::string why) {
  if (error_.empty()) error_ = std::move(why);
  buffer_.clear();
  return Result::Error;
}

RtspResponseReader::Result RtspResponseReader::next(RtspResponse& out) {
  if (!error_.empty()) return Result::Error;
  for (;;) {
    // Blank lines between answers are allowed.
    std::size_t skip = 0;
    while (skip < buffer_.size() && (buffer_[skip] == '\r' || buffer_[skip] == '\n')) ++skip;
    buffer_.erase(0, skip);
    if (buffer_.empty()) return Result::NeedMore;
    // An interleaved frame has a 4-byte header with a big-endian length: bytes 0x05 0xDC mean
    // 1500, so 1504 bytes are dropped. A partial frame stays buffered until its remainder arrives.
    if (buffer_[0] != '$') break;
    if (buffer_.size() < 4) return Result::NeedMore;
    const std::size_t length = (std::size_t(static_cast<unsigned char>(buffer_[2])) << 8) |
                               static_cast<unsigned char>(buffer_[3]);
    if (buffer_.size() < 4 + length) return Result::NeedMore;
    buffer_.erase(0, 4 + length);
  }

  const auto end = headEnd(buffer_);
  if (!end) {
    if (buffer_.size() > kMaxHead) return fail("the answer's head is longer than 16 KiB");
    // Checks whatever part of the first five bytes has arrived: "RTS" may still become an answer,
    // while "HTT" fails now instead of after 16 KiB.
    const std::size_t n = std::min<std::size_t>(5, buffer_.size());
    if (buffer_.compare(0, n, "RTSP/", n) != 0) return fail("the answer does not begin with an RTSP status line");
    return Result::NeedMore;
  }
  // A single append may bring an overlong head together with its blank line, which the test above
  // does not see.
  if (end->second > kMaxHead) return fail("the answer's head is longer than 16 KiB");
  std::string why;
  auto parsed = parseResponseHead(std::string_view(buffer_).substr(0, end->second), why);
  if (!parsed) return fail(why);

  std::size_t bodyLength = 0;
  // Without the header the body is taken as empty. At most nine digits are let through, so the
  // largest value, 999,999,999, fits std::stoul and it cannot throw.
  if (const std::string* length = parsed->header("Content-Length")) {
    if (length->empty() || length->size() > 9 || !std::all_of(length->begin(), length->end(), [](char c) {
          return std::isdigit(static_cast<unsigned char>(c));
        }))
      return fail("the answer's Content-Length is not a number");
    bodyLength = std::stoul(*length);
    if (bodyLength > kMaxBody) return fail("the answer's body is longer than 64 KiB");
  }
  // Nothing has been consumed yet; the next call parses the same head again with more of the body
  // present.
  if (buffer_.size() < end->first + bodyLength) return Result::NeedMore;
  parsed->body = buffer_.substr(end->first, bodyLength);
  parsed->text = buffer_.substr(0, end->first + bodyLength);
  // What follows the body is the start of the next answer and stays in the buffer.
  buffer_.erase(0, end->first + bodyLength);
  out = std::move(*parsed);
  return Result::Response;
}

}  // namespace gw::rtsp
