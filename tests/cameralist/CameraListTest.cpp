// The camera list: loading from the store, the positions of added cameras, removal, the
// commit when the wall is shown, details, help bubbles and the layout dialog.
#include "AlertCapture.h"
#include "cameralist/CameraList.h"
#include "cameralist/CameraListDrag.h"
#include "cameralist/panels/CameraManager.h"
#include "cameralist/panels/SettingsPanel.h"
#include "cameralist/panels/TableSource.h"
#include "platform/AttachedMessageWindow.h"
#include "search/SearchCamera.h"
#include "settings/Common.h"
#include "ui_CameraList.h"
#include "ui_TableSource.h"
#include "wall/CameraDrag.h"
#include "wall/CamsViewController.h"
#include "wall/QTPlayerViewSubclass.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QDialog>
#include <QDir>
#include <QDropEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <functional>

using namespace gw;

namespace {

// Fills the four keys a listed camera needs here, or empties the same four when the name is empty.
// User name, password, stream address and model are not touched, so a test that sets those has to
// see to them itself.
void store(int slot, const QString& name) {
  Common::setNameForCamIndex(slot, name);
  Common::setURLFoeCamIndex(slot, name.isEmpty() ? "" : "127.0.0.1");
  Common::setPortForCamIndex(slot, name.isEmpty() ? "" : "1");
  Common::setImageNameForCamIndex(slot, name.isEmpty() ? "" : "Onyx");
}

// Leaves the display position unset, so the position a camera has after postAdd is the one the
// list chose for it.
DataObject found(const QString& name) {
  DataObject c;
  c.setCamName(name);
  c.setCamhost("127.0.0.1");
  c.setCamPort("1");
  c.setCamUserName("admin");
  c.setCamPassword("secret");
  c.setModelName("KELVO:ORB");
  c.setImageName("Unknown_Icon");
  return c;
}

// Each test gets a new CameraList, but the settings store behind Common is shared by the whole
// process. Whatever a test writes there would be loaded by the next test's list, which is why
// TearDown empties the slots.
class CameraListTest : public testing::Test {
 protected:
  // A camera that the camera manager's search asks to add, as its add button does.
  void postAdd(const DataObject& c) {
    // cameraManage() is null until ManageCamera has run once. Opening and closing it here creates
    // the manager, which stays usable after closeWin, so its search can emit the request without a
    // visible window.
    if (!list_->cameraManage()) {
      list_->ManageCamera();
      list_->cameraManage()->closeWin();
    }
    emit list_->cameraManage()->searchCamera().addCameraRequested(c);
  }
  void TearDown() override {
    // Slot 0 is included because a test stores a camera there. Only slots with a name are emptied:
    // a test that writes a key to a nameless slot must clear it before it ends.
    for (int slot = 0; slot <= 36; ++slot)
      if (!Common::getNameCamForIndex(slot).isEmpty()) store(slot, "");
    // takeAlert looks through all top-level windows of the application, so an alert left open by a
    // failed test would otherwise be taken for one of the next test's.
    takeAlert();
  }
  // Positions in the order of the list, not sorted here, so a comparison with the result checks
  // the order of the rows as well.
  std::vector<int> positions() const {
    std::vector<int> out;
    for (const auto& c : list_->cameras()) out.push_back(c.displayPosition());
    return out;
  }
  // Held by pointer so that a test can replace the list halfway and have a new one load the store
  // again.
  std::unique_ptr<CameraList> list_ = std::make_unique<CameraList>();
};

TEST_F(CameraListTest, StoredCamerasKeepTheirPositionsThroughACommit) {
  store(5, "Yard");
  store(2, "Porch");
  Common::setNameForCamIndex(4, "");
  Common::setURLFoeCamIndex(4, "10.0.0.4");  // a slot without a name is not listed
  list_->doShowWindowCamList();
  ASSERT_EQ(list_->GetTotalCameraOnList(), 2);
  EXPECT_EQ(list_->objectValueForTableColumn(0), "Porch");
  // Slot 5 was stored before slot 2, yet the rows come in slot order.
  EXPECT_EQ(positions(), (std::vector<int>{2, 5}));
  EXPECT_EQ(list_->rows()[0].nsStringChildText(), "Status:Not connected") << "as its tile: nothing connected yet";
  EXPECT_TRUE(list_->rows()[0].nsParentImageObj()) << "the resource folder's Onyx.png";
  list_->handleListScreenView();
  EXPECT_FALSE(list_->cameraListWindow()->isVisible());
  // The commit writes each camera back to its own position, not to its row number: Porch stays in
  // slot 2 and Yard in slot 5, and slot 1 stays empty although the list has a first row.
  EXPECT_EQ(Common::getNameCamForIndex(2), "Porch");
  EXPECT_EQ(Common::getNameCamForIndex(5), "Yard");
  EXPECT_EQ(Common::getNameCamForIndex(1), "");
  // Slot 4 never had a name, so TearDown would pass over it and leave this address behind.
  Common::setURLFoeCamIndex(4, "");
}

// Every wall slot's camera is listed and can be dragged onto a tile; a listed camera without a
// wall position cannot.
TEST_F(CameraListTest, ACameraDraggedFromItsRowGoesOntoTheTileItIsDroppedOn) {
  store(0, "Shelf");
  store(3, "Porch");
  store(14, "Dock");
  list_->doShowWindowCamList();
  ASSERT_EQ(positions(), (std::vector<int>{0, 3, 14}));
  CameraListDrag* drag = list_->listDrag();
  EXPECT_FALSE(drag->mimeDataForRow(0)) << "slot 0 is not on the wall";
  EXPECT_FALSE(drag->mimeDataForRow(3)) << "no such row";
  // The drag events below keep only a pointer to this data, so it has to live until both have been
  // delivered.
  std::unique_ptr<QMimeData> dock(drag->mimeDataForRow(2));
  ASSERT_TRUE(dock);
  EXPECT_EQ(draggedCameraSlot(dock.get()), 14);

  CamsViewController* wall = list_->camsViewController();
  wall->doShowCameraViewControllerWindow();
  wall->SetCameraWindowMode(WallLayout::Four);
  // The events go straight to the tile's widget, since offscreen there is no mouse to drag with.
  // The enter event comes first, as in a real drag.
  QDragEnterEvent entered(QPoint(5, 5), Qt::MoveAction, dock.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(wall->descriptor(1)->camera(), &entered);
  QDropEvent dropped(QPointF(5, 5), Qt::MoveAction, dock.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(wall->descriptor(1)->camera(), &dropped);
  EXPECT_TRUE(dropped.isAccepted());
  // With four tiles the wall showed slots 1 to 4. Dropping slot 14 on tile 1 puts it in the place
  // of slot 1, and the other three tiles keep their cameras.
  EXPECT_EQ(wall->arrangement().shownSlots(), (std::vector<int>{14, 2, 3, 4}));
  // The number in the accessible name is the tile's position on the wall (1), not the camera's
  // slot (14).
  EXPECT_EQ(wall->descriptor(14)->camera()->accessibleTileName().toStdString(), "Camera tile 1: Dock");
  wall->moveCameraToTile(1, 1);  // back where it was, for the next test
  EXPECT_EQ(wall->arrangement().slotAt(1), 1);
  // TearDown empties camera slots only, so the arrangement's key is removed here; a later wall
  // would otherwise read it.
  Common::removeStoredKey("WallArrangement");
}

TEST_F(CameraListTest, AddedCamerasTakeTheSmallestFreePositionAndAreStoredAtOnce) {
  list_->handleListScreenView();  // loads the (empty) list
  EXPECT_EQ(list_->GetTotalCameraOnList(), 0);
  postAdd(found("First"));
  // Counting starts at 1: slot 0 is free as well but is not given to an added camera.
  EXPECT_EQ(positions(), (std::vector<int>{1}));
  EXPECT_EQ(Common::getNameCamForIndex(1), "First") << "the wall shows a camera as soon as it is added";
  list_->camsViewController()->doShowCameraViewControllerWindow();  // showing the wall commits again
  EXPECT_EQ(Common::getNameCamForIndex(1), "First");
  EXPECT_EQ(Common::getPasswordForCamIndex(1), "secret");
  EXPECT_EQ(Common::getImageNameForCamIndex(1), "Unknown_Icon");
  EXPECT_EQ(Common::getModelNameForCamIndex(1), "KELVO:ORB");
  // A row may have no picture object at all; what it must not have is one without an image in it.
  EXPECT_FALSE(list_->rows()[0].nsParentImageObj() && list_->rows()[0].nsParentImageObj()->isNull());
}

// The list writes its cameras back each time the wall shows: a camera changed, moved or deleted
// meanwhile in the per-camera panel or the camera manager's table must stay so.
TEST_F(CameraListTest, ChangesMadeInThePanelsSurviveShowingTheWall) {
  store(2, "Porch");
  store(5, "Yard");
  // store() does not write the stream address, and the commit that follows must not lose it.
  Common::setStreamURLForCamIndex(2, "rtsp://relay.example:8554/porch");
  list_->handleListScreenView();  // loads the list and writes it back
  EXPECT_EQ(Common::getStreamURLForCamIndex(2), "rtsp://relay.example:8554/porch");

  // This panel is separate from the list and writes to the store by itself, so the list's own copy
  // of the camera is older than the store from here on.
  SettingsPanel panel;
  panel.loadSettings();
  panel.camUrl(2)->setText("10.0.0.22");
  panel.camStreamUrl(2)->setText("");
  panel.saveSettingsCam(2);
  list_->ManageCamera();
  TableSource& table = list_->cameraManage()->tableSource();
  // Row 0 is Porch (slot 2) and row 1 is Yard (slot 5). Yard goes first, so that row 0 is still
  // Porch for the changes below.
  table.ui().camerasList->setCurrentRow(1);
  table.deleteButtonPressed();  // Yard
  answerQuestion("Delete");
  table.ui().camerasList->setCurrentRow(0);
  table.ui().camName->setText("Front porch");
  table.ui().userName->setText("admin");
  table.ui().password->setText("changed");
  table.ui().confirmPassword->setText("changed");
  // The index equals the slot number here: 6 moves the camera from slot 2 to slot 6.
  table.ui().displayLocation->setCurrentIndex(6);
  table.saveButtonPressed();
  EXPECT_EQ(takeAlert(), "");
  list_->cameraManage()->closeWin();

  list_->camsViewController()->doShowCameraViewControllerWindow();
  EXPECT_EQ(Common::getNameCamForIndex(6), "Front porch");
  EXPECT_EQ(Common::getURLForCamIndex(6), "10.0.0.22");
  EXPECT_EQ(Common::getStreamURLForCamIndex(6), "");
  EXPECT_EQ(Common::getPasswordForCamIndex(6), "changed");
  EXPECT_EQ(Common::getImageNameForCamIndex(6), "Onyx");
  // Null, not just empty: the keys of the slot moved away from and of the deleted slot must be
  // gone, and showing the wall must not write them again.
  for (int slot : {2, 5}) EXPECT_TRUE(Common::storedText(QString("NameCam%1").arg(slot)).isNull()) << slot;
  EXPECT_EQ(positions(), (std::vector<int>{6}));
  EXPECT_EQ(list_->objectValueForTableColumn(0), "Front porch");
  // TearDown clears through store(), which leaves the user name and password in place.
  Common::setUserNameForCamIndex(6, "");
  Common::setPasswordForCamIndex(6, "");
}

TEST_F(CameraListTest, NamesAreShownWithoutControlOrDirectionOverrideCharacters) {
  // Stored as they came (the store keeps what it was given); shown cleaned in the list, its
  // details and on the wall's tile.
  const QString name = QString::fromUtf16(u"\u202Egate\u202C\x1b[2J\u2066x\u2069");
  store(1, name);
  list_->handleListScreenView();
  ASSERT_EQ(list_->nsTableViewObj()->count(), 1);
  // The direction marks and the escape character are dropped, but "[2J" consists of printable
  // characters and stays, so the name reads "gate", "[2J", "x".
  EXPECT_EQ(list_->nsTableViewObj()->item(0)->text(), "gate[2Jx");
  list_->nsTableViewObj()->setCurrentRow(0);
  EXPECT_EQ(list_->ui().camName->text(), "gate[2Jx");
  list_->camsViewController()->doShowCameraViewControllerWindow();
  EXPECT_EQ(list_->camsViewController()->descriptor(1)->cameraName(), "gate[2Jx");
  // The list was committed to the store above, so this also checks that the cleaned name is not
  // written back over the original.
  EXPECT_EQ(Common::getNameCamForIndex(1), name);
}

TEST_F(CameraListTest, RemovalClearsTheSlotAtOnceAndNewCamerasNeverTakeAListedPosition) {
  store(1, "One");
  store(2, "Two");
  store(3, "Three");
  Common::setModelNameForCamIndex(2, "KELVO:PALE");
  list_->doShowWindowCamList();
  list_->nsTableViewObj()->setCurrentRow(1);
  EXPECT_TRUE(list_->ui().camDescriptionBox->isVisible());
  EXPECT_EQ(list_->ui().camName->text(), "Two");
  // This only opens the question and returns; the camera is deleted when answerQuestion clicks the
  // button.
  list_->segmentAction(1);
  EXPECT_EQ(answerQuestion("Delete"), "Delete the camera \u201cTwo\u201d?");
  EXPECT_EQ(positions(), (std::vector<int>{1, 3}));
  for (const auto& value : {Common::getNameCamForIndex(2), Common::getURLForCamIndex(2), Common::getPortForCamIndex(2),
                            Common::getModelNameForCamIndex(2), Common::getImageNameForCamIndex(2)})
    EXPECT_EQ(value, "");
  EXPECT_EQ(Common::getNameCamForIndex(3), "Three") << "no slot is renumbered";
  EXPECT_FALSE(list_->ui().camDescriptionBox->isVisible());
  EXPECT_EQ(list_->ui().camName->text(), "");
  // Two rows now: a new camera must not take position 2's neighbour 3, nor a slot the store holds.
  store(2, "Filled elsewhere");  // e.g. by the camera manager after the list loaded
  postAdd(found("Four"));
  postAdd(found("Five"));
  // The list holds 1 and 3 and the store holds 2, so the smallest position free in both is 4 for
  // the first camera and 5 for the next.
  EXPECT_EQ(positions(), (std::vector<int>{1, 3, 4, 5}));
  // Nothing selected: removal does nothing.
  list_->nsTableViewObj()->clearSelection();
  list_->removeCellAtSelectedRow();
  EXPECT_EQ(list_->GetTotalCameraOnList(), 4);
}

// Both ways of deleting a camera ask first, naming it; only Delete deletes.
TEST_F(CameraListTest, DeletingACameraAsksFirstAndNamesIt) {
  // The two ways differ only in how the camera is selected and how its removal is started; the
  // loop runs the same checks on both.
  const struct {
    const char* where;
    std::function<void(CameraList&)> select;
    std::function<void(CameraList&)> remove;
  } ways[] = {
      {"the list's Remove", [](CameraList& l) { l.nsTableViewObj()->setCurrentRow(1); },
       [](CameraList& l) { l.segmentAction(1); }},
      {"the camera manager's Delete",
       [](CameraList& l) {
         l.ManageCamera();
         l.cameraManage()->tableSource().ui().camerasList->setCurrentRow(1);
       },
       [](CameraList& l) { l.cameraManage()->tableSource().deleteButtonPressed(); }},
  };
  for (const auto& way : ways) {
    store(2, "Porch");
    store(5, "Yard");
    // The cameras were stored after the previous list was built, so a new one loads them, with
    // nothing selected from the round before.
    list_ = std::make_unique<CameraList>();
    list_->doShowWindowCamList();
    way.select(*list_);
    way.remove(*list_);
    QString detail;
    EXPECT_EQ(answerQuestion("Cancel", &detail), "Delete the camera \u201cYard\u201d?") << way.where;
    EXPECT_TRUE(detail.contains("position 5 of the wall")) << detail.toStdString();
    EXPECT_EQ(Common::getNameCamForIndex(5), "Yard") << way.where << ": cancelled, nothing is deleted";
    EXPECT_EQ(positions(), (std::vector<int>{2, 5})) << way.where;
    // Cancelling keeps the selection, so the second attempt needs no new select.
    way.remove(*list_);
    EXPECT_EQ(answerQuestion("Delete"), "Delete the camera \u201cYard\u201d?") << way.where;
    EXPECT_EQ(Common::getNameCamForIndex(5), "") << way.where;
    EXPECT_EQ(positions(), (std::vector<int>{2})) << way.where;
    EXPECT_EQ(Common::getNameCamForIndex(2), "Porch") << way.where;
    // The list's own Remove never opens the camera manager, so in that round there is none to
    // close.
    if (list_->cameraManage()) list_->cameraManage()->closeWin();
    store(2, "");
  }
}

// A camera the camera manager stores is listed at once; its row's status says what its tile
// says, and its details read as text, not as fields to type into.
TEST_F(CameraListTest, CamerasStoredElsewhereAreListedAndTheirStatusIsTheTiles) {
  list_->doShowWindowCamList();
  list_->ManageCamera();
  TableSource& table = list_->cameraManage()->tableSource();
  table.ui().camName->setText("Gate");
  table.ui().camUrl->setText("127.0.0.1");
  table.ui().camPort->setText("1");  // nobody answers there
  table.ui().displayLocation->setCurrentIndex(4);
  table.addButtonPressed();
  EXPECT_EQ(takeAlert(), "");
  list_->cameraManage()->closeWin();
  ASSERT_EQ(list_->GetTotalCameraOnList(), 1);
  EXPECT_EQ(list_->objectValueForTableColumn(0), "Gate");
  EXPECT_EQ(positions(), (std::vector<int>{4}));

  list_->camsViewController()->doShowCameraViewControllerWindow();  // the new camera connects
  const QTPlayerViewSubclass* tile = list_->camsViewController()->descriptor(4)->camera();
  // qWaitFor keeps the event loop running while it waits, which the connection attempt needs to
  // get anywhere; it gives up after 20 seconds.
  ASSERT_TRUE(QTest::qWaitFor([&] { return tile->stateText() == "Camera does not answer"; }, 20000))
      << tile->stateText().toStdString();
  // The row shows the tile's own state text behind "Status:", and it follows again when the wall
  // disconnects below.
  EXPECT_EQ(list_->rows()[0].nsStringChildText(), "Status:Camera does not answer");
  list_->camsViewController()->disConnectAll();
  EXPECT_EQ(list_->rows()[0].nsStringChildText(), "Status:Not connected");

  list_->nsTableViewObj()->setCurrentRow(0);
  const QList<QLineEdit*> details = list_->ui().camDescriptionBox->findChildren<QLineEdit*>();
  ASSERT_FALSE(details.isEmpty());
  for (const QLineEdit* f : details) {
    EXPECT_TRUE(f->isReadOnly()) << f->objectName().toStdString();
    EXPECT_FALSE(f->hasFrame()) << f->objectName().toStdString() << " looks like a field to type into";
  }
}

TEST_F(CameraListTest, PicturesComeFromTheDocumentsFolderFirst) {
  const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  ASSERT_TRUE(QDir().mkpath(docs));
  EXPECT_TRUE(CameraList::picturePath("Rook").endsWith("/Rook.png"));
  EXPECT_FALSE(CameraList::picturePath("Rook").startsWith(docs));
  // An empty file without an extension is enough: the name alone decides, and the documents folder
  // wins over the Rook.png found before.
  QFile own(docs + "/Rook");
  ASSERT_TRUE(own.open(QIODevice::WriteOnly));
  own.close();
  EXPECT_EQ(CameraList::picturePath("Rook"), docs + "/Rook");
  // The documents folder outlives the test, and a file left there would make the first checks fail
  // on the next run.
  own.remove();
}

TEST_F(CameraListTest, WebPageNeedsASelectedCamera) {
  list_->doShowWindowCamList();
  list_->OpenLinkInBrowser();
  EXPECT_EQ(takeAlert(), "URL is not present.Please select required Camera on Available Camera List");
}

TEST_F(CameraListTest, AHelpButtonPressedTwiceShowsThenHidesItsBubble) {
  list_->doShowWindowCamList();
  list_->HelpButton1();
  AttachedMessageWindow* bubble = list_->attachedWindowMessage();
  ASSERT_TRUE(bubble);
  EXPECT_TRUE(bubble->isVisible());
  EXPECT_EQ(bubble->side(), AttachedMessageWindow::Left);
  EXPECT_EQ(bubble->distance(), 1.0);
  EXPECT_TRUE(list_->ui().textMsg->text().startsWith("The username is set"));
  list_->HelpButton2();  // the other button only hides the shown bubble
  EXPECT_FALSE(list_->attachedWindowMessage());
  // The text already changes to the second button's on the press that only hides the bubble; the
  // next press then shows it, on the other side and at the other distance.
  EXPECT_TRUE(list_->ui().textMsg->text().startsWith("All camera configurations"));
  list_->HelpButton2();
  ASSERT_TRUE(list_->attachedWindowMessage());
  EXPECT_EQ(list_->attachedWindowMessage()->side(), AttachedMessageWindow::Above);
  EXPECT_EQ(list_->attachedWindowMessage()->distance(), 5.0);
  list_->closeAttacheWindow();
  EXPECT_FALSE(list_->attachedWindowMessage());
  EXPECT_FALSE(list_->ui().Msgview->isVisible());
}

TEST_F(CameraListTest, TheLayoutDialogSetsTheWallAndShowsIt) {
  CamsViewController* wall = list_->camsViewController();
  const struct {
    int tag;
    WallLayout layout;
  } cases[] = {{1, WallLayout::One}, {2, WallLayout::Four}, {3, WallLayout::Nine}};
  for (const auto& c : cases) {
    list_->CameraViewLayOut();
    EXPECT_TRUE(list_->camViewLayoutWindow()->isVisible());
    // The radio buttons' ids are the tags 1, 2 and 3, which stand for one, four and nine tiles.
    list_->radioBtn()->button(c.tag)->setChecked(true);
    list_->CameraViewLayOutOk();
    EXPECT_FALSE(list_->camViewLayoutWindow()->isVisible());
    EXPECT_TRUE(wall->camsViewControlerPanel()->isVisible());
    EXPECT_EQ(wall->getDisplayMode(), c.layout) << c.tag;
  }
  list_->CameraViewLayOut();
  list_->radioBtn()->button(1)->setChecked(true);
  list_->cancelButtonClicked();
  EXPECT_FALSE(list_->camViewLayoutWindow()->isVisible());
  // Button 1 was checked before cancelling, so One here would mean the choice was applied anyway.
  // Nine is left from the last case above.
  EXPECT_EQ(wall->getDisplayMode(), WallLayout::Nine);
}

TEST_F(CameraListTest, TheCameraSettingsButtonShowsThePerCameraPanelWithTheStoredValues) {
  Common::setURLFoeCamIndex(2, "10.0.0.2");
  Common::setStreamURLForCamIndex(2, "rtsp://relay.example:8554/frontdoor");
  list_->ui().btnCameraSettings->click();
  QDialog* panel = nullptr;
  // The button hands back no pointer to what it opened, so the panel is looked for among the
  // visible top-level dialogs and told apart by its tab widget.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->findChild<QTabWidget*>()) panel = d;
  ASSERT_NE(panel, nullptr) << "no per-camera settings panel was shown";
  const QList<QLineEdit*> fields = panel->findChildren<QLineEdit*>();
  // Goes by the text of the fields and not by their names, so it holds wherever in the panel the
  // address is shown.
  const bool shown = std::any_of(fields.begin(), fields.end(), [](QLineEdit* f) {
    return f->text() == "rtsp://relay.example:8554/frontdoor";
  });
  EXPECT_TRUE(shown) << "the stored stream address of camera 2 is not in the panel";
  panel->close();
  // Slot 2 was given addresses but no name, so TearDown would not clear them.
  Common::setStreamURLForCamIndex(2, "");
  Common::setURLFoeCamIndex(2, "");
}

}  // namespace
