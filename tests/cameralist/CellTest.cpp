// The picture-and-two-lines cell: its frames, and that it is never edited.
#include "cameralist/MyParentImageText.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>

#include <cmath>

using namespace gw;

TEST(MyParentImageText, FramesOfA200By56Row) {
  MyParentImageText cell;
  const QRectF f(0, 0, 200, 56);
  EXPECT_EQ(cell.parentImageFrameForInteriorFrame(f), QRectF(8, 8, 64, 40));
  const QRectF second = cell.childCellFrameForInteriorFrame(f);
  EXPECT_EQ(second, QRectF(76, 28, 124, 25));
  const QRectF first = cell.parentTitleFrameForInteriorFrame(f);
  EXPECT_EQ(first.left(), 76);
  EXPECT_EQ(first.width(), 124);
  EXPECT_EQ(first.top(), std::floor(24.0 - cell.firstLineHeight()));
  // A 16:10 picture, rounded up: 41 high gives 65.6, so 66 wide.
  EXPECT_EQ(cell.parentImageFrameForInteriorFrame(QRectF(10, 20, 300, 57)), QRectF(18, 28, 66, 41));
}

TEST(MyParentImageText, DrawsARowWithoutAPictureAndIsNeverEdited) {
  MyParentImageText cell;
  cell.willDisplayCell = [](MyParentImageText& c, int row) {
    c.setNsStringParentText(QStringLiteral("Camera %1").arg(row));
    c.setNsStringChildText(QStringLiteral("Status:Online"));
    c.setNsParentImageObj(std::nullopt);
  };
  QStandardItemModel model(1, 1);
  QImage canvas(200, 56, QImage::Format_ARGB32);
  canvas.fill(Qt::white);
  QPainter painter(&canvas);
  QStyleOptionViewItem option;
  option.rect = QRect(0, 0, 200, 56);
  cell.paint(&painter, option, model.index(0, 0));
  painter.end();
  EXPECT_EQ(cell.text(), "Camera 0");
  ASSERT_TRUE(cell.nsChildTextFieldObj());
  EXPECT_EQ(cell.nsChildTextFieldObj()->textColor, QColor(Qt::gray));
  EXPECT_FALSE(cell.nsChildTextFieldObj()->editable);
  // The second line's grey ink lies inside its frame, below the picture's middle.
  bool greyBelowMiddle = false;
  for (int y = 28; y < 53 && !greyBelowMiddle; ++y)
    for (int x = 76; x < 200; ++x)
      if (canvas.pixelColor(x, y) != Qt::white) greyBelowMiddle = true;
  EXPECT_TRUE(greyBelowMiddle);
  for (int y = 8; y < 48; ++y)
    for (int x = 8; x < 72; ++x) ASSERT_EQ(canvas.pixelColor(x, y), QColor(Qt::white)) << "empty picture area";
  EXPECT_EQ(cell.createEditor(nullptr, option, model.index(0, 0)), nullptr);
  // A copy shares nothing: changing it leaves the original as it was.
  auto copy = cell.copyWithZone();
  copy->setNsStringParentText("Other");
  copy->createCells();
  EXPECT_EQ(cell.nsStringParentText(), "Camera 0");
  EXPECT_EQ(copy->text(), "Other");
}
