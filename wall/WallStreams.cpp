/*
 * Stateless decisions on plain values: the answer of zoomNeedsMain goes into streamForTile as
 * zoomedPastSub, and back into zoomNeedsMain as onMain on the next call.
 */
#include "wall/WallStreams.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace gw {

WallStream streamForTile(const TileStreamFacts& f) {
  // Comes before the mainFailed test, so when both streams have failed the answer is still Main.
  if (!f.hasSub || f.subFailed) return WallStream::Main;
  if ((f.large || f.wallShowsMain || f.zoomedPastSub) && !f.mainFailed) return WallStream::Main;
  return WallStream::Sub;
}

bool zoomNeedsMain(double factor, QSizeF shown, QSize subSize, bool onMain) {
  if (factor <= 1.0 || shown.isEmpty()) return false;
  if (subSize.isEmpty()) return onMain;
  // View pixels per sub stream pixel, the larger of both ways.
  const double enlarged = factor * std::max(shown.width() / subSize.width(), shown.height() / subSize.height());
  // 352 × 198 shown from a 704 × 396 sub stream at 1.9× gives 0.95: Main is kept, but not newly
  // asked for.
  return enlarged > (onMain ? 0.9 : 1.0);
}

QString streamDescription(WallStream stream, QSize size) {
  const QString name = stream == WallStream::Main
                           ? QCoreApplication::translate("gw::TileConnections", "Main stream")
                           : QCoreApplication::translate("gw::TileConnections", "Sub stream");
  if (size.isEmpty()) return name;
  return QStringLiteral("%1, %2 \u00D7 %3").arg(name).arg(size.width()).arg(size.height());
}

bool shapesDiffer(QSize a, QSize b) {
  if (a.isEmpty() || b.isEmpty()) return false;
  // Without the cast, integer division would make 16:9 and 4:3 both 1.
  const double ra = double(a.width()) / a.height();
  const double rb = double(b.width()) / b.height();
  // Two per cent: 1920 × 1080 and 704 × 396 are one shape; 16:9 and 4:3 are not.
  return std::abs(ra - rb) > 0.02 * std::max(ra, rb);
}

}  // namespace gw
