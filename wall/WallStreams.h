#pragma once
// Which of a camera's two streams its tile shows, and the words the tile and the control panel
// use for it. A camera may serve a sub stream beside its main one: a small picture that costs a
// fraction of the main stream to decode. Small tiles show it; a tile that fills the wall or the
// screen shows the main stream, and so does a small tile zoomed in past what the sub stream's
// pixels can show. No window and no network here.
#include <QSize>
#include <QSizeF>
#include <QString>

namespace gw {

enum class WallStream { Main, Sub };

// What decides one tile's stream.
struct TileStreamFacts {
  bool hasSub = false;         // the camera has a sub stream address
  bool subFailed = false;      // the sub stream failed on this connection
  bool mainFailed = false;     // the main stream failed since the tile last asked for it
  bool large = false;          // the tile is full screen, or its layout's big tile
  bool wallShowsMain = false;  // the camera's own choice: its small tiles show the main stream
  bool zoomedPastSub = false;  // the tile is zoomed in past the sub stream's pixels (zoomNeedsMain)
};

// The main stream for a large tile, a tile zoomed past the sub stream, and a camera that wants
// it on small tiles too; the sub stream otherwise. A stream that failed is not asked for again: without a working sub stream
// the tile shows the main one; a large tile whose main stream failed keeps the sub stream.
WallStream streamForTile(const TileStreamFacts& facts);

// Whether a tile zoomed to `factor`, its picture `shown` device pixels large at 1×, shows the
// sub stream (`subSize`) larger than its own pixels: then the zoomed part comes from the main
// stream. `onMain`: the zoom asked for the main stream already; it goes back to the sub stream
// only once the sub stream has a tenth to spare (a zoom about the edge does not change streams on
// every notch), and always at 1×. With the sub stream's size not known, it stays as it is.
bool zoomNeedsMain(double factor, QSizeF shown, QSize subSize, bool onMain);

// "Main stream, 1920 × 1080", or "Sub stream" before the size is known.
QString streamDescription(WallStream stream, QSize pictureSize);

// Whether two picture sizes have visibly different shapes (one shown in the other's place gets
// black bars).
bool shapesDiffer(QSize a, QSize b);

}  // namespace gw
