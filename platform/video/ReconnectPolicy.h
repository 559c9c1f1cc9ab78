#pragma once
// The pause before each reconnect attempt: it starts short, doubles after every failed attempt up
// to a ceiling, and starts short again once video has flowed, so a camera that reboots comes back
// quickly while one that is gone for good costs one attempt every half minute.
#include <chrono>

namespace gw {

class ReconnectPolicy {
 public:
  using Duration = std::chrono::milliseconds;

  explicit ReconnectPolicy(Duration first = std::chrono::seconds(1),
                           Duration ceiling = std::chrono::seconds(30));

  // The pause to wait now; the following call returns twice as much, up to the ceiling.
  Duration nextPause();
  // Video flowed in the last session: the next pause is the first one again.
  void videoFlowed();

 private:
  Duration first_;
  Duration ceiling_;
  Duration next_;
};

}  // namespace gw
