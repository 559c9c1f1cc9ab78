// Outside text made safe: escaped for a terminal, and cleaned for a window.
#include "platform/DisplayText.h"
#include "platform/TerminalText.h"

#include <gtest/gtest.h>

TEST(TerminalText, EveryControlAndNonUtf8ByteIsEscaped) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"Front door", "Front door"},
      {"Caf\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x93\xb7", "Caf\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x93\xb7"},  // UTF-8 passes
      {"\x1b]0;owned\x07", "\\x1b]0;owned\\x07"},                                       // title change
      {"\x1b[2J\x1b[H", "\\x1b[2J\\x1b[H"},                                             // clear screen
      {"ab\b\bXY", "ab\\x08\\x08XY"},                                                   // backspaces
      {"a\tb\nc\rd\x7f", "a\\x09b\\x0ac\\x0dd\\x7f"},
      {std::string("nul\0in", 6), "nul\\x00in"},
      {"back\\slash", "back\\\\slash"},
      {"\xff\xfe", "\\xff\\xfe"},                             // never UTF-8
      {"\xc3(", "\\xc3("},                                    // a lead byte without its follower
      {"\xc0\xaf", "\\xc0\\xaf"},                             // an overlong "/"
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},                    // a UTF-16 surrogate
      {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},           // beyond U+10FFFF
      {"cut\xe6\x97", "cut\\xe6\\x97"},                       // cut at the end
      {"\xc2\x9b" "31m", "\\u{009B}31m"},                     // C1 control sequence introducer
      {"abc\xe2\x80\xae" "fdp.exe", "abc\\u{202E}fdp.exe"},   // right-to-left override
      {"\xe2\x81\xa6x\xe2\x81\xa9", "\\u{2066}x\\u{2069}"},   // isolates
  };
  for (const auto& c : cases) EXPECT_EQ(gw::escapeForTerminal(c.in), c.out) << c.out;
}

TEST(DisplayText, NamesLoseControlAndDirectionOverrideCharacters) {
  const struct {
    const char16_t* in;
    const char16_t* out;
  } cases[] = {
      {u"Front door", u"Front door"},
      {u"Caf\u00e9 \u65e5", u"Caf\u00e9 \u65e5"},
      {u"\u202eevil\u202c", u"evil"},
      {u"a\u2066b\u2069c\u200fd\u061c", u"abcd"},
      {u"\x1b]0;x\x07name", u"]0;xname"},
      {u"line\nbreak\ttab\u2028sep", u"line break tab sep"},
      {u"c1\u009bcontrol", u"c1control"},
      {u"\u05e9\u05dc\u05d5\u05dd", u"\u05e9\u05dc\u05d5\u05dd"},  // right-to-left text itself stays
  };
  for (const auto& c : cases)
    EXPECT_EQ(gw::displayText(QString::fromUtf16(c.in)), QString::fromUtf16(c.out)) << QString::fromUtf16(c.out).toStdString();
}
