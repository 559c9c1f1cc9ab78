#pragma once
// How much of a WS-Discovery search's reading one source address may have, decided before a
// datagram is parsed (a lookup, no XML): a few answers at once, then a few per second, so that
// one address that floods costs little and cannot use up the parsing meant for the others.
// A camera answers each of the three Probes once or twice; that stays well inside.
//
// The addresses followed are bounded: those on the Probe's own networks and the others each to
// a table of their own, so that a flood of invented foreign addresses cannot crowd out the
// local ones. What cannot be followed, and what goes beyond the whole search's parsing caps, is
// refused unread and counted: the list may then miss a device.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <unordered_map>

namespace gw::onvif {

class AnswerBudget {
 public:
  using Clock = std::chrono::steady_clock;

  static constexpr double kBurst = 4;      // answers at once from one address
  static constexpr double kPerSecond = 2;  // and then per second
  static constexpr std::size_t kMaxOnLinkSources = 4096;
  static constexpr std::size_t kMaxOtherSources = 1024;
  static constexpr int kMaxParsed = 20000;         // datagrams parsed in one search
  static constexpr int kMaxParsedOffLink = 4000;   // of which from outside the Probe's networks

  enum class Verdict {
    Read,    // parse it
    Repeat,  // this address is over its rate: a repeat, dropped
    Unread,  // no room to follow the address, or the search's caps are used up: dropped, counted
  };

  // `address` in host byte order.
  Verdict take(std::uint32_t address, bool onLink, Clock::time_point now);
  int parsed() const { return parsed_; }
  int unread() const { return unread_; }

 private:
  struct Bucket {
    double tokens;
    Clock::time_point refilled;
  };
  std::unordered_map<std::uint32_t, Bucket> onLink_;
  std::unordered_map<std::uint32_t, Bucket> others_;
  int parsed_ = 0;
  int parsedOffLink_ = 0;
  int unread_ = 0;
};

}  // namespace gw::onvif
