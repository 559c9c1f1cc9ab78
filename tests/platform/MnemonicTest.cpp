#include "platform/Accessibility.h"

#include <gtest/gtest.h>

TEST(Mnemonic, IsLeftOutOfWhatAScreenReaderReads) {
  const struct {
    const char *text, *read;
  } cases[] = {{"&Record", "Record"}, {"Sto&p", "Stop"}, {"R&&D", "R&D"}, {"Plain", "Plain"}, {"End&", "End"}, {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(gw::withoutMnemonic(QString::fromUtf8(c.text)), QString::fromUtf8(c.read)) << c.text;
}
