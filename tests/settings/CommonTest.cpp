/*
 * Checks how settings kept as text become typed values and go back again. A setter writes text
 * under a key, with the camera index at its end for per-slot values; a getter reads that text,
 * falls back to a default when it is absent or empty, and otherwise takes the number at its start,
 * clamped to a range. The tests use storeText and storedText to get at the raw text behind the
 * typed accessors. The accessors are static and the tests do not clean up after themselves, so the
 * test of the defaults needs to run while its keys are still unset.
 */
#include "settings/Common.h"
#include "settings/DataObject.h"
#include "settings/PreferencesText.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <limits>

#include "SettingsTestSupport.h"

using gw::Common;

// Two defaults are derived instead of fixed: the file name is "cam" plus the index, so slot 4
// gives "cam4", and the folder is the user's home directory.
TEST(SettingsStore, FreshStoreReadsTheDefaults) {
  EXPECT_EQ(Common::getNameCamForIndex(3), "");
  EXPECT_EQ(Common::getMovNumForCamIndex(7), 1);
  EXPECT_EQ(Common::getFileNameForCamIndex(4), "cam4");
  EXPECT_DOUBLE_EQ(Common::getRecordTimeForCamIndex(2), 5.0);
  EXPECT_EQ(Common::getMaxSize(), 50);
  EXPECT_EQ(Common::getReservedSpace(), 2000);
  EXPECT_EQ(Common::getAlarmRecordTime(), 60);
  EXPECT_EQ(Common::getApplicationSetupFlag(), "NOTSET");
  EXPECT_EQ(Common::getDirectoryPath(), QDir::homePath());
  EXPECT_EQ(Common::getPasswordForCamIndex(5), "");
}

TEST(SettingsStore, NumbersAreStoredAsTextInTheirFormats) {
  Common::setMovNumForCamIndex(5, 12);
  Common::setRecordTimeForCamIndex(1, 7);
  // The setter stores a negative size as it is; limiting to the valid range happens when the value
  // is read.
  Common::setMaxSize(-3);
  EXPECT_EQ(Common::storedText("MovNumCam5"), "12");
  // Durations are written with six decimals, so the whole number 7 becomes "7.000000".
  EXPECT_EQ(Common::storedText("RecTimeCam1"), "7.000000");
  EXPECT_EQ(Common::storedText("fileMaxSize"), "-3");
  EXPECT_DOUBLE_EQ(Common::getRecordTimeForCamIndex(1), 7.0);
  // By-index keys take the index with "%i", minus sign included.
  Common::setNameForCamIndex(-2, "neg");
  EXPECT_EQ(Common::storedText("NameCam-2"), "neg");
}

TEST(SettingsStore, IntegerAndDurationTextsReadLikeTheNumberAtTheirStart) {
  // Leading blanks and a sign are accepted, and reading stops at the first character that does not
  // fit. The integer reader stops at the "e" of "1e3" and gives 1, while the double reader takes
  // the exponent and gives 1000. Integers beyond 32 bits saturate at the nearest limit instead of
  // wrapping, and text without a number gives 0.
  const struct {
    const char* stored;
    int asInt;
    double asDouble;
  } cases[] = {
      {" 42abc", 42, 42.0},
      {"abc", 0, 0.0},
      {"-17", -17, -17.0},
      {"+8 MB", 8, 8.0},
      {"  \t9.75x", 9, 9.75},
      {"99999999999", std::numeric_limits<int32_t>::max(), 99999999999.0},
      {"-99999999999", std::numeric_limits<int32_t>::min(), -99999999999.0},
      {"2147483647", 2147483647, 2147483647.0},
      {"-2147483648", std::numeric_limits<int32_t>::min(), -2147483648.0},
      {"1e3", 1, 1000.0},
      {".5", 0, 0.5},
      {"   ", 0, 0.0},  // blanks only: not empty, so no default
  };
  for (const auto& c : cases) {
    EXPECT_EQ(gw::leadingInt32(c.stored), c.asInt) << c.stored;
    EXPECT_DOUBLE_EQ(gw::leadingDouble(c.stored), c.asDouble) << c.stored;
  }
  // The getters read the same way inside their ranges.
  Common::storeText("fileMaxSize", " 42abc");
  // Stored raw, since the setter takes a number and could not produce such text.
  Common::storeText("RecTimeCam3", "  \t9.75x");
  EXPECT_EQ(Common::getMaxSize(), 42);
  EXPECT_DOUBLE_EQ(Common::getRecordTimeForCamIndex(3), 9.75);
}

