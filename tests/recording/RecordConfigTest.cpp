// The recording settings window in an offscreen display: the range checks with their alerts,
// the two check boxes, closing without storing, the folder chooser, and the wall's settings
// button that shows its clicked image while the window is open.
#include "recording/PanelWindow.h"
#include "recording/RecordConfig.h"
#include "settings/Common.h"
#include "ui_CamViewScreen.h"
#include "ui_RecordConfigController.h"
#include "wall/CamsViewController.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

using namespace gw;

namespace {

// Four settings compared as one value, so a single check shows both what changed and what stayed.
// The recording format and the low-space switch are not part of it, so tests of those ask Common
// directly.
struct Stored {
  QString directory;
  int maxSize, reservedSpace, alarmTime;
  bool operator==(const Stored&) const = default;
};

// Reads the store afresh on each call. The braces fill Stored by position, and three of its
// members are ints, so a swapped pair would still compile and compare wrongly.
Stored stored() {
  return {Common::getDirectoryPath(), Common::getMaxSize(), Common::getReservedSpace(), Common::getAlarmRecordTime()};
}

// Each value differs from what a confirmed form stores in these tests (for instance 40 against
// 700, 50, 1 or 2047 for the size), so a field that was wrongly written or wrongly left alone
// shows up.
const Stored kBefore{QStringLiteral("/before"), 40, 1000, 60};

// Has to run before the window first loads, because the fields are filled from the store then. The
// format and the low-space switch keep whatever an earlier test left.
void storeBefore() {
  Common::setDirectoryPath(kBefore.directory);
  Common::setMaxSize(kBefore.maxSize);
  Common::setReservedSpace(kBefore.reservedSpace);
  Common::setAlarmRecordTime(kBefore.alarmTime);
}

// The defaults form an acceptable entry, so a test changes just the field it is about and a
// refusal can be traced to it. Numbers are kept as text so that entries like "abc" or an empty
// field can be typed.
struct Form {
  QString path = QStringLiteral("/tmp");
  QString maxSize = QStringLiteral("700");
  QString reserved = QStringLiteral("3000");
  QString alarm = QStringLiteral("30");
  bool limitSize = true;
  bool stopRec = true;
};

// Callers show the window first, as its first load writes the stored values into these same
// fields. The format box is not touched.
void fill(RecordConfig& config, const Form& f) {
  const auto& u = config.ui();
  u.txtPath->setText(f.path);
  u.txtMaxSize->setText(f.maxSize);
  u.txtReservedSpace->setText(f.reserved);
  u.txtAlarmRecordTime->setText(f.alarm);
  u.btnLimitSize->setChecked(f.limitSize);
  u.btnStopRec->setChecked(f.stopRec);
}

// Confirms the form; true when it was accepted (stored and closed), false when an alert
// refused it. Either way the outcome is checked to be all-or-nothing.
bool confirm(RecordConfig& config, const QString& expectedAlert = {}) {
  // The click runs its handler before returning, so the alert can be looked up at once. This
  // relies on the alert being shown without blocking; no alert counts as acceptance.
  config.ui().btnOK->click();
  QMessageBox* alert = config.alert();
  if (!alert) {
    EXPECT_FALSE(config.recordConfigPanel()->isVisible());
    return true;
  }
  EXPECT_TRUE(alert->isVisible());
  EXPECT_EQ(alert->windowTitle(), "Error");
  // Without an expected text the wording goes unchecked, but the title, the button and the
  // untouched store still are.
  if (!expectedAlert.isEmpty()) {
    EXPECT_EQ(alert->text(), expectedAlert);
  }
  EXPECT_EQ(alert->standardButtons(), QMessageBox::Ok);
  EXPECT_TRUE(config.recordConfigPanel()->isVisible()) << "a refused form stays open";
  // Holds only if the caller ran storeBefore() beforehand.
  EXPECT_EQ(stored(), kBefore) << "a refused form stores nothing";
  alert->close();
  QCoreApplication::processEvents();
  return false;
}

}  // namespace

