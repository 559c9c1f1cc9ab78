#pragma once
// Keeping a top-level window on its screen: whatever size it asks for (a layout's default, a
// geometry remembered from a larger screen or another scale factor), it opens no larger than
// the screen's available area, frame included, and wholly on it.
#include <QMargins>
#include <QRect>
#include <QString>

class QScreen;
class QWidget;

namespace gw {

// The content geometry for a window that wants `wanted` (content, not frame) on a screen whose
// available area is `available`, with a frame of `frame` around the content: as large as
// wanted but no larger than the area allows, moved as little as it takes to lie in it.
QRect fitIntoArea(const QRect& wanted, const QRect& available, const QMargins& frame);

// The screen called `name`, or the primary one when none is.
QScreen* screenNamed(const QString& name);

// The frame around `window`: its present frame once shown (none without a window manager), and
// before that the title bar and thin borders a window manager is likely to give it (assuming
// none would be too little where there is one; the window is fitted again once shown).
QMargins expectedFrame(const QWidget* window);

// Gives `window` the content geometry `wanted`, fitted into `screen`'s available area.
void placeOnScreen(QWidget* window, const QRect& wanted, QScreen* screen);

}  // namespace gw
