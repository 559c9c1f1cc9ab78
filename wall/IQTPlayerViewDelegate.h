#pragma once
#include <cstdint>

namespace gw {

class QTPlayerViewSubclass;

// Receives the mouse and key input of the camera tiles (the wall).
class IQTPlayerViewDelegate {
 public:
  virtual ~IQTPlayerViewDelegate() = default;
  virtual void mousePressed(int clickCount, QTPlayerViewSubclass* sender) = 0;
  virtual void keyPressed(uint16_t keyCode, QTPlayerViewSubclass* sender) = 0;
};

// Key codes the tiles hand on (the hardware-independent codes the wall compares against).
inline constexpr uint16_t kKeyCodeEscape = 53;

}  // namespace gw
