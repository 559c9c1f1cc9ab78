#pragma once
// Where the control panel goes beside the wall window, and how the wall window makes room for
// it when the screen is too narrow. Screen coordinates with y growing downwards; the panel's
// top edge is level with the window frame's top edge.
#include <QPoint>
#include <QRect>

#include <optional>

namespace gw {

struct PanelPlacement {
  std::optional<int> parentX;             // the window frame moves here …
  std::optional<int> parentContentWidth;  // … and its content gets this width
  QPoint panelOrigin;                     // the panel's top-left corner
};

// screenWidth: width of the main screen; frame: the window's frame (title bar and borders
// included); frameExtraWidth: frame width minus content width; panelWidth: the panel's width.
PanelPlacement placePanel(int screenWidth, const QRect& frame, int frameExtraWidth, int panelWidth);

}  // namespace gw
