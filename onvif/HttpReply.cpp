/*
 * Parses an HTTP reply that arrives in pieces split at any point. append() collects bytes in
 * pending_ and step() works through them from offset_ as a state machine: head lines first, then
 * startBody() chooses how the body ends, and the body states fill reply_.body. A piece that ends
 * mid-line or mid-body leaves the state as it is for the next append(). Once result_ is no longer
 * NeedMore, further input is ignored and the same result is returned; closed() must be told of the
 * connection's end, since some bodies end only there.
 */
#include "onvif/HttpReply.h"

#include <algorithm>
#include <cctype>

namespace gw::onvif {

namespace {

// The sizes are compared first because std::equal reads as many characters of b as a has. The
// casts matter: tolower is undefined for negative char values.
bool sameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Returns a view into the caller's text, valid only as long as that text.
std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Decimal digits only, at most 18 of them (no sign, no overflow).
bool decimal(std::string_view s, std::size_t& out) {
  // On false, out may hold a partial value: "12a" leaves 12 in it.
  if (s.empty() || s.size() > 18) return false;
  out = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    out = out * 10 + std::size_t(c - '0');
  }
  return true;
}

// A chunk size: hex digits, extensions after ';' ignored; at most 15 digits.
bool chunkSize(std::string_view s, std::size_t& out) {
  // Without a ';' find gives npos and the whole line is taken. "1A;x=1" becomes "1A", which is 1 *
  // 16 + 10 = 26. Fifteen digits are 60 bits, so a 64-bit size cannot overflow.
  s = trimmed(s.substr(0, s.find(';')));
  if (s.empty() || s.size() > 15) return false;
  out = 0;
  for (char c : s) {
    const int v = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                  : (c >= 'a' && c <= 'f')                    ? c - 'a' + 10
                  : (c >= 'A' && c <= 'F')                    ? c - 'A' + 10
                                                              : -1;
    if (v < 0) return false;
    out = out * 16 + std::size_t(v);
  }
  return true;
}

}  // namespace

// The first match wins. The pointer leads into headers and is valid only until they change.
const std::string* HttpReply::header(std::string_view name) const {
  for (const auto& [n, v] : headers)
    if (sameText(n, name)) return &v;
  return nullptr;
}

std::vector<std::string> HttpReply::headersNamed(std::string_view name) const {
  std::vector<std::string> out;
  for (const auto& [n, v] : headers)
    if (sameText(n, name)) out.push_back(v);
  return out;
}

HttpReplyReader::Result HttpReplyReader::append(std::string_view bytes) {
  if (result_ != Result::NeedMore) return result_;
  pending_.append(bytes);
  const Result r = step();
  // What was consumed goes, now and then, so that a long reply is not copied over and over.
  if (offset_ > 65536 || offset_ == pending_.size()) {
    // Erasing moves the text that the views from line() point into; none of them outlives step().
    pending_.erase(0, offset_);
    offset_ = 0;
  }
  return r;
}

HttpReplyReader::Result HttpReplyReader::closed() {
  if (result_ != Result::NeedMore) return result_;
  // Only a body without a declared end is complete at the close. A close within the head, a
  // counted body or the chunks means the reply was cut short.
  return finish(state_ == Body::UntilClose ? Result::Done : Result::Malformed);
}

// Without a line end offset_ stays put, so the partial line is read again whole when more has
// come. A bare '\n' is accepted as well as "\r\n".
bool HttpReplyReader::line(std::string_view& out) {
  const std::size_t end = pending_.find('\n', offset_);
  if (end == std::string::npos) return false;
  out = std::string_view(pending_).substr(offset_, end - offset_);
  if (!out.empty() && out.back() == '\r') out.remove_suffix(1);
  offset_ = end + 1;
  return true;
}

