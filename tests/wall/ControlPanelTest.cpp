// The floating control panel: where it goes, what its controls ask of the wall.
#include "wall/CameraDescriptor.h"
#include "wall/ControlPanelController.h"
#include "wall/IControlPanelDelegate.h"
#include "wall/PanelPlacement.h"
#include "wall/QTPlayerViewSubclass.h"
#include "ui_ControlPanel.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QTcpServer>
#include <QTest>

using namespace gw;

TEST(ControlPanelPlacement, MakesRoomOrStandsBesideTheWindow) {
  // In the first row the wall ends at 900 + 400 = 1300, already past the screen's 1280. It moves
  // to 1280 - 260 - 400 = 620 and its content narrows to 1280 - 260 - 900 = 120, so the panel
  // starts at 620 + 120 = 740.
  const struct {
    int screen;
    QRect frame;
    int panel;
    // No value means that the wall keeps its place or width. In the second row the panel starts at
    // the wall's right edge, 100 + 400 = 500, and ends at 760, well within the screen.
    std::optional<int> parentX, contentWidth;
    // In the third row 1280 - 260 - 1200 would put the wall at -180, so it is held at 0. The
    // content gets 1280 - 260 - 100 = 920, which is also where the panel starts.
    int panelX;
  } cases[] = {
      {1280, QRect(900, 100, 400, 300), 260, 620, 120, 740},  // no room: the wall moves and narrows
      {1280, QRect(100, 100, 400, 300), 260, std::nullopt, std::nullopt, 500},  // fits: nothing changes
      {1280, QRect(100, 100, 1200, 300), 260, 0, 920, 920},  // never left of the screen
  };
  for (const auto& c : cases) {
    const PanelPlacement p = placePanel(c.screen, c.frame, 0, c.panel);
    EXPECT_EQ(p.parentX, c.parentX) << c.frame.x();
    EXPECT_EQ(p.parentContentWidth, c.contentWidth) << c.frame.x();
    EXPECT_EQ(p.panelOrigin, QPoint(c.panelX, c.frame.y())) << c.frame.x();
  }
}

namespace {

// Stands in for the wall and notes the name of each request in order. Asking for the layout is not
// noted, so the panel may read it at any time without upsetting a comparison of the calls.
struct RecordingDelegate : IControlPanelDelegate {
  std::vector<std::string> calls;
  WallLayout mode = WallLayout::Nine;
  // The answer onPlay() gives: false plays a wall that refuses the request.
  bool playResult = true;
  WallLayout getDisplayMode() const override { return mode; }
  void showNineCams() override { calls.push_back("showNineCams"); }
  void showFourCams() override { calls.push_back("showFourCams"); }
  void showOneCam() override { calls.push_back("showOneCam"); }
  void onDisconnectAll() override { calls.push_back("onDisconnectAll"); }
  void onConnectAll() override { calls.push_back("onConnectAll"); }
  void onOpen() override { calls.push_back("onOpen"); }
  void onSettings() override { calls.push_back("onSettings"); }
  void onFullScreen() override { calls.push_back("onFullScreen"); }
  void onStopAlarm() override { calls.push_back("onStopAlarm"); }
  void onAlarm() override { calls.push_back("onAlarm"); }
  void onSetVolume(float) override { calls.push_back("onSetVolume"); }
  void onStop() override { calls.push_back("onStop"); }
  void onStopRecord() override { calls.push_back("onStopRecord"); }
  void onRecord() override { calls.push_back("onRecord"); }
  bool onPlay() override {
    calls.push_back("onPlay");
    return playResult;
  }
};

// Members are destroyed in reverse order, so the panel goes before the delegate and the slot it
// was given, and the slot before its view. Keep that order when adding members.
class Panel : public ::testing::Test {
 protected:
  void SetUp() override {
    view.setCamIndex(4);
    slot.setCamera(&view);
    slot.setCameraName("Porch");
    panel.setDelegate(&delegate);
    wallWindow.setGeometry(100, 100, 400, 300);
    wallWindow.show();
  }
  const Ui::ControlPanel& ui() { return panel.ui(); }
  QTPlayerViewSubclass view;
  CameraDescriptor slot;
  RecordingDelegate delegate;
  ControlPanelController panel;
  QWidget wallWindow;
};

}  // namespace

TEST_F(Panel, ShowsTheSlotItActsOnAndTheHideButtonGivesTheWallItsFrameBack) {
  panel.showPanelForWindow(&wallWindow, &slot);
  EXPECT_TRUE(panel.isVisible());
  EXPECT_EQ(ui().activeViewValue->text(), "4: Porch");
  EXPECT_EQ(ui().statusLabel->text(), "No camera is connected");
  EXPECT_EQ(ui().recordStatusLablel->text(), "Not recording");
  // The panel marks the layout that the delegate reports, which is Nine unless a test changes it.
  EXPECT_EQ(ui().showNineButton->property("imageName").toString(), "9_active_new.png");
  const QRect before = wallWindow.geometry();
  // geometry() leaves out the window's border and title bar while frameGeometry() includes them,
  // so size and position are noted separately.
  const QPoint frameOrigin = wallWindow.frameGeometry().topLeft();
  // Both position and size are changed by hand, so hide() has to put back a remembered frame and
  // cannot just undo a shift.
  wallWindow.setGeometry(300, 200, 200, 100);  // narrowed meanwhile
  panel.hide();
  EXPECT_FALSE(panel.isVisible());
  EXPECT_EQ(wallWindow.geometry().size(), before.size());
  EXPECT_EQ(wallWindow.frameGeometry().topLeft(), frameOrigin);
  // A removed panel leaves the window alone.
  panel.showPanelForWindow(&wallWindow, &slot);
  // After hide() this size would be replaced by the earlier one; after remove() it has to stay.
  wallWindow.resize(250, 150);
  panel.remove();
  EXPECT_EQ(wallWindow.size(), QSize(250, 150));
}

