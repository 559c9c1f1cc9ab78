// The rule that cuts a camera off for what it sends besides its streams (UnaskedData), over the
// counts of a connection as its session samples them every quarter second.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

#include "media/source/live/UnaskedData.h"

namespace gw {
namespace {

using live::UnaskedData;
using namespace std::chrono_literals;

TEST(UnaskedData, CutsOffOnlyACameraWhoseDataIsMostlyOfNoStream) {
  struct Case {
    const char* name;
    std::uint64_t streamsPerSecond;  // bytes the streams take
    std::uint64_t unaskedPerSecond;  // bytes besides them
    double cutWithin;                // seconds after PLAY's answer; 0: never (in 20 s)
  };
  const Case cases[] = {
      {"an honest camera: headers, RTCP and answers beside 1 Mbit/s", 125'000, 400, 0},
      {"a 4K camera beside a metadata track not asked for", 2'000'000, 200'000, 0},
      {"nearly as much junk as picture: not more than half", 125'000, 120'000, 0},
      {"a picture, and more data of no stream than picture", 125'000, 170'000, 4.25},
      {"a picture, and junk slower than the floor's 64 KB/s", 20'000, 60'000, 0},
      // No packet yet: LIVE555 reads it all a byte at a time; cut after 64 KiB.
      {"junk only, 80 KB/s", 0, 80'000, 1.0},
      {"junk only, 10 KB/s", 0, 10'000, 7.0},
      {"junk only, as fast as loopback takes it", 0, 200'000'000, 0.25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UnaskedData rule;
    const UnaskedData::Clock::time_point start{};
    std::uint64_t read = 5000, taken = 0;  // the handshake
    bool cut = false;
    int quarter = 0;
    for (; quarter <= 80 && !cut; ++quarter) {
      cut = rule.note(read, taken, start + quarter * 250ms);
      taken += c.streamsPerSecond / 4;
      read += (c.streamsPerSecond + c.unaskedPerSecond) / 4;
    }
    EXPECT_EQ(cut, c.cutWithin > 0);
    if (!cut) continue;
    EXPECT_LE((quarter - 1) * 0.25, c.cutWithin);
    EXPECT_TRUE(rule.note(read, taken, start + 30s)) << "once cut, it stays cut";
  }
}

TEST(UnaskedData, ABurstOfJunkInOneWindowIsNotCarriedIntoTheNext) {
  UnaskedData rule;
  const UnaskedData::Clock::time_point start{};
  constexpr std::uint64_t kib = 1024;
  // A picture first; then 200 KiB of junk late in one window and 200 KiB early in the next:
  // each below the floor. 300 KiB within one window is past it.
  EXPECT_FALSE(rule.note(0, 0, start));
  EXPECT_FALSE(rule.note(1000, 1000, start + 250ms));
  EXPECT_FALSE(rule.note(1000 + 200 * kib, 1000, start + 3900ms));
  EXPECT_FALSE(rule.note(1000 + 400 * kib, 1000, start + 4100ms));
  EXPECT_FALSE(rule.note(1000 + 400 * kib, 1000, start + 8000ms));
  EXPECT_FALSE(rule.note(1000 + 400 * kib, 1000, start + 8250ms));
  EXPECT_TRUE(rule.note(1000 + 700 * kib, 1000, start + 8500ms));
}

}  // namespace
}  // namespace gw
