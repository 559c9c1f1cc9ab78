// A window asks for a size and a place; it gets the largest part of that the screen's available
// area holds with its frame, moved as little as needed.
#include "platform/WindowFit.h"

#include <gtest/gtest.h>

using gw::fitIntoArea;

TEST(WindowFit, WindowsStayWithinTheAvailableArea) {
  const QMargins frame(4, 30, 4, 4);
  const QRect screen(0, 0, 1280, 800);
  struct Case {
    const char* what;
    QRect wanted, available, fitted;
  };
  const Case cases[] = {
      {"fits as it is", QRect(100, 100, 800, 600), screen, QRect(100, 100, 800, 600)},
      {"too tall: as tall as the area less the frame", QRect(4, 30, 960, 800), screen, QRect(4, 30, 960, 766)},
      {"too large and off the edge", QRect(200, 100, 2400, 1600), screen, QRect(4, 30, 1272, 766)},
      {"past the right and bottom edges: moved back", QRect(900, 500, 600, 400), screen, QRect(676, 396, 600, 400)},
      {"above and left of the area", QRect(-300, -50, 400, 300), screen, QRect(4, 30, 400, 300)},
      // A scale factor of 2 on 1920 × 1080, with a panel at the top.
      {"half-size logical screen", QRect(0, 0, 960, 800), QRect(0, 27, 960, 513), QRect(4, 57, 952, 479)},
      {"a second screen to the right", QRect(1300, 0, 500, 400), QRect(1280, 0, 1024, 768), QRect(1300, 30, 500, 400)},
  };
  for (const Case& c : cases) EXPECT_EQ(fitIntoArea(c.wanted, c.available, frame), c.fitted) << c.what;
}
