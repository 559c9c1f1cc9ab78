/*
 * Holds the current transport and a single permission to switch, which moveAfterSetup and a
 * caller's direct move both spend.
 */
#include "media/source/live/TransportChoice.h"

namespace gw::live {
namespace {

constexpr int kUnsupportedTransport = 461;

bool credentialsRefused(int code) { return code == 401 || code == 403; }

}  // namespace

TransportChoice::TransportChoice(TransportOrder order)
    : tcp_(order == TransportOrder::TcpThenUdp || order == TransportOrder::TcpOnly),
      canMove_(order == TransportOrder::TcpThenUdp || order == TransportOrder::UdpThenTcp) {}

bool TransportChoice::moveAfterSetup(int code, bool anythingSetUp) {
  if (code == 0 || credentialsRefused(code)) return false;
  // Once a stream is set up, a 400 keeps the transport, while a 461 still switches it.
  if (code != kUnsupportedTransport && anythingSetUp) return false;
  return move();
}

bool TransportChoice::move() {
  if (!canMove_) return false;
  canMove_ = false;
  tcp_ = !tcp_;
  return true;
}

}  // namespace gw::live