TEST(RecordConfigWindow, FieldsComeFromTheStoreWhenTheWindowFirstLoads) {
  storeBefore();
  RecordConfig config;
  // Constructing the object loads no window yet; doShowWindow() does, and the fields take their
  // values from the store at that point.
  EXPECT_FALSE(config.isWindowLoaded());
  config.doShowWindow();
  const auto& u = config.ui();
  EXPECT_EQ(u.txtPath->text(), "/before");
  EXPECT_EQ(u.txtMaxSize->text(), "40");
  EXPECT_EQ(u.txtReservedSpace->text(), "1000");
  EXPECT_EQ(u.txtAlarmRecordTime->text(), "60");
  EXPECT_TRUE(config.recordConfigPanel()->isVisible());
}

TEST(RecordConfigWindow, AlarmTimeMustLieFromFiveSecondsToOneDay) {
  // Both limits are tried from either side: 4 and 5, then 86400 (24 * 60 * 60) and 86401. "  120
  // s" counts as 120, so surrounding spaces and a trailing unit are tolerated, while the
  // twenty-digit number, too large even for 64 bits, must be refused rather than wrap into range.
  const struct {
    const char* text;
    int accepted;  // 0: refused
  } cases[] = {{"4", 0}, {"5", 5}, {"86400", 86400}, {"86401", 0}, {"abc", 0}, {"", 0}, {"-10", 0},
               {"  120 s", 120}, {"99999999999999999999", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // An accepted case leaves its own values behind, so the store is reset for each one; a new
    // RecordConfig is needed too, since a loaded window keeps what was typed.
    storeBefore();
    RecordConfig config;
    config.doShowWindow();
    Form f;
    f.alarm = QString::fromLatin1(c.text);
    fill(config, f);
    const bool accepted = confirm(config, "Alarm Record time out of range");
    EXPECT_EQ(accepted, c.accepted != 0);
    if (accepted) {
      EXPECT_EQ(stored(), (Stored{"/tmp", 700, 3000, c.accepted}));
    }
  }
}

TEST(RecordConfigWindow, MaximumSizeMustFitTheSizeWatchWhenItApplies) {
  // With the limit on, 1 to 2047 is accepted. With it off the field is not checked at all: "0" and
  // "4096" both pass and 50 is stored.
  const struct {
    const char* text;
    bool limitSize;
    int stored;  // 0: refused
  } cases[] = {{"0", true, 0},     {"-5", true, 0},   {"2048", true, 0}, {"99999999999", true, 0},
               {"abc", true, 0},   {"1", true, 1},    {"2047", true, 2047},
               {"0", false, 50},   {"4096", false, 50}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + (c.limitSize ? " limited" : " unlimited"));
    storeBefore();
    RecordConfig config;
    config.doShowWindow();
    Form f;
    f.maxSize = QString::fromLatin1(c.text);
    f.limitSize = c.limitSize;
    fill(config, f);
    const bool accepted = confirm(config);
    EXPECT_EQ(accepted, c.stored != 0);
    if (accepted) {
      EXPECT_EQ(stored(), (Stored{"/tmp", c.stored, 3000, 30}));
    }
  }
}

// The form still says 700 and 3000 in each case. Switching the size limit off stores 50 instead of
// 700, switching the low-space stop off stores 2000 instead of 3000, and neither box affects the
// other's value.
TEST(RecordConfigWindow, CheckBoxesOffStoreTheDefaultsWhateverTheFieldsSay) {
  const struct {
    bool limitSize, stopRec;
    int maxSize, reserved;
  } cases[] = {{false, true, 50, 3000}, {true, false, 700, 2000}, {false, false, 50, 2000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.limitSize << c.stopRec);
    storeBefore();
    RecordConfig config;
    config.doShowWindow();
    Form f;
    f.limitSize = c.limitSize;
    f.stopRec = c.stopRec;
    fill(config, f);
    ASSERT_TRUE(confirm(config));
    EXPECT_EQ(stored(), (Stored{"/tmp", c.maxSize, c.reserved, 30}));
  }
}

