/*
 * Adds three zoom actions to the end of a menu and runs each on whichever tile is current when it
 * is triggered. The constructor makes them through add(), which ties an action to a tile method.
 * The target function is asked anew at each trigger, so no tile pointer is kept between commands.
 */
#include "wall/TileZoomCommands.h"

#include "wall/QTPlayerViewSubclass.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

namespace gw {

TileZoomCommands::TileZoomCommands(QMenu* menu, std::function<QTPlayerViewSubclass*()> target, QObject* parent)
    : QObject(parent), target_(std::move(target)) {
  menu->addSeparator();
  // QMenu does not show its actions' tool tips by default.
  menu->setToolTipsVisible(true);
  // Ctrl+= as well: on most keyboards "+" is Shift+=, and users press Ctrl and the key.
  zoomIn_ = add(menu, tr("Zoom &In"),
                tr("Zoom into the picture of the selected camera, or of the full-screen one (the mouse wheel "
                   "zooms about the pointer; drag to move the picture)"),
                {QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal)}, &QTPlayerViewSubclass::zoomIn);
  zoomOut_ = add(menu, tr("Zoom &Out"), tr("Zoom out of the picture of the selected camera, or of the full-screen one"),
                 {QKeySequence::ZoomOut}, &QTPlayerViewSubclass::zoomOut);
  reset_ = add(menu, tr("&Reset Zoom"), tr("Show the whole picture of the selected camera, or of the full-screen one"),
               {QKeySequence(Qt::CTRL | Qt::Key_0)}, &QTPlayerViewSubclass::zoomReset);
}

QAction* TileZoomCommands::add(QMenu* menu, const QString& text, const QString& tip, const QList<QKeySequence>& keys,
                               bool (QTPlayerViewSubclass::*command)()) {
  auto* action = new QAction(text, this);
  action->setToolTip(tip);
  action->setStatusTip(tip);
  action->setShortcuts(keys);
  menu->addAction(action);
  connect(action, &QAction::triggered, this, [this, command] {
    // An empty target function, a null tile or a tile without a movie makes the command do
    // nothing; the method's bool result is not used.
    QTPlayerViewSubclass* tile = target_ ? target_() : nullptr;
    if (tile && tile->movie()) (tile->*command)();
  });
  return action;
}

}  // namespace gw
