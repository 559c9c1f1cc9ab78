#include "media/source/live/LongAnswers.h"

#include <liveMedia.hh>

#include <cstring>
#include <mutex>

namespace gw::live {

// Once for the process: each camera's loop runs on its own worker, and every session sets it
// before it makes its client, so the setting is written before any client reads it.
void readLongAnswers() {
  static std::once_flag once;
  std::call_once(once, [] { RTSPClient::responseBufferSize = kAnswerBuffer; });
}

// LIVE555 has no code of its own for it: it ends the request with one of two texts, for an
// answer whose Content-Length says it will not fit, and for one that filled the buffer.
bool answerWasCut(const char* failure) {
  return failure && (std::strstr(failure, "Response buffer size") || std::strstr(failure, "response was truncated"));
}

}  // namespace gw::live
