/*
 * Gives a screen reader its view of the wall by wrapping the box and its tiles in accessible
 * objects. Qt asks the factory below for one, and gets a list for a box or a list item for a tile.
 * Neither wrapper keeps state of its own: names, states and children are read from the widgets at
 * each call. Actions go the other way: zooming goes straight to the tile, while selection and full
 * screen go to its event delegate as a mouse press or a key.
 */
#include "wall/TileAccessibility.h"

#include "wall/IQTPlayerViewDelegate.h"
#include "wall/QTPlayerViewSubclass.h"
#include "wall/TileBox.h"

#include <QAccessibleWidget>
#include <QCoreApplication>

namespace gw {
namespace {

class TileBoxAccessible final : public QAccessibleWidget {
 public:
  explicit TileBoxAccessible(TileBox* box) : QAccessibleWidget(box, QAccessible::List) {}

  QString text(QAccessible::Text t) const override {
    const QString s = QAccessibleWidget::text(t);
    return t == QAccessible::Description && s.isEmpty() ? box()->toolTip() : s;
  }
  // Child indexes are places in shownTiles(), which is built anew at each call, so this, child()
  // and indexOfChild() agree only while the layout stays the same. With three tiles shown,
  // child(2) is the last and child(3) gives null.
  int childCount() const override { return int(box()->shownTiles().size()); }
  QAccessibleInterface* child(int index) const override {
    const auto tiles = box()->shownTiles();
    return index >= 0 && index < tiles.size() ? QAccessible::queryAccessibleInterface(tiles[index]) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (!child) return -1;
    // An object that is not a tile casts to null, which is not in the list, so the answer is -1.
    return int(box()->shownTiles().indexOf(qobject_cast<QTPlayerViewSubclass*>(child->object())));
  }
  // The point is in screen coordinates, hence the mapping of each tile's corner. A point between
  // tiles gives null.
  QAccessibleInterface* childAt(int x, int y) const override {
    for (QTPlayerViewSubclass* tile : box()->shownTiles())
      if (QRect(tile->mapToGlobal(QPoint(0, 0)), tile->size()).contains(x, y))
        return QAccessible::queryAccessibleInterface(tile);
    return nullptr;
  }

 private:
  TileBox* box() const { return static_cast<TileBox*>(widget()); }
};

class TileAccessible final : public QAccessibleWidget {
 public:
  explicit TileAccessible(QTPlayerViewSubclass* tile) : QAccessibleWidget(tile, QAccessible::ListItem) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return tile()->accessibleTileName();
    if (t == QAccessible::Description) return tile()->stateDescription();
    return QAccessibleWidget::text(t);
  }

  QAccessible::State state() const override {
    QAccessible::State st = QAccessibleWidget::state();
    st.selectable = true;
    st.selected = tile()->isSelected();
    st.focusable = true;
    return st;
  }

  // The tile's list is the box, past the placeholder that holds it; full screen, its window.
  QAccessibleInterface* parent() const override {
    // Mirrors shownTiles(), which finds tiles two levels below the box; if the nesting changes,
    // both must change, or parent and child links disagree.
    QWidget* holder = tile()->parentWidget();
    if (auto* box = holder ? qobject_cast<TileBox*>(holder->parentWidget()) : nullptr)
      return QAccessible::queryAccessibleInterface(box);
    return QAccessibleWidget::parent();
  }

  QStringList actionNames() const override {
    return QStringList{pressAction(), QString::fromLatin1(kFullScreenAction), QString::fromLatin1(kZoomInAction),
                       QString::fromLatin1(kZoomOutAction), QString::fromLatin1(kResetZoomAction)} +
           QAccessibleWidget::actionNames();
  }
  QString localizedActionName(const QString& name) const override {
    // Action names stay untranslated as keys, and doAction() compares those; only the text shown
    // is translated, in the context the header's QT_TRANSLATE_NOOP uses.
    for (const char* own : {kFullScreenAction, kZoomInAction, kZoomOutAction, kResetZoomAction})
      if (name == QLatin1String(own)) return QCoreApplication::translate("gw::TileAccessibility", own);
    return QAccessibleWidget::localizedActionName(name);
  }
  QString localizedActionDescription(const QString& name) const override {
    if (name == pressAction()) return QCoreApplication::translate("gw::TileAccessibility", "Select this camera");
    if (name == QLatin1String(kFullScreenAction))
      return QCoreApplication::translate("gw::TileAccessibility", "Show this camera full screen, or back");
    if (name == QLatin1String(kZoomInAction))
      return QCoreApplication::translate("gw::TileAccessibility", "Zoom into the middle of this camera's picture");
    if (name == QLatin1String(kZoomOutAction))
      return QCoreApplication::translate("gw::TileAccessibility", "Zoom out of this camera's picture");
    if (name == QLatin1String(kResetZoomAction))
      return QCoreApplication::translate("gw::TileAccessibility", "Show this camera's whole picture");
    return QAccessibleWidget::localizedActionDescription(name);
  }
  void doAction(const QString& name) override {
    // The zoom is the tile's own, with or without a wall.
    if (name == QLatin1String(kZoomInAction)) {
      tile()->zoomIn();
      return;
    }
    if (name == QLatin1String(kZoomOutAction)) {
      tile()->zoomOut();
      return;
    }
    if (name == QLatin1String(kResetZoomAction)) {
      tile()->zoomReset();
      return;
    }
    IQTPlayerViewDelegate* wall = tile()->eventDelegate();
    if (!wall) return;
    // Both go through the delegate's ordinary input calls, so the wall handles them just as it
    // does a click or the Enter key.
    if (name == pressAction())
      wall->mousePressed(1, tile());
    else if (name == QLatin1String(kFullScreenAction))
      wall->keyPressed(kKeyCodeReturn, tile());
    else
      QAccessibleWidget::doAction(name);
  }

 private:
  QTPlayerViewSubclass* tile() const { return static_cast<QTPlayerViewSubclass*>(widget()); }
};

QAccessibleInterface* factory(const QString& className, QObject* object) {
  // Qt asks again with the superclass names while it gets null, such as QFrame for a box. Only the
  // object's own class name is answered here.
  if (!object || className != QLatin1String(object->metaObject()->className())) return nullptr;
  if (auto* tile = qobject_cast<QTPlayerViewSubclass*>(object)) return new TileAccessible(tile);
  if (auto* box = qobject_cast<TileBox*>(object)) return new TileBoxAccessible(box);
  return nullptr;
}

}  // namespace

void installTileAccessibility() {
  // The static's initialiser runs on the first call only, so each box can call this freely.
  static const bool installed = [] {
    QAccessible::installFactory(factory);
    return true;
  }();
  (void)installed;
}

}  // namespace gw
