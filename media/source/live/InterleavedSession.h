#pragma once
// LIVE555's media session, with the picture sources that hand on every packet (PacketPieces) and
// with RTP and RTCP sockets that can also be handed a packet: over TCP the interleaved reader
// (InterleavedReader) takes the packets off the RTSP connection and hands each to its stream's
// socket, where the depacketizer and RTCP read it as if it had come over UDP. Over UDP the
// sockets read as LIVE555's own.
//
// Threads: its camera's loop's (CameraLoop), as every LIVE555 object.
#include <liveMedia.hh>

#include <cstdint>

namespace gw::live {

class FeedSocket final : public Groupsock {
 public:
  FeedSocket(UsageEnvironment& env, const sockaddr_storage& group, Port port, std::uint8_t ttl)
      : Groupsock(env, group, port, ttl) {}

  // The next read returns this packet (kept by reference until then, or until drop()).
  void hold(const std::uint8_t* packet, unsigned size, const sockaddr_storage& from) {
    held_ = packet;
    heldSize_ = size;
    from_ = from;
  }
  void drop() { held_ = nullptr; }

  Boolean handleRead(unsigned char* buffer, unsigned bufferMaxSize, unsigned& bytesRead,
                     sockaddr_storage& fromAddressAndPort) override;

 private:
  const std::uint8_t* held_ = nullptr;
  unsigned heldSize_ = 0;
  sockaddr_storage from_{};
};

class InterleavedSession final : public MediaSession {
 public:
  // As MediaSession::createNew: nullptr when `sdp` does not describe a session.
  static InterleavedSession* createNew(UsageEnvironment& env, const char* sdp);

 protected:
  MediaSubsession* createNewMediaSubsession() override;

 private:
  explicit InterleavedSession(UsageEnvironment& env) : MediaSession(env) {}
};

}  // namespace gw::live
