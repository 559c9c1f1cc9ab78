#pragma once
// Which transport a LIVE555 session's SETUP asks for (RTP interleaved on the RTSP connection, or
// RTP over UDP), and the one move to the other when the camera will not serve the first.
//
// The order is the session's: the wall asks for TCP first (one stream, no firewall hole, no
// reorder wait for lost UDP packets); the command-line receiver for UDP first (its printed
// client ports are the UDP ones). The rule for moving is the same for both.
namespace gw::live {

enum class TransportOrder {
  TcpThenUdp,
  UdpThenTcp,
  TcpOnly,
  UdpOnly,
};

class TransportChoice {
 public:
  explicit TransportChoice(TransportOrder order);

  // What the next SETUP asks for.
  bool overTcp() const { return tcp_; }
  // Whether the move to the other transport is still to come.
  bool canMove() const { return canMove_; }

  // A SETUP was answered with `code` (LIVE555's: the camera's status, negative when the
  // connection failed). A refusal of the credentials (401, 403) is never a transport's fault;
  // 461 (Unsupported Transport) always is; before anything is set up, any other failure is
  // taken as one too (Debian's Perl relay answers 400, some cameras drop the connection).
  // When it is and the move is still to come, the other transport is the current one and the
  // answer is true: the caller sets up again with it.
  bool moveAfterSetup(int code, bool anythingSetUp);
  // Moves to the other transport for a reason of the caller's own (nothing came over UDP);
  // false when the move was made already or the order has none.
  bool move();

 private:
  bool tcp_;
  bool canMove_;
};

}  // namespace gw::live
