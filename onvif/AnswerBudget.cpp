/*
 * Keeps a token bucket per source address and decides on each datagram before it is parsed: room
 * in the table first, then the address's rate, then the search's caps.
 */
#include "onvif/AnswerBudget.h"

#include <algorithm>

namespace gw::onvif {

AnswerBudget::Verdict AnswerBudget::take(std::uint32_t address, bool onLink, Clock::time_point now) {
  auto& table = onLink ? onLink_ : others_;
  auto at = table.find(address);
  if (at == table.end()) {
    if (table.size() >= (onLink ? kMaxOnLinkSources : kMaxOtherSources)) {
      ++unread_;
      return Verdict::Unread;
    }
    at = table.emplace(address, Bucket{kBurst, now}).first;
  }
  Bucket& b = at->second;
  const double seconds = std::chrono::duration<double>(now - b.refilled).count();
  // Four answers empty a new bucket; 0.25 s later it holds 0.5, still a Repeat, and after 0.5 s it
  // holds 1.
  b.tokens = std::min(kBurst, b.tokens + std::max(0.0, seconds) * kPerSecond);
  b.refilled = now;
  if (b.tokens < 1) return Verdict::Repeat;
  if (parsed_ >= kMaxParsed || (!onLink && parsedOffLink_ >= kMaxParsedOffLink)) {
    ++unread_;
    return Verdict::Unread;
  }
  b.tokens -= 1;
  ++parsed_;
  if (!onLink) ++parsedOffLink_;
  return Verdict::Read;
}

}  // namespace gw::onvif