// Hand-edited extremes read as numbers the arithmetic that uses them can take: the next
// counter (+1), megabytes in bytes (64 bits), the alarm's stop in milliseconds (32 bits).
TEST(SettingsStore, ExtremeStoredNumbersReadClampedToSafeRanges) {
  // Negative texts read as 0 and large ones as the limit of each setting. In "1e400" the integer
  // readers stop at the "e" and give 1, while the duration reads as 0 because the value does not
  // fit a double.
  const struct {
    const char* stored;
    int movNum, megabytes, alarm;
    double recordTime;
  } cases[] = {
      {"99999999999", Common::kMaxMovNum, Common::kMaxMegabytes, Common::kMaxAlarmRecordTime, Common::kMaxRecordTime},
      {"2147483647", Common::kMaxMovNum, Common::kMaxMegabytes, Common::kMaxAlarmRecordTime, Common::kMaxRecordTime},
      {"-99999999999", 0, 0, 0, 0.0},
      {"-1", 0, 0, 0, 0.0},
      {"1e400", 1, 1, 1, 0.0},  // the double overflows: not a number to use
      {"7", 7, 7, 7, 7.0},
  };
  for (const auto& c : cases) {
    // One text goes under all five keys, so each getter's own limit is tried with the same input.
    for (const char* key : {"MovNumCam4", "fileMaxSize", "ReservedSpace", "AlarmRecordTime", "RecTimeCam4"})
      Common::storeText(key, c.stored);
    EXPECT_EQ(Common::getMovNumForCamIndex(4), c.movNum) << c.stored;
    EXPECT_EQ(Common::getMaxSize(), c.megabytes) << c.stored;
    EXPECT_EQ(Common::getReservedSpace(), c.megabytes) << c.stored;
    EXPECT_EQ(Common::getAlarmRecordTime(), c.alarm) << c.stored;
    EXPECT_DOUBLE_EQ(Common::getRecordTimeForCamIndex(4), c.recordTime) << c.stored;
    // What the callers compute from them stays in range (the sanitizers would catch it).
    EXPECT_GT(Common::getMovNumForCamIndex(4) + 1, 0);
    // The cast comes before the multiplication, so the product is formed in 64 bits; from 2048
    // megabytes on it would no longer fit in 32.
    EXPECT_GE(int64_t(Common::getReservedSpace()) * 1048576, 0);
    // This sum is done in int, which bounds the alarm time: 2147463 gives 2147483000 and still
    // fits, one more would overflow. A new value for kMaxAlarmRecordTime has to stay within that.
    EXPECT_GT((Common::getAlarmRecordTime() + 20) * 1000, 0);
  }
  // Ports are clamped to 0 through 65535, and trailing text is ignored. Empty text gives 0 here,
  // as this function has no default to fall back on.
  for (const auto& [text, port] : {std::pair{"99999999999", 65535}, {"-5", 0}, {"8080x", 8080}, {"", 0}})
    EXPECT_EQ(gw::leadingPort(text), port) << text;
}

TEST(SettingsStore, EmptyTextReadsAsTheDefaultAgain) {
  // Values other than the defaults are set and read back first, so the later results come from the
  // empty text and not from keys that were never written.
  Common::setAlarmRecordTime(120);
  Common::setFileNameForCamIndex(2, "door");
  Common::setApplicationSetupFlag("SET");
  Common::setDirectoryPath("/srv/rec");
  EXPECT_EQ(Common::getAlarmRecordTime(), 120);
  EXPECT_EQ(Common::getFileNameForCamIndex(2), "door");
  // Goes around the setter, which takes a number and so cannot store empty text.
  Common::storeText("AlarmRecordTime", "");
  Common::setFileNameForCamIndex(2, "");
  Common::setApplicationSetupFlag("");
  Common::setDirectoryPath("");
  EXPECT_EQ(Common::getAlarmRecordTime(), 60);
  EXPECT_EQ(Common::getFileNameForCamIndex(2), "cam2");
  EXPECT_EQ(Common::getApplicationSetupFlag(), "NOTSET");
  EXPECT_EQ(Common::getDirectoryPath(), QDir::homePath());
}

TEST(SettingsStore, CameraFieldsShareOneKeyPerSlotAndSurviveAReopen) {
  Common::setNameForCamIndex(4, " Front door ");
  Common::setURLFoeCamIndex(4, "192.0.2.10");
  Common::setPortForCamIndex(4, "8080");
  Common::setUserNameForCamIndex(4, "admin");
  Common::setModelNameForCamIndex(4, "KELVO:ONYX");
  Common::setLocNameForCamIndex(4, "Hall");
  Common::setMacAddressForCamIndex(4, "00:11:22:33:44:55");
  Common::setImageNameForCamIndex(4, "Onyx");
  EXPECT_EQ(Common::getNameCamForIndex(4), " Front door ");  // nothing trimmed
  // The raw keys are checked as well as the getters, because a renamed key would still round trip
  // but would lose the settings in existing files.
  EXPECT_EQ(Common::storedText("NameCam4"), " Front door ");
  EXPECT_EQ(Common::storedText("URLCam4"), "192.0.2.10");
  EXPECT_EQ(Common::storedText("PortCam4"), "8080");
  EXPECT_EQ(Common::storedText("UserNameCam4"), "admin");
  EXPECT_EQ(Common::storedText("ModelNameCam4"), "KELVO:ONYX");
  EXPECT_EQ(Common::storedText("LocNameCam4"), "Hall");
  EXPECT_EQ(Common::storedText("MacAddressCam4"), "00:11:22:33:44:55");
  EXPECT_EQ(Common::storedText("ImageNameCam4"), "Onyx");
  // The neighbouring slot stays empty, which shows that the index is part of the key.
  EXPECT_EQ(Common::getNameCamForIndex(5), "");
  // Pending changes reach the file from the event loop, without anyone asking.
  QCoreApplication::processEvents();
  // Opens the file directly and without calling syncPreferences(), so the name can only be there
  // if the turn of the event loop wrote it.
  QFile file(Common::preferencesFilePath());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.readAll().contains("Front door"));
}

TEST(CameraRecord, NewRecordIsEmptyAndSettersReplaceOneField) {
  gw::DataObject d;
  EXPECT_EQ(d.camName(), "");
  // Position 0 is also a usable slot, so it does not by itself mark a record as unset.
  EXPECT_EQ(d.displayPosition(), 0);
  d.setCamName("Door");
  d.setDisplayPosition(3);
  // The copy has to be independent: renaming d afterwards must not reach it, and must leave d's
  // other fields as they were.
  gw::DataObject copy = d;
  d.setCamName("Gate");
  EXPECT_EQ(copy.camName(), "Door");
  EXPECT_EQ(d.displayPosition(), 3);
  EXPECT_EQ(d.camhost(), "");
}
