// The wall's layouts beyond the first three, which camera each tile shows (cameras moved by
// dragging or by the keyboard) and the camera tour.
#include "wall/CamsViewController.h"

#include "settings/Common.h"
#include "settings/WallSession.h"
#include "ui_CamViewScreen.h"
#include "wall/QTPlayerViewSubclass.h"

#include <QAccessible>
#include <QInputDialog>

namespace gw {

namespace {

// A menu command: its text (with its mnemonic), tooltip and key.
QAction* command(QObject* parent, const QString& objectName, const QString& text, const QString& tip,
                 const QKeySequence& keys) {
  // The parent owns the action, so nobody deletes it by hand; it shows in no menu until the caller
  // inserts it there.
  auto* a = new QAction(text, parent);
  a->setObjectName(objectName);
  a->setToolTip(tip);
  a->setStatusTip(tip);
  a->setShortcut(keys);
  return a;
}

}  // namespace

// Null for a layout without an item, which is every layout until addArrangementMenus has filled
// the list.
QAction* CamsViewController::layoutMenuItem(WallLayout layout) const {
  for (const auto& [l, item] : layoutMenuItems_)
    if (l == layout) return item;
  return nullptr;
}

void CamsViewController::addArrangementMenus() {
  auto& u = *ui_;
  // The first three items come from the window's form and are only entered here; the loop below
  // makes the others and adds them behind these.
  layoutMenuItems_ = {{WallLayout::One, u.menuView1}, {WallLayout::Four, u.menuView4}, {WallLayout::Nine, u.menuView9}};
  // QT_TR_NOOP only marks the texts for translation; tr() in the loop looks them up when the items
  // are made.
  const struct {
    WallLayout layout;
    const char* name;
    const char* text;
    const char* tip;
    QKeySequence keys;
  } more[] = {
      {WallLayout::Sixteen, "menuView16", QT_TR_NOOP("Si&xteen Tiles"), QT_TR_NOOP("Show sixteen tiles, four rows of four"),
       QKeySequence(Qt::CTRL | Qt::Key_6)},
      {WallLayout::TwoByThree, "menuView2x3", QT_TR_NOOP("&2 \u00D7 3 Tiles"),
       QT_TR_NOOP("Show six tiles in two rows of three, for a wide screen"), QKeySequence(Qt::CTRL | Qt::Key_2)},
      {WallLayout::ThreeByTwo, "menuView3x2", QT_TR_NOOP("&3 \u00D7 2 Tiles"),
       QT_TR_NOOP("Show six tiles in three rows of two, for a tall screen"), QKeySequence(Qt::CTRL | Qt::Key_3)},
      {WallLayout::OnePlusFive, "menuView1p5", QT_TR_NOOP("1 + &5 Tiles"),
       QT_TR_NOOP("Show one big tile and five small ones; the big one plays the main stream"),
       QKeySequence(Qt::CTRL | Qt::Key_5)},
      {WallLayout::OnePlusSeven, "menuView1p7", QT_TR_NOOP("1 + &7 Tiles"),
       QT_TR_NOOP("Show one big tile and seven small ones; the big one plays the main stream"),
       QKeySequence(Qt::CTRL | Qt::Key_7)},
  };
  const QList<QAction*> viewItems = u.menuViewGroup->actions();
  // The item that follows menuView9. When menuView9 is last, value() gives null and insertAction
  // then appends. Everything below goes in before this same item, so the new entries keep the
  // order of their insertion: the layouts, the tour, its interval.
  QAction* before = viewItems.value(viewItems.indexOf(u.menuView9) + 1);
  for (const auto& m : more) {
    QAction* a = command(window_.get(), QString::fromLatin1(m.name), tr(m.text), tr(m.tip), m.keys);
    a->setCheckable(true);
    u.menuViewGroup->insertAction(before, a);
    // The layout is captured by value because the table is gone when the item is clicked. Qt has
    // already flipped a checkable item's tick when triggered arrives, so choosing the current
    // layout a second time would come in unticked; the tick is seen to after the layout is set.
    connect(a, &QAction::triggered, this, [this, a, layout = m.layout] {
      SetCameraWindowMode(layout);
      syncCheckMark(a);
    });
    layoutMenuItems_.emplace_back(m.layout, a);
  }

  tourMenu_ = command(window_.get(), QStringLiteral("tourMenu"), tr("Camera &Tour"),
                      tr("Show the listed cameras in turn on the tiles; a recording or alarmed camera keeps its tile"),
                      QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Y));
  tourMenu_->setCheckable(true);
  // The tour may have been switched on before this item existed. setChecked does not emit
  // triggered, so setting the tick never runs setTourOn.
  tourMenu_->setChecked(tour_.isOn());
  connect(tourMenu_, &QAction::triggered, this, &CamsViewController::setTourOn);
  tourIntervalMenu_ = command(window_.get(), QStringLiteral("tourIntervalMenu"), tr("Tour &Interval…"),
                              tr("Choose how many seconds the tour shows each set of cameras"),
                              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I));
  connect(tourIntervalMenu_, &QAction::triggered, this, &CamsViewController::askTourInterval);
  u.menuViewGroup->insertAction(before, tourMenu_);
  u.menuViewGroup->insertAction(before, tourIntervalMenu_);

  moveCameraMenu_ = command(window_.get(), QStringLiteral("moveCameraMenu"), tr("Mo&ve Camera to Tile…"),
                            tr("Put the selected camera on another tile; the camera there takes its place"),
                            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
  connect(moveCameraMenu_, &QAction::triggered, this, &CamsViewController::askWhereToMoveCamera);
  const QList<QAction*> cameraItems = u.menuCameraGroup->actions();
  u.menuCameraGroup->insertAction(cameraItems.value(cameraItems.indexOf(u.disConnectMenu) + 1), moveCameraMenu_);
}

