#pragma once
// Text that came from a camera, made safe to print on a terminal: every control byte (C0, DEL),
// every C1 control written as UTF-8, every byte that is not part of valid UTF-8, and the
// backslash itself are written as \xNN (the backslash as \\); valid UTF-8 text passes as it is.
// A camera can then neither move the cursor, retitle the window nor clear the screen.
//
// The one function the direct RTSP clients escape through; kept small so that a shared
// project-wide escaping function can take its place.
#include <string>
#include <string_view>

namespace gw::rtsp {

// `keep` lists ASCII control characters that pass unescaped (for example "\t").
std::string escapedForTerminal(std::string_view bytes, std::string_view keep = {});

// Several lines: each escaped on its own (tabs kept), joined by "\n"; a CR that ends a line
// goes, one anywhere else is escaped.
std::string escapedLines(std::string_view bytes);

}  // namespace gw::rtsp
