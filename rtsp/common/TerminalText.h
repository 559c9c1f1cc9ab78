#pragma once
// Camera text made safe to print on a terminal, as the direct RTSP clients print it: the
// program's shared escaping (platform/TerminalText.h: controls, C1 and bidirectional marks,
// bytes that are not UTF-8, and the backslash become visible escapes), with the few layout
// characters the clients' own output is made of let through.
#include <string>
#include <string_view>

namespace gw::rtsp {

// `keep` lists ASCII control characters that pass unescaped (for example "\t").
std::string escapedForTerminal(std::string_view bytes, std::string_view keep = {});

// Several lines: each escaped on its own (tabs kept), joined by "\n"; a CR that ends a line
// goes, one anywhere else is escaped.
std::string escapedLines(std::string_view bytes);

}  // namespace gw::rtsp
