#pragma once
// Text from outside (a camera's name, an RTSP server's header) made safe to print on a
// terminal: nothing in the result can move the cursor, clear the screen, set the window title,
// reorder the line or end it. No Qt: the command-line tools and the discovery library use it.
//
//   - printable ASCII and well-formed UTF-8 of printable characters pass unchanged;
//   - a backslash becomes "\\", so that every escape below is unambiguous;
//   - control bytes (0x00-0x1F, 0x7F: ESC, BEL, backspace, tab, line breaks) and every byte
//     that is not part of well-formed UTF-8 become "\xNN" (two lower-case hex digits);
//   - C1 controls (U+0080-U+009F), bidirectional marks, embeddings, overrides and isolates
//     (U+061C, U+200E, U+200F, U+202A-U+202E, U+2066-U+2069) and the line and paragraph
//     separators (U+2028, U+2029) become "\u{XXXX}".
#include <string>
#include <string_view>

namespace gw {

std::string escapeForTerminal(std::string_view text);

}  // namespace gw