// ---- Which camera each tile shows ----------------------------------------------------------

void CamsViewController::moveCameraToTile(int slot, int position) {
  tour_.userInteracted();  // the user arranges the wall: the tour waits
  arrangement_.place(slot, position);  // arrangementChanged follows
}

// The target's position is looked up before anything moves. With slot 7 on position 2, dropping
// slot 3 on it sends slot 3 to position 2, and slot 3, not slot 7, ends up selected.
void CamsViewController::cameraDropped(int slot, int ontoSlot) {
  moveCameraToTile(slot, arrangement_.positionOf(ontoSlot));
  selectTile(slot);
}

void CamsViewController::askWhereToMoveCamera() {
  if (!ui_) return;
  // At most one question stays open: the earlier one closes without an answer and the new one
  // reads the wall afresh.
  if (moveQuestion_) moveQuestion_->close();
  const int from = arrangement_.positionOf(selectedCamIndex_);
  QStringList tiles;
  for (int p = 1; p <= arrangement_.shownTiles(); ++p) {
    const CameraDescriptor* d = descriptor(arrangement_.slotAt(p));
    // The tile number keeps the entries distinct even when two cameras share a name; finding the
    // chosen entry by its text below depends on that.
    tiles << tr("Tile %1: %2").arg(p).arg(d ? d->cameraName() : QString());
  }
  auto* q = new QInputDialog(window_.get());
  q->setObjectName(QStringLiteral("moveCameraQuestion"));
  q->setAttribute(Qt::WA_DeleteOnClose);
  q->setWindowTitle(tr("Move Camera to Tile"));
  q->setAccessibleName(tr("Move camera to tile"));
  const CameraDescriptor* d = descriptor(selectedCamIndex_);
  q->setLabelText(tr("Put \u201c%1\u201d on tile:").arg(d ? d->cameraName() : QString()));
  q->setComboBoxItems(tiles);
  q->setComboBoxEditable(false);
  // Positions count from 1, list entries from 0. The selected camera may sit beyond the shown
  // tiles, for example on position 7 while four are shown; then nothing is preselected.
  if (from >= 1 && from <= tiles.size()) q->setTextValue(tiles[from - 1]);
  q->setToolTip(tr("The camera on the chosen tile takes this camera's place"));
  // Fixed when the question opens, so the camera named in the label is the one that moves even if
  // the selection changes before the answer.
  const int slot = selectedCamIndex_;
  connect(q, &QInputDialog::textValueSelected, this, [this, slot, tiles](const QString& chosen) {
    // The third entry has index 2 and gives position 3; a text not in the list gives -1 + 1 = 0
    // and moves nothing. The position alone decides, whichever camera stands there by then.
    const int position = int(tiles.indexOf(chosen)) + 1;
    if (position >= 1) moveCameraToTile(slot, position);
  });
  moveQuestion_ = q;
  q->open();
}

