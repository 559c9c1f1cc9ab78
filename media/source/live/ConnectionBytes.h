#pragma once
// How many bytes a program has read off a TCP connection so far, from the kernel's counts: what
// it received, less what still waits to be read. LIVE555 reads some of a camera's connection
// itself, the interleaved reader the rest; this counts both without asking either.
#include <cstdint>
#include <optional>

namespace gw::live {

// None when the kernel does not tell. `exact`: only a count during which no byte arrived (the
// two counts are read one after the other), none when bytes kept arriving.
std::optional<std::uint64_t> connectionBytesRead(int socket, bool exact = false);

}  // namespace gw::live
