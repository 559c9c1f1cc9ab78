// Fuzzes the reading of an ONVIF service's HTTP reply as it arrives in pieces, and the log-in
// answer to its challenges: any bytes, cut anywhere, must be read within the reader's bounds
// or refused, never crash, and give the same reply however they are cut.
#include "onvif/HttpReply.h"
#include "platform/HttpLogin.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

constexpr std::size_t kCap = 4096;  // small, so that the fuzzer reaches it

gw::onvif::HttpReplyReader::Result readInPieces(std::string_view bytes, std::size_t piece,
                                                gw::onvif::HttpReplyReader& reader) {
  auto r = gw::onvif::HttpReplyReader::Result::NeedMore;
  for (std::size_t at = 0; at < bytes.size(); at += piece) r = reader.append(bytes.substr(at, piece));
  if (r == gw::onvif::HttpReplyReader::Result::NeedMore) r = reader.closed();
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = 1 + data[0] % 97;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  gw::onvif::HttpReplyReader whole(kCap), cut(kCap);
  const auto a = readInPieces(bytes, bytes.size() + 1, whole);
  const auto b = readInPieces(bytes, piece, cut);
  if (a != b) std::abort();
  const gw::onvif::HttpReply& reply = whole.reply();
  if (reply.body.size() > kCap || reply.headers.size() > gw::onvif::HttpReplyReader::kMaxHeaderLines) std::abort();
  if (a == gw::onvif::HttpReplyReader::Result::Done && (reply.body != cut.reply().body || reply.status < 200))
    std::abort();
  if (reply.status == 401) {
    gw::HttpLogin login(QStringLiteral("admin"), QStringLiteral("pw"));
    if (login.accept(reply.headersNamed("WWW-Authenticate"))) {
      const std::string answer = login.authorization("POST", "/onvif/device_service");
      for (char c : answer)
        if (c == '\r' || c == '\n') std::abort();  // nothing of the camera's breaks our header
    }
  }
  return 0;
}
