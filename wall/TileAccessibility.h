#pragma once
// The wall's tiles as a screen reader reads them over AT-SPI: the display box is a list whose
// items are the tiles the layout shows (the placeholders between them are left out), each item
// named "Camera tile N: NAME", selectable, with the selected state of the wall's selection and a
// description of what its connection and recording do ("Camera is connected, recording, motion
// alarm on"; "Wrong user name or password"; "recording failed: …"). A tile's actions are those
// of the mouse: Press selects it, as a click; "Full screen" shows it full screen or back, as
// Enter does; "Zoom in", "Zoom out" and "Reset zoom" zoom its picture as the wheel and the View
// menu's items do.
#include <QtGlobal>

namespace gw {

// Once per process, before the first tile or box is shown (their constructors call it).
void installTileAccessibility();

// The name of a tile's full-screen action (the screen reader shows it in the user's language).
inline constexpr char kFullScreenAction[] = QT_TRANSLATE_NOOP("gw::TileAccessibility", "Full screen");
inline constexpr char kZoomInAction[] = QT_TRANSLATE_NOOP("gw::TileAccessibility", "Zoom in");
inline constexpr char kZoomOutAction[] = QT_TRANSLATE_NOOP("gw::TileAccessibility", "Zoom out");
inline constexpr char kResetZoomAction[] = QT_TRANSLATE_NOOP("gw::TileAccessibility", "Reset zoom");

}  // namespace gw