TEST(RecordConfigWindow, TheFormatChoiceIsShownAndStored) {
  storeBefore();
  // Set before the window loads so that the box has something other than its first entry to show;
  // index 0, chosen below, then proves that a change reaches the store.
  Common::setRecordFormat(1);
  RecordConfig config;
  config.doShowWindow();
  EXPECT_EQ(config.ui().cmbFormat->currentText(), "Original quality (.mkv)");
  fill(config, Form{});
  config.ui().cmbFormat->setCurrentIndex(0);
  ASSERT_TRUE(confirm(config));
  EXPECT_EQ(Common::getRecordFormat(), 0);
}

TEST(RecordConfigWindow, AFolderThatCannotBeWrittenIsRefused) {
  const QString file = QDir::home().filePath("a-file");
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  // Three ways to fail: a folder that does not exist, a plain file in its place, and no path at
  // all, where the alert ends right after the colon and space.
  for (const QString& path : {QDir::home().filePath("missing"), file, QString()}) {
    SCOPED_TRACE(path.toStdString());
    storeBefore();
    RecordConfig config;
    config.doShowWindow();
    Form form;
    form.path = path;
    fill(config, form);
    EXPECT_FALSE(confirm(config, "The recording folder cannot be written: " + path));
  }
}

TEST(RecordConfigWindow, TheReservedSpaceBoxIsStoredAndShown) {
  for (bool on : {false, true}) {
    storeBefore();
    RecordConfig config;
    config.doShowWindow();
    Form form;
    form.stopRec = on;
    fill(config, form);
    ASSERT_TRUE(confirm(config));
    EXPECT_EQ(Common::getStopRecordingOnLowSpace(), on);
    // A second window is used because the first would show its own ticked state whatever was
    // stored. Only a fresh load proves the value came back from the store.
    RecordConfig again;
    again.doShowWindow();
    EXPECT_EQ(again.ui().btnStopRec->isChecked(), on);
  }
}

TEST(RecordConfigWindow, ClosingStoresNothingAndReopeningShowsWhatWasTyped) {
  storeBefore();
  RecordConfig config;
  config.doShowWindow();
  fill(config, Form{});
  config.ui().btnClose->click();
  EXPECT_FALSE(config.recordConfigPanel()->isVisible());
  EXPECT_EQ(stored(), kBefore);
  // Showing the window again does not reload it: the field still says 700 although the store holds
  // 40.
  config.doShowWindow();
  EXPECT_EQ(config.ui().txtMaxSize->text(), "700");
  EXPECT_EQ(config.ui().txtPath->text(), "/tmp");
  // Escape closes as well, and stores nothing either.
  QTest::keyClick(config.recordConfigPanel(), Qt::Key_Escape);
  EXPECT_FALSE(config.recordConfigPanel()->isVisible());
  EXPECT_EQ(stored(), kBefore);
}

TEST(RecordConfigWindow, FolderChooserFillsThePathWithoutStoringIt) {
  storeBefore();
  const QString folder = QDir::home().filePath("chosen folder");
  ASSERT_TRUE(QDir().mkpath(folder));
  RecordConfig config;
  config.doShowWindow();
  config.ui().btnChange->click();
  QFileDialog* panel = config.directoryChooser();
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->windowTitle(), "Select directory to save");
  EXPECT_EQ(panel->labelText(QFileDialog::Accept), "Select");
  EXPECT_EQ(panel->fileMode(), QFileDialog::Directory);
  // Cancelling the chooser must leave the path as it was.
  panel->reject();
  QCoreApplication::processEvents();
  EXPECT_EQ(config.ui().txtPath->text(), "/before");

  config.ui().btnChange->click();
  // Asked for again after the second click, so the test does not depend on the cancelled chooser
  // being reused.
  panel = config.directoryChooser();
  ASSERT_TRUE(panel);
  panel->selectFile(folder);
  // Called by name through the meta-object because QFileDialog::accept() is protected.
  QMetaObject::invokeMethod(panel, "accept");  // the panel's own confirm step
  QCoreApplication::processEvents();
  EXPECT_EQ(config.ui().txtPath->text(), folder);
  // The chosen folder is only text in the field until OK is clicked.
  EXPECT_EQ(stored(), kBefore);
}

