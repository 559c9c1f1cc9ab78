#pragma once
// How many camera slots the wall has: slots 1 to kWallSlots are wall positions (their cameras can
// be on the wall's tiles), the store's other slots hold cameras that are listed only.

namespace gw {

inline constexpr int kWallSlots = 16;

}  // namespace gw
