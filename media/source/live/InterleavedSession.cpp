#include "media/source/live/InterleavedSession.h"

#include <GroupsockHelper.hh>

#include <sys/socket.h>

#include <algorithm>
#include <cstring>

#include "media/source/live/LoopScheduler.h"
#include "media/source/live/PacketPieces.h"

namespace gw::live {
namespace {

// LIVE555's subsession, whose RTP and RTCP sockets are FeedSockets on the very ports LIVE555
// chose for them (each new socket binds beside the old one before that closes, so the port is
// never free in between).
class FeedSubsession final : public MediaSubsession {
 public:
  explicit FeedSubsession(MediaSession& parent) : MediaSubsession(parent) {}

  ~FeedSubsession() override {
    if (auto* loop = dynamic_cast<LoopScheduler*>(&env().taskScheduler())) {
      loop->forgetSocketless(fRTPSource);
      loop->forgetSocketless(fRTCPInstance);
    }
  }

 protected:
  Boolean createSourceObjects(int useSpecialRTPoffset) override {
    const bool rtp = std::strcmp(fProtocolName, "RTP") == 0 || std::strcmp(fProtocolName, "SRTP") == 0;
    if (rtp && fRTPSocket && !isSSM() && !IsMulticastAddress(fRTPSocket->groupAddress())) {
      Groupsock* const oldRtp = fRTPSocket;
      // As LIVE555 sizes it: a tenth of a second of the announced rate, at least 50 KB.
      fRTPSocket = feedInstead(fRTPSocket, fClientPortNum, std::max(50u * 1024u, fBandwidth * 25 / 2));
      if (fRTCPSocket == oldRtp) {
        fRTCPSocket = fRTPSocket;
      } else if (fRTCPSocket) {
        fRTCPSocket = feedInstead(fRTCPSocket, fClientPortNum | 1, 0);
      }
    }
    if (fRTPSocket) {
      if (RTPSource* pieces = packetByPacketSource(*this, fRTPSocket)) {
        fRTPSource = pieces;
        fReadSource = pieces;
        return True;
      }
    }
    return MediaSubsession::createSourceObjects(useSpecialRTPoffset);
  }

 private:
  Groupsock* feedInstead(Groupsock* old, unsigned short port, unsigned receiveBuffer) {
    // LIVE555 opened the socket of an ephemeral port without SO_REUSEADDR; with it set now on
    // both, the new socket binds beside it.
    const int reuse = 1;
    if (::setsockopt(old->socketNum(), SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) != 0) return old;
    auto* feed = new FeedSocket(env(), old->groupAddress(), Port(port), old->ttl());
    if (feed->socketNum() < 0) {
      delete feed;
      return old;
    }
    if (receiveBuffer > 0) increaseReceiveBufferTo(env(), feed->socketNum(), receiveBuffer);
    delete old;
    return feed;
  }
};

}  // namespace

Boolean FeedSocket::handleRead(unsigned char* buffer, unsigned bufferMaxSize, unsigned& bytesRead,
                               sockaddr_storage& fromAddressAndPort) {
  if (!held_) return Groupsock::handleRead(buffer, bufferMaxSize, bytesRead, fromAddressAndPort);
  // A reader's buffer holds any RTP packet; RTCP's holds less than the largest frame, and a
  // report cut at its end is refused by LIVE555's parser.
  bytesRead = std::min(heldSize_, bufferMaxSize);
  std::memcpy(buffer, held_, bytesRead);
  fromAddressAndPort = from_;
  held_ = nullptr;
  return True;
}

InterleavedSession* InterleavedSession::createNew(UsageEnvironment& env, const char* sdp) {
  auto* session = new InterleavedSession(env);
  if (!session->initializeWithSDP(sdp)) {
    Medium::close(session);
    return nullptr;
  }
  return session;
}

MediaSubsession* InterleavedSession::createNewMediaSubsession() { return new FeedSubsession(*this); }

}  // namespace gw::live
