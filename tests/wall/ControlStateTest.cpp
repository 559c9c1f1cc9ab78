// What the wall's buttons and menu items offer for the selected tile, without a wall window:
// the model, and widgets bound to it (buttons, the slider, menu items, none shown).
#include "wall/ControlState.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QPushButton>
#include <QSlider>

#include <memory>
#include <set>
#include <vector>

using namespace gw;
using C = ControlState::Control;

namespace {

// The controls that follow the selected tile (the "all" menu items follow the connections).
const C kTileControls[] = {C::Connect,     C::ConnectMenu,  C::Stop,         C::DisConnectMenu,   C::Record,
                           C::RecordMenu,  C::StopRecordMenu, C::VolumeSlider, C::SnapShot,        C::SnapShotMenu,
                           C::Alarm,       C::EnableAlarmMenu, C::DisableAlarmMenu, C::EnableAlarmAllMenu,
                           C::DisableAlarmAllMenu};

bool isButton(C c) {
  return c == C::Connect || c == C::Stop || c == C::Record || c == C::SnapShot || c == C::Alarm;
}

// One widget per control, of the kind the wall's window has, bound to the state; each starts
// with nothing offered (an operation changes only the controls it names: the "no camera" state
// leaves the stop-recording item as it was).
struct BoundControls {
  explicit BoundControls(ControlState& state) {
    for (int i = 0; i < ControlState::kControls; ++i) {
      const C c = C(i);
      std::unique_ptr<QObject> w;
      if (isButton(c)) w = std::make_unique<QPushButton>();
      else if (c == C::VolumeSlider) w = std::make_unique<QSlider>();
      else w = std::make_unique<QAction>();
      w->setProperty("enabled", false);
      state.bind(c, w.get());
      widgets.push_back(std::move(w));
    }
  }
  QObject* widget(C c) const { return widgets[size_t(c)].get(); }
  std::vector<std::unique_ptr<QObject>> widgets;
};

std::set<C> offered(const ControlState& state) {
  std::set<C> on;
  for (C c : kTileControls)
    if (state.isEnabled(c)) on.insert(c);
  return on;
}

}  // namespace

TEST(ControlState, EachKindOfTileOffersWhatCanBeDoneWithIt) {
  using Tile = ControlState::Tile;
  const struct {
    const char* tile;
    Tile state;
    std::set<C> offered;
    const char* connectImage;
    const char* alarmImage;
  } cases[] = {
      {"no camera in the slot", Tile{.named = false, .connected = true}, {}, "play_regular.png", "Alarm_regular.png"},
      {"a camera, not connected", Tile{.named = true}, {C::Connect, C::ConnectMenu}, "play_regular.png",
       "Alarm_regular.png"},
      {"connected",
       Tile{.named = true, .connected = true},
       {C::Stop, C::DisConnectMenu, C::Record, C::RecordMenu, C::VolumeSlider, C::SnapShot, C::SnapShotMenu, C::Alarm,
        C::EnableAlarmMenu, C::EnableAlarmAllMenu},
       "play_Clicked.png", "Alarm_regular.png"},
      {"recording",
       Tile{.named = true, .connected = true, .recording = true},
       {C::Stop, C::DisConnectMenu, C::Record, C::StopRecordMenu, C::VolumeSlider, C::SnapShot, C::SnapShotMenu,
        C::Alarm, C::EnableAlarmMenu, C::EnableAlarmAllMenu},
       "play_Clicked.png", "Alarm_regular.png"},
      {"recording with its alarm on",
       Tile{.named = true, .connected = true, .recording = true, .alarmOn = true},
       {C::Stop, C::DisConnectMenu, C::Record, C::StopRecordMenu, C::VolumeSlider, C::SnapShot, C::SnapShotMenu,
        C::Alarm, C::DisableAlarmMenu, C::EnableAlarmAllMenu},
       "play_Clicked.png", "Alarm_Clicked.png"},
  };
  for (const auto& c : cases) {
    ControlState state;
    BoundControls widgets(state);
    int volumeFollowed = 0;
    state.setRecordButtonsEnabledHook([&] { ++volumeFollowed; });
    state.disableAllButtons();  // as the wall's window loads
    state.showTile(c.state);
    EXPECT_EQ(offered(state), c.offered) << c.tile;
    EXPECT_EQ(state.image(C::Connect), c.connectImage) << c.tile;
    EXPECT_EQ(state.image(C::Alarm), c.alarmImage) << c.tile;
    EXPECT_EQ(state.image(C::Record), "record_regular.png") << c.tile;
    EXPECT_EQ(volumeFollowed, c.state.named && c.state.connected ? 1 : 0) << c.tile;
    // The widgets show the model, images included.
    for (int i = 0; i < ControlState::kControls; ++i)
      EXPECT_EQ(widgets.widget(C(i))->property("enabled").toBool(), state.isEnabled(C(i))) << c.tile << " control " << i;
    for (C b : {C::Connect, C::Alarm})
      EXPECT_EQ(widgets.widget(b)->property("imageName").toString(), state.image(b)) << c.tile;
  }
}

TEST(ControlState, AWidgetBoundLaterTakesItsOwnState) {
  ControlState state;
  state.enableRecordButtons();  // before the window loads: nowhere to show
  QPushButton connect;
  QAction disableAlarm;
  disableAlarm.setEnabled(false);
  state.bind(C::Connect, &connect);
  state.bind(C::DisableAlarmMenu, &disableAlarm);
  EXPECT_TRUE(state.isEnabled(C::Connect)) << "the button's own state, not what came before it was bound";
  EXPECT_FALSE(state.isEnabled(C::DisableAlarmMenu));
  state.disableAlarmMenu();
  EXPECT_TRUE(disableAlarm.isEnabled());
  EXPECT_TRUE(connect.isEnabled()) << "an operation changes only the controls it names";
}
