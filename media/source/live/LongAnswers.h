#pragma once
// How long an RTSP answer the route reads. LIVE555 reads every answer into one buffer of
// RTSPClient::responseBufferSize bytes, made with each client (20,000 bytes by default): a
// camera with many tracks describes itself in more than that, and the answer was cut
// ("RTSP response was truncated"). The buffer holds a description of 64 KiB with its head; a
// longer one is refused, with its reason for the tile. Each camera's client holds its buffer
// for the session: 68 KiB instead of 20 KB, 2.4 MiB for 36 cameras at most (the pages no answer
// reached need not be resident).
#include <cstddef>

namespace gw::live {

inline constexpr std::size_t kLongestDescription = 64u << 10;
inline constexpr unsigned kAnswerBuffer = unsigned(kLongestDescription + (4u << 10));  // and the answer's head

// Sets LIVE555's answer buffer for the clients made from now on: LIVE555's one setting for
// every client of the process, written once whichever camera's loop asks first (any thread).
void readLongAnswers();

// Whether LIVE555's failure text for a request says its answer did not fit the buffer.
bool answerWasCut(const char* failure);

}  // namespace gw::live