TEST_F(Panel, TheRecordControlDoesNothingForASlotThatIsNotConnected) {
  panel.showPanelForWindow(&wallWindow, &slot);
  EXPECT_FALSE(ui().recordMenu->isEnabled());
  ui().recordMenu->setSelectedSegment(0);  // as if clicked anyway
  // Calling the handler directly gets past the disabled control, so the handler must check the
  // connection itself.
  panel.onRecord();
  EXPECT_TRUE(delegate.calls.empty());
  EXPECT_EQ(ui().recordStatusLablel->text(), "Not recording");
  EXPECT_EQ(ui().recordMenu->selectedSegment(), 0) << "the segment stays as clicked";
}

TEST_F(Panel, RecordControlInContinuousAndMotionMode) {
  // Set before the panel is shown, so that it finds a connected slot and the segments can be
  // clicked.
  view.setIsConnectedCam(true);
  panel.showPanelForWindow(&wallWindow, &slot);
  // Segment 0 starts and segment 1 stops. In continuous mode, the type set at the start, they ask
  // for recording itself.
  ui().recordMenu->clickSegment(0);
  ui().recordMenu->clickSegment(1);
  EXPECT_EQ(delegate.calls, (std::vector<std::string>{"onRecord", "onStopRecord"}));
  ui().recordMotionCheckbox->click();
  EXPECT_FALSE(ui().recordAllCheckbox->isChecked()) << "exactly one record type";
  ui().recordMotionCheckbox->click();
  EXPECT_TRUE(ui().recordMotionCheckbox->isChecked()) << "clicking the box that is on changes nothing";
  // Drops the calls of continuous mode, so the comparison below covers motion mode alone.
  delegate.calls.clear();
  ui().recordMenu->clickSegment(0);
  EXPECT_EQ(ui().recordStatusLablel->text(), "Alarm");
  // The delegate only notes calls and never changes the tile, so the test sets the flag itself.
  // Stopping then has to end both the alarm and the recording, in that order.
  view.setIsRecordingCam(true);
  ui().recordMenu->clickSegment(1);
  EXPECT_EQ(delegate.calls, (std::vector<std::string>{"onAlarm", "onStopAlarm", "onStopRecord"}));
  EXPECT_EQ(ui().recordStatusLablel->text(), "Not recording");
}

TEST_F(Panel, PlayAndStopFollowTheWallsAnswer) {
  panel.showPanelForWindow(&wallWindow, &slot);
  delegate.playResult = false;
  ui().playButton->click();
  EXPECT_EQ(ui().statusLabel->text(), "No camera is connected");
  delegate.playResult = true;
  ui().playButton->click();
  // The wall took the request, yet no stream plays in this slot: the panel claims no
  // connection that it cannot see.
  EXPECT_EQ(ui().statusLabel->text(), "Connecting…");
  // An accepted request is enough to switch the buttons, although the tile was never marked as
  // connected. Stop switches them back.
  EXPECT_FALSE(ui().playButton->isEnabled());
  EXPECT_TRUE(ui().snapshotButton->isEnabled());
  ui().stopButton->click();
  EXPECT_EQ(ui().statusLabel->text(), "No camera is connected");
  EXPECT_TRUE(ui().playButton->isEnabled());
  ui().showFourButton->click();
  // Only the last call is compared, as the list still holds those from the play and stop buttons.
  EXPECT_EQ(delegate.calls.back(), "showFourCams");
}

// The panel reads the tile's words: a camera nobody answers for (a closed port) says so there
// too, while the movie goes on trying.
TEST_F(Panel, ACameraThatDoesNotAnswerSaysSoInThePanel) {
  // Listening without naming a port makes the system pick a free one. Once closed, that port
  // refuses connections, so the test need not assume that some fixed number is unused.
  QTcpServer probe;
  ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
  // Read while the server still listens: serverPort() gives 0 after close().
  const quint16 closed = probe.serverPort();
  probe.close();
  MovieOptions options;
  options.firstPause = std::chrono::milliseconds(100);
  view.setMovie(Movie::movieWithURL(QUrl(QStringLiteral("rtsp://127.0.0.1:%1/live").arg(closed)), options));
  view.setIsConnectedCam(true);
  panel.showPanelForWindow(&wallWindow, &slot);
  // qWaitFor() keeps the event loop running, which the movie and the panel need to pass on the
  // failure. It returns as soon as the text matches, so the 10 seconds are only an upper limit.
  EXPECT_TRUE(QTest::qWaitFor([&] { return ui().statusLabel->text() == "Camera does not answer"; }, 10000))
      << ui().statusLabel->text().toStdString();
  // Takes the movie off the tile while the panel, the slot and the tile all still exist.
  view.setMovie(nullptr);
}
