// Fuzz target: whatever a client sends first on a camera port or the control port.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "request_head.h"

// The results are ignored: a run fails only if a parser crashes or a sanitizer reports something.
// Without a question mark, substr takes the whole input as the path and the query is empty.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace gw::camsim;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  classifyRequestStart(bytes);
  const auto question = bytes.find('?');
  rtspPresentationPath(bytes.substr(0, question),
                       question == std::string_view::npos ? std::string_view() : bytes.substr(question + 1));
  const std::size_t head = requestHeadLength(bytes);
  // When no complete head is found, the parser gets all the bytes, so it also meets truncated
  // heads that the HTTP connection would hold back.
  if (auto request = parseRequestHead(head ? bytes.substr(0, head) : bytes)) {
    request->keepAlive();
    request->contentLength();
    queryValue(request->query, "status");
    queryValue(request->query, "period_ms");
    basicCredentialsMatch(request->header("Authorization"), "admin", "admin");
  }
  return 0;
}