TEST(RecordConfigWindow, WallSettingsButtonShowsClickedWhileTheWindowIsOpen) {
  storeBefore();
  CamsViewController wall;
  wall.doShowCameraViewControllerWindow();
  QPushButton* button = wall.ui().btnSettings;
  EXPECT_EQ(button->property("imageName").toString(), "settings_regular.png");
  button->click();
  // Reached through the class, not through this wall, so the window and its typed values can
  // outlast the wall that opened it.
  RecordConfig* config = CamsViewController::recordConfig();
  ASSERT_TRUE(config->isWindowLoaded());
  EXPECT_TRUE(config->recordConfigPanel()->isVisible());
  EXPECT_EQ(button->property("imageName").toString(), "settings_Clicked.png");

  // Closing some other panel leaves the button alone.
  PanelWindow other;
  other.show();
  other.close();
  EXPECT_EQ(button->property("imageName").toString(), "settings_Clicked.png");

  // A refused confirmation keeps the window open and the button clicked.
  config->ui().txtAlarmRecordTime->setText("4");
  config->ui().btnOK->click();
  ASSERT_TRUE(config->alert());
  config->alert()->close();
  EXPECT_EQ(button->property("imageName").toString(), "settings_Clicked.png");

  config->ui().txtAlarmRecordTime->setText("90");
  // The field still holds "/before" from the store. Unless that folder happens to exist, OK would
  // be refused for the path even with the time corrected to 90.
  config->ui().txtPath->setText(QDir::homePath());
  config->ui().btnOK->click();
  EXPECT_FALSE(config->recordConfigPanel()->isVisible());
  EXPECT_EQ(button->property("imageName").toString(), "settings_regular.png");
  EXPECT_EQ(Common::getAlarmRecordTime(), 90);

  // The menu item opens it too; its own close control resets the button.
  wall.ui().recordingSettingsMenu->trigger();
  EXPECT_TRUE(config->recordConfigPanel()->isVisible());
  EXPECT_EQ(button->property("imageName").toString(), "settings_Clicked.png");
  config->recordConfigPanel()->close();
  EXPECT_EQ(button->property("imageName").toString(), "settings_regular.png");
}

TEST(RecordConfigWindow, WindowClosingAfterItsWallIsGoneTouchesNothing) {
  {
    // The inner block destroys the wall while the settings window is still open, which is the
    // situation under test.
    CamsViewController wall;
    wall.doShowCameraViewControllerWindow();
    wall.showRecordConfig();
  }
  RecordConfig* config = CamsViewController::recordConfig();
  config->recordConfigPanel()->close();  // must not reach the wall that is gone
  EXPECT_FALSE(config->recordConfigPanel()->isVisible());
}

TEST(RecordConfigWindow, ClosingEndsAModalRunWithOne) {
  RecordConfig config;
  config.doShowWindow();
  // Queued before exec() because exec() blocks: the zero-delay timer fires once its event loop
  // runs, and the click ends that loop. Without it the test would hang.
  QTimer::singleShot(0, &config, [&config] { config.ui().btnClose->click(); });
  EXPECT_EQ(config.recordConfigPanel()->exec(), 1);
  EXPECT_FALSE(config.recordConfigPanel()->isVisible());
}
