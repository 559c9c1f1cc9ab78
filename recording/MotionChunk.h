#pragma once
// The motion byte of a camera's event stream: a chunk that holds a byte of value 1 anywhere is
// one motion event, however many such bytes it holds. Kept apart (no Qt) for its fuzz target.
#include <cstddef>
#include <cstring>

namespace gw {

inline bool chunkHoldsMotion(const char* data, std::size_t size) {
  return data && size > 0 && std::memchr(data, 1, size) != nullptr;
}

}  // namespace gw
