/*
 * Cuts the input at kept characters or line feeds, escapes the pieces between them through
 * escapeForTerminal and puts the separators back.
 */
#include "rtsp/common/TerminalText.h"

#include "platform/TerminalText.h"

namespace gw::rtsp {

std::string escapedForTerminal(std::string_view bytes, std::string_view keep) {
  if (keep.empty()) return escapeForTerminal(bytes);
  std::string out;
  for (;;) {
    const std::size_t at = bytes.find_first_of(keep);
    out += escapeForTerminal(bytes.substr(0, at));
    if (at == std::string_view::npos) return out;
    out += bytes[at];
    bytes.remove_prefix(at + 1);
  }
}

std::string escapedLines(std::string_view bytes) {
  std::string out;
  for (;;) {
    const std::size_t end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    out += escapedForTerminal(line, "\t");
    // Tested before the newline is added, so "a" gains none and "a\n" keeps its one.
    if (end == std::string_view::npos) return out;
    out += '\n';
    bytes.remove_prefix(end + 1);
  }
}

}  // namespace gw::rtsp
