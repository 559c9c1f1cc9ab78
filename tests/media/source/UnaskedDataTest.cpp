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
    bool cut;                        // within 20 s
  };
  const Case cases[] = {
      {"an honest camera: headers, RTCP and answers beside 1 Mbit/s", 125'000, 400, false},
      {"a 4K camera beside a metadata track not asked for", 2'000'000, 200'000, false},
      {"a picture, and more data of no stream than picture", 125'000, 170'000, true},
      {"nearly as much junk as picture: not more than half", 125'000, 120'000, false},
      {"junk only, 80 KB/s", 0, 80'000, true},
      {"junk only, slower than the floor's 64 KB/s", 0, 60'000, false},
      {"junk only, as fast as loopback takes it", 0, 200'000'000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UnaskedData rule;
    const UnaskedData::Clock::time_point start{};
    std::uint64_t read = 5000, taken = 4000;  // the handshake and the first packets
    bool cut = false;
    int quarter = 0;
    for (; quarter <= 80 && !cut; ++quarter) {
      cut = rule.note(read, taken, start + quarter * 250ms);
      taken += c.streamsPerSecond / 4;
      read += (c.streamsPerSecond + c.unaskedPerSecond) / 4;
    }
    EXPECT_EQ(cut, c.cut);
    // Once cut, it stays cut; a cut comes within one window of the junk's start.
    if (cut) {
      EXPECT_TRUE(rule.note(read, taken, start + 30s));
      EXPECT_LE(quarter * 250ms, UnaskedData::kWindow + 250ms);
    }
  }
}

TEST(UnaskedData, ABurstOfJunkInOneWindowIsNotCarriedIntoTheNext) {
  UnaskedData rule;
  const UnaskedData::Clock::time_point start{};
  // 200 KiB of junk late in one window and 200 KiB early in the next: each below the floor.
  EXPECT_FALSE(rule.note(0, 0, start));
  EXPECT_FALSE(rule.note(200u << 10, 0, start + 3900ms));
  EXPECT_FALSE(rule.note(400u << 10, 0, start + 4100ms));
  EXPECT_FALSE(rule.note(400u << 10, 0, start + 8000ms));
  // Counts that go back (another connection's) start a window afresh.
  EXPECT_FALSE(rule.note(100, 0, start + 8250ms));
  EXPECT_TRUE(rule.note(100 + (300u << 10), 0, start + 8500ms));
}

}  // namespace
}  // namespace gw
