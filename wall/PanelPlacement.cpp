/*
 * Places the panel flush against the window's right edge, after shifting and narrowing a window
 * that leaves too little room.
 */
#include "wall/PanelPlacement.h"

#include <algorithm>

namespace gw {

PanelPlacement placePanel(int screenWidth, const QRect& frame, int frameExtraWidth, int panelWidth) {
  PanelPlacement p;
  const int room = screenWidth - (frame.x() + frame.width());
  QRect f = frame;
  // Screen 1000, frame x 100 and width 800, no extra width, panel 200: 100 is lacking, so x
  // becomes 0 and both width and panel x 700.
  if (panelWidth > room) {
    const int over = panelWidth - room;
    const int newX = std::max(0, frame.x() - over);
    const int contentWidth = frame.width() - over;
    p.parentX = newX;
    p.parentContentWidth = contentWidth;
    f = QRect(newX, frame.y(), contentWidth + frameExtraWidth, frame.height());
  }
  p.panelOrigin = QPoint(f.x() + f.width(), f.y());
  return p;
}

}  // namespace gw
