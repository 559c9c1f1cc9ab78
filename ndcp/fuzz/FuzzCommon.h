// Shared by the fuzz targets: the input as a received datagram in an aligned buffer of the
// size the engine receives into, and a check that a text field kept its NUL.
#pragma once

#include <cstdlib>
#include <cstring>

#include "ndcp/NDCPClientProtocol.h"

// The fuzz targets are small programs of the library's own.
using namespace gw::ndcp;

template <std::size_t Capacity>
struct Datagram {
  // A receive of at most Capacity bytes: longer datagrams arrive cut, as recvfrom cuts them.
  Datagram(const std::uint8_t* data, std::size_t size) : received(size < Capacity ? size : Capacity) {
    if (received > 0) std::memcpy(bytes, data, received);
  }
  NDCP_MESSAGE* msg() { return reinterpret_cast<NDCP_MESSAGE*>(bytes); }
  alignas(NDCP_MESSAGE) std::uint8_t bytes[Capacity] = {};
  std::size_t received;
};

template <std::size_t N>
void RequireTerminated(const char (&field)[N]) {
  if (strnlen(field, N) >= N) std::abort();
}
