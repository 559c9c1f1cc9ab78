#pragma once
// Camera text made safe for a terminal and for tab-separated columns: the project's terminal
// escaping (platform/TerminalText.h) for Qt text. Control characters (tabs and line breaks
// included) become "\xNN", C1 controls, bidirectional overrides and line separators "\u{XXXX}",
// a backslash "\\", so nothing a camera sends can move the cursor or split a column.
#include <QString>

namespace gw::onvif {
QString terminalText(const QString& text);
}  // namespace gw::onvif