// Lays the tiles out first, then tells each its position, and last passes on the big tile's slot,
// so the screen reader events and the stream choice both rest on the new arrangement.
void CamsViewController::arrangementChanged() {
  setupDisplay();
  // A screen reader hears a tile's new place, or the camera that came to a place, as the
  // tile's new name.
  bool moved = false;
  // Goes over all positions, not just the shown ones, so that hidden tiles know their place too.
  for (int p = 1; p <= kWallSlots; ++p) {
    CameraDescriptor* d = descriptor(arrangement_.slotAt(p));
    if (!d || !d->camera()) continue;
    QTPlayerViewSubclass* view = d->camera();
    // Only tiles that really moved are announced: after a swap of positions 2 and 5, those two and
    // no others.
    if (view->tilePosition() == p) continue;
    view->setTilePosition(p);
    moved = true;
    if (view->isVisible()) {
      QAccessibleEvent event(view, QAccessible::NameChanged);
      QAccessible::updateAccessibility(&event);
    }
  }
  // The box's list of tiles is in another order now.
  if (moved && ui_ && ui_->displayBox->isVisible()) {
    QAccessibleEvent event(ui_->displayBox, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&event);
  }
  updateWallView();
}

void CamsViewController::updateWallView() {
  // Slots count from 1, so 0 says that no tile is full screen.
  connections_.setWallView(arrangement_.largeSlot(), fullScreen_.view() ? fullScreen_.view()->camIndex() : 0);
}

// ---- The tour --------------------------------------------------------------------------------

void CamsViewController::setTourOn(bool on) {
  tour_.setOn(on);
  // Brings the tick along when the tour is switched from elsewhere than the menu. Before the menu
  // exists there is nothing to tick, and addArrangementMenus reads the state later.
  if (tourMenu_ && tourMenu_->isChecked() != on) tourMenu_->setChecked(on);
}

void CamsViewController::askTourInterval() {
  if (!ui_) return;
  if (tourQuestion_) tourQuestion_->close();
  auto* q = new QInputDialog(window_.get());
  q->setObjectName(QStringLiteral("tourIntervalQuestion"));
  q->setAttribute(Qt::WA_DeleteOnClose);
  q->setWindowTitle(tr("Tour Interval"));
  q->setAccessibleName(tr("Tour interval"));
  q->setLabelText(tr("Seconds each set of cameras is shown (%1 to %2):")
                      .arg(WallSession::Tour::kShortest)
                      .arg(WallSession::Tour::kLongest));
  q->setInputMode(QInputDialog::IntInput);
  // The dialog keeps the entry within these bounds, so setSeconds gets no value outside them from
  // here.
  q->setIntRange(WallSession::Tour::kShortest, WallSession::Tour::kLongest);
  q->setIntValue(tour_.seconds());
  q->setToolTip(tr("How long the tour shows each set of cameras"));
  // Emitted only when the user accepts; cancelling leaves the interval as it was.
  connect(q, &QInputDialog::intValueSelected, this, [this](int seconds) { tour_.setSeconds(seconds); });
  tourQuestion_ = q;
  q->open();
}

}  // namespace gw