HttpReplyReader::Result HttpReplyReader::step() {
  while (result_ == Result::NeedMore) {
    const std::size_t before = offset_;
    std::string_view l;
    switch (state_) {
      case Body::Head: {
        if (!line(l)) {
          // The unfinished line counts too, so a peer that never sends a line end cannot make
          // pending_ grow without bound.
          if (headBytes_ + pending_.size() - offset_ > kMaxHead) return finish(Result::TooLarge);
          return result_;
        }
        // Counts the line end as well: "HTTP/1.1 200 OK" with its "\r\n" adds 17. The count is not
        // reset after an interim answer, so all heads share one limit.
        headBytes_ += offset_ - before;
        if (headBytes_ > kMaxHead) return finish(Result::TooLarge);
        // Status 0 means that no status line has been read. Replacing reply_ after an interim
        // answer brings this state back, so the next line is again taken as a status line.
        if (reply_.status == 0) {
          // "HTTP/1.1 200 OK"
          if (l.substr(0, 7) != "HTTP/1." || l.size() < 12 || l[8] != ' ') return finish(Result::Malformed);
          // The three digits stand at 9 to 11, and only a space or the line's end may follow them:
          // "HTTP/1.1 2000" is malformed.
          std::size_t status = 0;
          if (!decimal(l.substr(9, 3), status) || status < 100 || (l.size() > 12 && l[12] != ' '))
            return finish(Result::Malformed);
          reply_.status = int(status);
        } else if (!l.empty()) {
          if (l.front() == ' ' || l.front() == '\t') {
            // A folded line needs a header to continue; without this check back() would be called
            // on an empty vector.
            if (reply_.headers.empty()) return finish(Result::Malformed);
            reply_.headers.back().second += ' ';
            reply_.headers.back().second += trimmed(l);  // a folded line continues the last
            continue;
          }
          const std::size_t colon = l.find(':');
          if (colon == std::string_view::npos || colon == 0) return finish(Result::Malformed);
          if (reply_.headers.size() >= kMaxHeaderLines) return finish(Result::TooLarge);
          reply_.headers.emplace_back(std::string(trimmed(l.substr(0, colon))), std::string(trimmed(l.substr(colon + 1))));
        } else if (reply_.status < 200) {
          // An interim answer ("100 Continue"): the real one follows.
          reply_ = HttpReply{};
        } else {
          const Result r = startBody();
          if (r != Result::NeedMore) return finish(r);
        }
        break;
      }
      case Body::Length:
      case Body::ChunkData: {
        // With 100 bytes due and 40 at hand, 40 are moved and 60 stay due for the next append().
        // The cap was already checked when remaining_ was set.
        const std::size_t take = std::min(remaining_, pending_.size() - offset_);
        reply_.body.append(pending_, offset_, take);
        offset_ += take;
        remaining_ -= take;
        if (remaining_ > 0) return result_;
        if (state_ == Body::Length) return finish(Result::Done);
        state_ = Body::ChunkEnd;
        break;
      }
      case Body::UntilClose: {
        const std::size_t take = pending_.size() - offset_;
        // No length was declared here, so the cap is checked on every piece, before it is stored.
        if (reply_.body.size() + take > maxBody_) return finish(Result::TooLarge);
        reply_.body.append(pending_, offset_, take);
        offset_ += take;
        return result_;
      }
      case Body::ChunkSize:
      case Body::ChunkEnd:
      case Body::Trailers: {
        if (!line(l)) {
          // Size lines, chunk ends and trailers add nothing to the body, so its cap does not hold
          // them; they have this limit of their own.
          if (framing_ + pending_.size() - offset_ > kMaxFraming) return finish(Result::TooLarge);
          return result_;
        }
        framing_ += offset_ - before;
        if (framing_ > kMaxFraming) return finish(Result::TooLarge);
        if (state_ == Body::ChunkEnd) {
          // Chunk data must be followed by an empty line; anything else means the declared size
          // was wrong.
          if (!l.empty()) return finish(Result::Malformed);
          state_ = Body::ChunkSize;
        } else if (state_ == Body::Trailers) {
          // Trailer fields are read past and not kept.
          if (l.empty()) return finish(Result::Done);
        } else {
          std::size_t size = 0;
          if (!chunkSize(l, size)) return finish(Result::Malformed);
          // Written as a subtraction so that a huge size cannot overflow a sum; the body never
          // exceeds maxBody_, so the difference cannot wrap. With a cap of 524288 and 524000
          // stored, a chunk of 512 is refused because only 288 fit.
          if (size > maxBody_ - reply_.body.size()) return finish(Result::TooLarge);
          remaining_ = size;
          state_ = size == 0 ? Body::Trailers : Body::ChunkData;
        }
        break;
      }
    }
  }
  return result_;
}

HttpReplyReader::Result HttpReplyReader::startBody() {
  // These statuses carry no body, whatever their headers say; waiting for one would hang until a
  // timeout.
  if (reply_.status == 204 || reply_.status == 304) return Result::Done;
  if (const std::string* coding = reply_.header("Transfer-Encoding")) {
    // The last coding decides; a body not chunked last runs to the close.
    const std::string_view codings(*coding);
    // For "gzip, chunked" the last coding is "chunked". Content-Length is not looked at when this
    // header is present.
    const std::size_t comma = codings.rfind(',');
    const std::string_view last = trimmed(comma == std::string_view::npos ? codings : codings.substr(comma + 1));
    state_ = sameText(last, "chunked") ? Body::ChunkSize : Body::UntilClose;
    return Result::NeedMore;
  }
  const std::vector<std::string> lengths = reply_.headersNamed("Content-Length");
  if (lengths.empty()) {
    state_ = Body::UntilClose;
    return Result::NeedMore;
  }
  // Repeated, the values must agree.
  std::size_t length = 0;
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    std::size_t each = 0;
    // "10" and "10" give 10, "10" and "12" are malformed, and so is a single "10, 10", as the
    // comma is no digit.
    if (!decimal(lengths[i], each) || (i > 0 && each != length)) return Result::Malformed;
    length = each;
  }
  // Refused on the head alone, before any of the body is stored.
  if (length > maxBody_) return Result::TooLarge;
  if (length == 0) return Result::Done;
  remaining_ = length;
  state_ = Body::Length;
  return Result::NeedMore;
}

}  // namespace gw::onvif
