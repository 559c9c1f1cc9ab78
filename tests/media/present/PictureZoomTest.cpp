// The zoom's geometry: the point under the pointer stays under it, the factor stays within
// 1× … 8×, and panning never leaves the picture.
#include <gtest/gtest.h>

#include <vector>

#include "media/present/PictureZoom.h"

namespace gw {
namespace {

constexpr double kTolerance = 1e-9;

void expectInsidePicture(const PictureZoom& zoom) {
  const QRectF part = zoom.visiblePart();
  EXPECT_GE(part.left(), -kTolerance);
  EXPECT_GE(part.top(), -kTolerance);
  EXPECT_LE(part.right(), 1 + kTolerance);
  EXPECT_LE(part.bottom(), 1 + kTolerance);
  EXPECT_NEAR(part.width(), 1 / zoom.factor(), kTolerance);
  EXPECT_NEAR(part.height(), 1 / zoom.factor(), kTolerance);
}

TEST(PictureZoom, KeepsThePointUnderThePointer) {
  struct Step {
    double ratio;
    QPointF at;  // in fractions of the view
  };
  // Each case: zooms in sequence, the pointer somewhere away from the picture's edges (or at
  // an edge that the part already touches), so no clamp moves the point.
  const std::vector<std::vector<Step>> cases = {
      {{2, {0.5, 0.5}}},
      {{2, {0.25, 0.75}}},
      {{4, {0.1, 0.9}}},
      {{PictureZoom::kStep, {0.3, 0.3}}, {PictureZoom::kStep, {0.6, 0.2}}, {PictureZoom::kStep, {0.5, 0.5}}},
      {{8, {0.5, 0.5}}, {0.5, {0.5, 0.5}}},       // in and half way out about the middle
      {{3, {0.4, 0.6}}, {1.0 / 1.5, {0.45, 0.5}}},  // out a little, the pointer moved
      {{2, {0, 0}}},                               // a corner: the part grows from it
      {{2, {1, 1}}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    PictureZoom zoom;
    for (const Step& step : cases[i]) {
      const QPointF before = zoom.pictureAt(step.at);
      ASSERT_TRUE(zoom.zoomBy(step.ratio, step.at)) << "case " << i;
      const QPointF after = zoom.pictureAt(step.at);
      EXPECT_NEAR(after.x(), before.x(), kTolerance) << "case " << i;
      EXPECT_NEAR(after.y(), before.y(), kTolerance) << "case " << i;
      expectInsidePicture(zoom);
    }
  }
}

TEST(PictureZoom, FactorStaysBetweenOneAndEight) {
  struct Case {
    std::vector<double> ratios;
    double factor;
    bool zoomed;
  };
  const std::vector<Case> cases = {
      {{0.5}, 1, false},                             // out of the whole picture: nothing
      {{100}, 8, true},                              // far past the top: 8×
      {{2, 2, 2, 2}, 8, true},                       // 16× asked, 8× given
      {{2, 0.25}, 1, false},                         // out past 1×: the whole picture
      {{PictureZoom::kStep, PictureZoom::kStep, PictureZoom::kStep, PictureZoom::kStep, PictureZoom::kStep,
        PictureZoom::kStep},
       8, true},                                     // six steps reach 8× exactly
      {{PictureZoom::kStep, 1 / PictureZoom::kStep}, 1, false},  // in and out: back to 1×, not a hair above
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    PictureZoom zoom;
    for (double r : cases[i].ratios) zoom.zoomBy(r, {0.7, 0.2});
    EXPECT_DOUBLE_EQ(zoom.factor(), cases[i].factor) << "case " << i;
    EXPECT_EQ(zoom.isZoomed(), cases[i].zoomed) << "case " << i;
    expectInsidePicture(zoom);
  }
  PictureZoom whole;
  EXPECT_FALSE(whole.zoomBy(0.5, {0.5, 0.5}));  // nothing changed, nothing to repaint
  EXPECT_EQ(whole.visiblePart(), QRectF(0, 0, 1, 1));
}

TEST(PictureZoom, PanStaysWithinThePicture) {
  struct Case {
    double factor;
    QPointF drag;        // in fractions of the view
    QRectF part;         // the part shown afterwards
    bool moved;
  };
  // 2× about the middle shows (0.25, 0.25, 0.5, 0.5).
  const std::vector<Case> cases = {
      {1, {0.3, 0.3}, {0, 0, 1, 1}, false},                       // nothing to pan at 1×
      {2, {0.2, 0}, {0.15, 0.25, 0.5, 0.5}, true},                // dragging right shows the left
      {2, {0, -0.4}, {0.25, 0.45, 0.5, 0.5}, true},               // dragging up shows below
      {2, {5, 5}, {0, 0, 0.5, 0.5}, true},                        // far: stops at the top left
      {2, {-5, -5}, {0.5, 0.5, 0.5, 0.5}, true},                  // far: stops at the bottom right
      {8, {-100, 0.1}, {0.875, 0.4375 - 0.0125, 0.125, 0.125}, true},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    PictureZoom zoom;
    zoom.zoomTo(cases[i].factor, {0.5, 0.5});
    EXPECT_EQ(zoom.pan(cases[i].drag), cases[i].moved) << "case " << i;
    const QRectF part = zoom.visiblePart();
    EXPECT_NEAR(part.x(), cases[i].part.x(), kTolerance) << "case " << i;
    EXPECT_NEAR(part.y(), cases[i].part.y(), kTolerance) << "case " << i;
    EXPECT_NEAR(part.width(), cases[i].part.width(), kTolerance) << "case " << i;
    expectInsidePicture(zoom);
  }
  // A pan against the edge the part already touches changes nothing.
  PictureZoom atEdge;
  atEdge.zoomTo(4, {0, 0});
  EXPECT_FALSE(atEdge.pan({1, 1}));
}

TEST(PictureZoom, ZoomNearAnEdgeKeepsThePartInside) {
  PictureZoom zoom;
  zoom.zoomTo(4, {0.5, 0.5});  // (0.375, 0.375, 0.25, 0.25)
  zoom.pan({10, 0});           // against the left edge
  zoom.zoomTo(2, {1, 0.5});    // out about the right: the part would start left of 0
  const QRectF part = zoom.visiblePart();
  EXPECT_NEAR(part.x(), 0, kTolerance);
  expectInsidePicture(zoom);
}

TEST(PictureZoom, VisibleSourceIsThePartInPixels) {
  PictureZoom zoom;
  EXPECT_EQ(zoom.visibleSource({640, 360}), QRectF(0, 0, 640, 360));
  zoom.zoomTo(4, {0.5, 0.5});
  EXPECT_EQ(zoom.visibleSource({640, 360}), QRectF(240, 135, 160, 90));
  EXPECT_EQ(zoom.visibleSource({1920, 1080}), QRectF(720, 405, 480, 270));  // the same part of the main stream
  EXPECT_TRUE(zoom.reset());
  EXPECT_EQ(zoom.visiblePart(), QRectF(0, 0, 1, 1));
  EXPECT_FALSE(zoom.reset());
}

}  // namespace
}  // namespace gw
