#pragma once
// Whether a camera takes connections at its port again: a cheap look while a movie waits out
// the pause before its next attempt, so that a camera back from a reboot is tried as soon as it
// answers rather than after the rest of a pause that may have grown to half a minute.
//
// A non-blocking TCP connect to the address's host and port (554 when it names none), closed as
// soon as it is made: nothing is sent, no RTSP session is opened. Called on a movie's worker
// thread, never the main thread; a host name is looked up there as an attempt's open does.
#include <chrono>
#include <functional>
#include <string>

namespace gw {

// True when the connect to `url`'s host and port succeeds within `within`. False when it is
// refused, the host has no address, the address names no host, or `stop()` turns true first
// (looked at every few milliseconds while the connect is under way).
bool portAnswers(const std::string& url, std::chrono::milliseconds within, const std::function<bool()>& stop);

}  // namespace gw
