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

// Key codes the tiles hand on (the hardware-independent codes the wall compares against); a key
// the wall has no use for comes as kKeyCodeNone.
inline constexpr uint16_t kKeyCodeEscape = 53;
inline constexpr uint16_t kKeyCodeReturn = 36;
inline constexpr uint16_t kKeyCodeEnter = 76;  // the keypad's
inline constexpr uint16_t kKeyCodeF11 = 103;
inline constexpr uint16_t kKeyCodeLeft = 123;
inline constexpr uint16_t kKeyCodeRight = 124;
inline constexpr uint16_t kKeyCodeDown = 125;
inline constexpr uint16_t kKeyCodeUp = 126;
inline constexpr uint16_t kKeyCodeNone = 0xffff;

}  // namespace gw
