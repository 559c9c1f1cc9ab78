#pragma once
// Camera text made safe for a terminal and for tab-separated columns.
#include <QString>

namespace gw::onvif {
// Control characters (tabs and line breaks included), DEL and the C1 range become "\xNN" or
// "\u{NNNN}", and a backslash becomes "\\", so nothing a camera sends can move the cursor,
// change colours or split a column.
QString terminalText(const QString& text);
}  // namespace gw::onvif
