// File names built from camera names of any length: cut to what the file system accepts, on a
// character boundary, and the file can really be created.
#include "recording/SafeFileName.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <limits>

using gw::fileNameForCamera;
using gw::kMaxFileNameBytes;
using gw::safeFileName;

namespace {

bool canCreate(const QString& fileName) {
  QTemporaryDir dir;
  QFile file(QDir(dir.path()).filePath(fileName));
  return file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
}

}  // namespace

TEST(RecordingFileName, NamesOfAnyLengthGiveAFileTheFileSystemAccepts) {
  // 300 characters of one, two, three and four bytes each in UTF-8.
  for (const QString& unit : {QStringLiteral("a"), QStringLiteral("\u00e9"), QStringLiteral("\u65e5"),
                              QString::fromUtf16(u"\U0001F4F7")}) {
    const QString name = unit.repeated(300);
    for (qint64 counter : {qint64(1), qint64(999999999), std::numeric_limits<qint64>::max()}) {
      const QString fileName = fileNameForCamera(name, counter, QStringLiteral(".mpg"));
      SCOPED_TRACE(fileName.toStdString());
      EXPECT_LE(fileName.toUtf8().size(), kMaxFileNameBytes);
      EXPECT_GT(fileName.toUtf8().size(), kMaxFileNameBytes - 4);  // cut no more than one character
      EXPECT_TRUE(fileName.endsWith(QStringLiteral("-%1.mpg").arg(counter)));
      EXPECT_TRUE(name.startsWith(fileName.left(fileName.lastIndexOf(u'-'))));  // whole characters only
      EXPECT_FALSE(fileName.contains(QChar::ReplacementCharacter));
      EXPECT_TRUE(canCreate(fileName));
    }
    // Today's form (safe name + "-k.mpg") fits as well, for any counter.
    EXPECT_TRUE(canCreate(safeFileName(name) + QStringLiteral("-%1.mpg").arg(std::numeric_limits<qint64>::max())));
  }
}

TEST(RecordingFileName, ShortNamesStayAsTheyAreButForUnsafeCharacters) {
  EXPECT_EQ(fileNameForCamera(QStringLiteral("Door"), 5, QStringLiteral(".mpg")), "Door-5.mpg");
  EXPECT_EQ(fileNameForCamera(QStringLiteral("../up/\x01x"), 2, QStringLiteral(".jpg")), "___up__x-2.jpg");
  EXPECT_EQ(safeFileName(QStringLiteral(".hidden")), "_hidden");
  EXPECT_EQ(safeFileName(QStringLiteral("Caf\u00e9")), QStringLiteral("Caf\u00e9"));
}
