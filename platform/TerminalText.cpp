/*
 * Rewrites a byte string in one pass so that it prints as inert text. ASCII bytes are handled
 * singly; anything higher goes to utf8Sequence, which validates and decodes a whole sequence or
 * reports 0. A decoded character is then copied as it stands or, if isHiddenControl knows it,
 * spelled out by number. Each branch moves the position forward, so the loop ends for any input.
 */
#include "platform/TerminalText.h"

#include <cstdint>

namespace gw {

namespace {

void appendHexByte(std::string& out, unsigned char byte) {
  static const char kDigits[] = "0123456789abcdef";
  out += "\\x";
  out += kDigits[byte >> 4];
  out += kDigits[byte & 0xF];
}

// Length of the well-formed UTF-8 sequence at `at` (2 to 4) and its code point, or 0.
int utf8Sequence(std::string_view text, std::size_t at, std::uint32_t& codePoint) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  int length = 0;
  std::uint32_t min = 0;
  // 0xC0 and 0xC1 could only begin overlong forms, and leads above 0xF4 would exceed U+10FFFF. min
  // is the smallest value that needs this length.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, codePoint = lead & 0x1Fu, min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, codePoint = lead & 0x0Fu, min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, codePoint = lead & 0x07u, min = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is rejected before its missing bytes are read.
  if (at + static_cast<std::size_t>(length) > text.size()) return 0;
  for (int i = 1; i < length; ++i) {
    const unsigned char next = byte(at + static_cast<std::size_t>(i));
    if ((next & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 80 AE goes 0x2, 0x80, 0x202E.
    codePoint = (codePoint << 6) | (next & 0x3Fu);
  }
  // Overlong forms, UTF-16 surrogates and values beyond U+10FFFF are not well-formed.
  if (codePoint < min || (codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint > 0x10FFFF) return 0;
  return length;
}

bool isHiddenControl(std::uint32_t c) {
  return (c >= 0x80 && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069) || c == 0x2028 || c == 0x2029;
}

}  // namespace

std::string escapeForTerminal(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80) {
      if (byte == '\\') {
        out += "\\\\";
      } else if (byte < 0x20 || byte == 0x7F) {
        appendHexByte(out, byte);
      } else {
        out += static_cast<char>(byte);
      }
      ++at;
      continue;
    }
    std::uint32_t codePoint = 0;
    const int length = utf8Sequence(text, at, codePoint);
    // Only the lead byte is escaped, so decoding resumes at the very next byte and valid text
    // after a broken sequence survives.
    if (length == 0) {
      appendHexByte(out, byte);
      ++at;
      continue;
    }
    if (isHiddenControl(codePoint)) {
      static const char kDigits[] = "0123456789ABCDEF";
      out += "\\u{";
      // Four digits are enough, as the highest character escaped here is U+2069.
      for (int shift = 12; shift >= 0; shift -= 4) out += kDigits[(codePoint >> shift) & 0xF];
      out += '}';
    } else {
      out.append(text.substr(at, static_cast<std::size_t>(length)));
    }
    at += static_cast<std::size_t>(length);
  }
  return out;
}

}  // namespace gw
