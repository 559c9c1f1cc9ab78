// The tiles' drawing rules, checked on rendered pictures.
#include "wall/CameraDescriptor.h"
#include "wall/CameraPlaceholderView.h"
#include "wall/IQTPlayerViewDelegate.h"
#include "wall/QTPlayerViewSubclass.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QMouseEvent>
#include <QTest>

using namespace gw;

namespace {

// A new QImage holds uninitialised memory, so the fill must come before the render; otherwise
// stray values could be counted as drawn pixels.
QImage render(QWidget& w) {
  QImage image(w.size(), QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  w.render(&image);
  return image;
}

// Matches exact colours and ignores alpha, since the mask keeps only the low 24 bits; blended edge
// pixels of text or lines are not counted. QRect's bottom() and right() are inclusive, so QRect(0,
// 0, 100, 4) covers rows 0 to 3. The area must lie within the image, because nothing here clips
// it.
int countPixels(const QImage& image, const QRect& area, QRgb colour) {
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) n += (image.pixel(x, y) & 0xffffff) == (colour & 0xffffff);
  return n;
}

}  // namespace

TEST(CameraTile, FreshViewHasNoIndexNoFlagsAndDrawsOnlyItsBackground) {
  QTPlayerViewSubclass view;
  EXPECT_EQ(view.camIndex(), -1);
  EXPECT_FALSE(view.isConnectedCam() || view.isRecordingCam() || view.isAlarmCam() || view.isSelected() ||
               view.isUndefined());
  view.resize(200, 150);
  const QImage image = render(view);
  // The undefined text is white, so a count of zero shows both that it is absent and that the
  // background is not white.
  EXPECT_EQ(countPixels(image, image.rect(), qRgb(255, 255, 255)), 0);
}

TEST(CameraTile, UndefinedIsWhiteAndCentredAndCutWhenTooWide) {
  QTPlayerViewSubclass view;
  view.setIsUndefined(true);
  view.resize(300, 200);
  const QImage wide = render(view);
  // White text pixels, balanced around the middle of the view.
  const int left = countPixels(wide, QRect(0, 0, 150, 200), qRgb(255, 255, 255));
  const int right = countPixels(wide, QRect(150, 0, 150, 200), qRgb(255, 255, 255));
  ASSERT_GT(left + right, 50);
  EXPECT_NEAR(double(left) / (left + right), 0.5, 0.15);
  EXPECT_EQ(countPixels(wide, QRect(0, 0, 300, 60), qRgb(255, 255, 255)), 0);  // vertically centred
  view.resize(60, 200);
  const QImage narrow = render(view);
  // What is left of the word is centred too, not pushed off the left edge: as much room on
  // either side of it.
  int first = -1, last = -1;
  for (int x = 0; x < narrow.width(); ++x)
    if (countPixels(narrow, QRect(x, 0, 1, 200), qRgb(255, 255, 255)) > 0) {
      if (first < 0) first = x;
      last = x;
    }
  ASSERT_GE(first, 0);
  EXPECT_GT(first, 0) << "the word's start is cut off";
  EXPECT_NEAR(first, narrow.width() - 1 - last, 6);
}

TEST(CameraTile, PlaceholderFrameFollowsRecordingThenSelection) {
  // Recording wins over selection: with both flags set the frame is red with no white in it. The
  // last row keeps both flags but attaches no view, and then no frame is expected.
  const struct {
    bool selected, recording, hasView;
    int red, white;  // expected frame colour pixels along the edge: some (1) or none (0)
  } cases[] = {
      {false, false, true, 0, 0}, {true, false, true, 0, 1}, {false, true, true, 1, 0},
      {true, true, true, 1, 0},   {true, true, false, 0, 0},
  };
  for (const auto& c : cases) {
    CameraDescriptor d;
    CameraPlaceholderView holder;
    holder.resize(100, 80);
    holder.setDelegate(&d);
    QTPlayerViewSubclass view;
    view.setIsSelected(c.selected);
    view.setIsRecordingCam(c.recording);
    // The holder reaches the flags through the descriptor, so without this call a selected view
    // does not make the descriptor report a selected camera.
    if (c.hasView) d.setCamera(&view);
    EXPECT_EQ(d.isCameraSelected(), c.hasView && c.selected);
    const QImage image = render(holder);
    const QRect edge(0, 0, 100, 4);       // the 4 points of the stroke that fall inside
    const QRect inside(5, 5, 90, 70);     // nothing drawn past the stroke
    EXPECT_EQ(countPixels(image, edge, qRgb(255, 0, 0)) > 0, bool(c.red)) << c.selected << c.recording;
    EXPECT_EQ(countPixels(image, edge, qRgb(255, 255, 255)) > 0, bool(c.white)) << c.selected << c.recording;
    EXPECT_EQ(countPixels(image, inside, qRgb(255, 0, 0)) + countPixels(image, inside, qRgb(255, 255, 255)), 0);
  }
}

TEST(CameraTile, InputGoesToTheDelegateOnlyAndIsNotPassedOn) {
  struct Recorder : IQTPlayerViewDelegate {
    std::vector<int> clicks;
    std::vector<uint16_t> keys;
    void mousePressed(int count, QTPlayerViewSubclass*) override { clicks.push_back(count); }
    void keyPressed(uint16_t code, QTPlayerViewSubclass*) override { keys.push_back(code); }
  } delegate;
  QTPlayerViewSubclass view;
  view.resize(100, 100);
  QTest::mouseClick(&view, Qt::LeftButton);  // no delegate: dropped
  QTest::keyClick(&view, Qt::Key_Escape);
  view.setEventDelegate(&delegate);
  QTest::mouseClick(&view, Qt::LeftButton);
  QTest::mouseDClick(&view, Qt::LeftButton);
  QTest::keyClick(&view, Qt::Key_Escape);
  // The number of presses a simulated double click delivers is left open, so just the first and
  // the last count are compared. The size check also guards front() and back() against an empty
  // vector.
  ASSERT_GE(delegate.clicks.size(), 2u);
  EXPECT_EQ(delegate.clicks.front(), 1);
  EXPECT_EQ(delegate.clicks.back(), 2);
  // Escape was sent twice but is expected once: the key sent before the delegate was set must not
  // be kept and delivered later.
  EXPECT_EQ(delegate.keys, (std::vector<uint16_t>{kKeyCodeEscape}));
}

// The camera's name stands in the top right corner over the picture, on a dark plate, and goes
// with the View menu's choice; a tile without a camera shows only "Undefined".
TEST(CameraTile, NameLabelShowsTheCameraUnlessHidden) {
  QTPlayerViewSubclass view;
  view.resize(320, 240);
  const QRect corner(160, 0, 160, 40);
  view.setCameraName(QStringLiteral("Door"));
  EXPECT_GT(countPixels(render(view), corner, qRgb(255, 255, 255)), 10);
  view.setNameShown(false);
  EXPECT_EQ(countPixels(render(view), corner, qRgb(255, 255, 255)), 0);
  view.setNameShown(true);
  view.setIsUndefined(true);
  EXPECT_EQ(countPixels(render(view), corner, qRgb(255, 255, 255)), 0);
  // Recording adds a red mark beside the name.
  view.setIsUndefined(false);
  view.setIsRecordingCam(true);
  const QImage recording = render(view);
  int red = 0;
  for (int y = corner.top(); y <= corner.bottom(); ++y)
    for (int x = corner.left(); x <= corner.right(); ++x) red += qRed(recording.pixel(x, y)) > 200 && qGreen(recording.pixel(x, y)) < 80;
  EXPECT_GT(red, 5);
}
