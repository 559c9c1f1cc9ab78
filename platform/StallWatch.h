#pragma once
// An opt-in diagnostic for benchmarks: with GRIDWATCH_STALL_LOG=PATH in the environment, a
// 10 ms timer on the main thread notes every gap of more than 50 ms between its ticks, that
// is every moment the event loop could not answer, as one line in PATH:
//   stall ms=73 at=1797602094569      (at: wall clock, ms since the Unix epoch, when it ended)
// The first line, "watch at=...", is written at the first tick (the event loop is running).
// Without the variable nothing is started.
namespace gw {

// Call once on the main thread after the application object exists.
void startStallWatchFromEnvironment();

}  // namespace gw
